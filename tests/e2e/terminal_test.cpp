// The terminal around the program: its end, its size, a hangup, signals and the command line.
#include <signal.h>

#include <algorithm>
#include <cstring>
#include <regex>

#include "kbm_e2e.h"

namespace e2e {
namespace {

// True when every push of a keyboard protocol or the alternate screen is followed by its pop.
::testing::AssertionResult ProtocolsPopped(const std::string& out) {
    struct Pair {
        const char* push;
        const char* pop;   // a regular expression
    };
    const Pair Pairs[] = {
        // push          pop
        {"\x1b[>4;2m",   "\x1b\\[>4m"},        // modifyOtherKeys
        {"\x1b[>1u",     "\x1b\\[<[0-9]*u"},   // kitty keyboard disambiguation: pop one or more
        {"\x1b[?1049h",  "\x1b\\[\\?1049l"},  // alternate screen
    };
    for (const auto& p : Pairs) {
        size_t pushed = out.rfind(p.push);
        if (pushed == std::string::npos) continue;
        if (!std::regex_search(out.begin() + static_cast<long>(pushed), out.end(), std::regex(p.pop)))
            return ::testing::AssertionFailure() << "no pop after the last push of " << (p.push + 1);
    }
    return ::testing::AssertionSuccess();
}

TEST(E2eTerminal, FinishGivesTheTerminalBackAndEndsWithStatusZero) {
    Session s;
    ASSERT_TRUE(StartAtMainScreen(s));
    ASSERT_TRUE(s.AltScreen());
    ASSERT_TRUE(Command(s, "f"));
    ASSERT_TRUE(s.WaitExit(Patience)) << s.Dump();
    EXPECT_EQ(s.ExitStatus(), 0);
    EXPECT_FALSE(s.AltScreen()) << "the alternate screen is left";
    EXPECT_TRUE(s.CursorVisible());
    EXPECT_NE(s.Output().find("\x1b[0 q"), std::string::npos) << "the terminal's own cursor shape";
    EXPECT_TRUE(ProtocolsPopped(s.Output()));
    // The user's screen as it was before the start: the test terminal's was empty.
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(s.Row(r), std::string(80, ' ')) << "row " << r;
}

TEST(E2eTerminal, ASmallTerminalShowsANoticeAndTakesNoKeys) {
    Options o;
    o.rows = 20;
    o.cols = 60;
    Session s(o);
    ASSERT_TRUE(s.Start(KBM_BINARY)) << s.Error();
    auto notice = [&] {
        int lines = 0;
        bool sizeNamed = false;
        for (int r = 1; r <= s.ScreenRows(); ++r) {
            std::string row = s.Row(r);
            if (row != std::string(60, ' ')) ++lines;
            if (row.find("80") != std::string::npos && row.find("25") != std::string::npos) sizeNamed = true;
        }
        return lines == 1 && sizeNamed;
    };
    ASSERT_TRUE(s.WaitFor(notice, Patience)) << "a one-line notice naming 80 x 25\n" << s.Dump();
    EXPECT_FALSE(s.ScreenContains("KALEIDOBLOCK"));
    // Keys typed now are not input: neither the letter nor Enter reaches the command field.
    s.SendText("f");
    s.SendKey("Enter");
    // Nothing on the screen tells that the keys were read; give the program time to read them,
    // so that the resize does not overtake them.
    s.ReadFor(300);
    s.Resize(25, 80);
    EXPECT_TRUE(Matches(s.WaitForScreen(MainScreenText, MainScreenFg, MainScreenBg, Patience)));
    EXPECT_FALSE(s.Exited());
    // Shrinking again brings the notice back, growing redraws everything.
    s.Resize(24, 80);
    EXPECT_TRUE(s.WaitFor([&] { return !s.ScreenContains("KALEIDOBLOCK"); }, Patience)) << s.Dump();
    s.Resize(25, 80);
    EXPECT_TRUE(Matches(s.WaitForScreen(MainScreenText, MainScreenFg, MainScreenBg, Patience)));
    ASSERT_TRUE(Command(s, "F"));
    ASSERT_TRUE(s.WaitExit(Patience)) << s.Dump();
    EXPECT_EQ(s.ExitStatus(), 0);
}

TEST(E2eTerminal, GrowingTheTerminalKeepsTheScreenAtTheTopLeft) {
    Session s;
    ASSERT_TRUE(StartAtMainScreen(s));
    s.Resize(30, 100);
    EXPECT_TRUE(Matches(s.WaitForScreen(MainScreenText, MainScreenFg, MainScreenBg, Patience)));
    for (int r = 1; r <= 30; ++r) {
        std::string rest = r <= 25 ? s.Text(r, 81, 20) : s.Row(r);
        EXPECT_EQ(rest, std::string(r <= 25 ? 20 : 100, ' ')) << "row " << r;
    }
}

TEST(E2eTerminal, ResizingDuringHelpRedrawsThePage) {
    Session s;
    ASSERT_TRUE(StartAtMainScreen(s));
    ASSERT_TRUE(Command(s, "h"));
    ASSERT_TRUE(s.SendKey("Down"));
    ASSERT_TRUE(Matches(s.WaitForRows(1, HelpPage2Text, Patience)));
    s.Resize(25, 60);
    ASSERT_TRUE(s.WaitFor([&] { return !s.ScreenContains("KALEIDOBLOCK"); }, Patience)) << s.Dump();
    s.Resize(25, 80);
    EXPECT_TRUE(Matches(s.WaitForScreen(HelpPage2Text, HelpPage2Fg, HelpPage2Bg, Patience)));
    s.SendKey("Esc");
    EXPECT_TRUE(Matches(WaitForMainScreenAfterCommand(s)));
}

TEST(E2eTerminal, StoppedAndContinuedTheProgramTakesTheTerminalAgain) {
    Session s;
    ASSERT_TRUE(StartAtMainScreen(s));
    size_t before = s.Output().size();
    kill(s.Pid(), SIGSTOP);
    kill(s.Pid(), SIGCONT);
    // The keyboard protocols are pushed again, and the screen is the one it was.
    EXPECT_TRUE(s.WaitFor([&] { return s.Output().find("\x1b[>4;2m", before) != std::string::npos; }, Patience));
    EXPECT_TRUE(Matches(s.WaitForScreen(MainScreenText, MainScreenFg, MainScreenBg, Patience)));
    ASSERT_TRUE(Command(s, "f"));
    ASSERT_TRUE(s.WaitExit(Patience));
    EXPECT_EQ(s.ExitStatus(), 0);
}

TEST(E2eTerminal, AHangupEndsTheProgramWithStatusOne) {
    const char* const Places[] = {"main screen", "help"};
    for (const char* place : Places) {
        SCOPED_TRACE(place);
        Session s;
        ASSERT_TRUE(StartAtMainScreen(s));
        if (std::string(place) == "help") {
            ASSERT_TRUE(Command(s, "h"));
            ASSERT_TRUE(Matches(s.WaitForRows(1, HelpPage1Text, Patience)));
        }
        s.HangUp();
        ASSERT_TRUE(s.WaitExit(Patience)) << "still running after the terminal was closed";
        EXPECT_EQ(s.ExitStatus(), 1);
    }
}

TEST(E2eTerminal, SignalsFromOutsideGiveTheTerminalBack) {
    const int Signals[] = {SIGTERM, SIGINT, SIGHUP, SIGSEGV, SIGABRT, SIGBUS, SIGFPE};
    for (int sig : Signals) {
        SCOPED_TRACE(strsignal(sig));
        Session s;
        ASSERT_TRUE(StartAtMainScreen(s));
        kill(s.Pid(), sig);
        ASSERT_TRUE(s.WaitExit(Patience));
        EXPECT_NE(s.ExitStatus(), 0);
        EXPECT_FALSE(s.AltScreen());
        EXPECT_TRUE(s.CursorVisible());
        EXPECT_TRUE(ProtocolsPopped(s.Output()));
    }
}

// GNU screen shows no alternate screen unless told to: the main screen kbm drew would stay under
// the shell's prompt. An end without a message clears it in the plain attributes first.
TEST(E2eTerminal, WithoutASureAlternateScreenAnEndLeavesTheScreenCleared) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> env;
        bool bySignal;
    };
    const Case Cases[] = {
        // name                       env                                                    signal
        {"TERM=screen, SIGTERM",      {{"TERM", "screen"}},                                   true},
        {"TERM=screen, Finish",       {{"TERM", "screen"}},                                   false},
        {"STY set, SIGTERM",          {{"STY", "4242.pts-1.host"}},                           true},
        {"STY set, Finish",           {{"STY", "4242.pts-1.host"}},                           false},
    };
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        Options o;
        o.env = c.env;
        o.altScreen = false;
        Session s(o);
        ASSERT_TRUE(s.Start(KBM_BINARY)) << s.Error();
        ASSERT_TRUE(s.WaitForText(2, 24, "KALEIDOBLOCK - FILE MAINTENANCE", Patience)) << s.Dump();
        if (c.bySignal) kill(s.Pid(), SIGTERM);
        else ASSERT_TRUE(Command(s, "F"));
        ASSERT_TRUE(s.WaitExit(Patience)) << s.Dump();
        for (int r = 1; r <= 25; ++r) {
            EXPECT_EQ(s.Row(r), std::string(80, ' ')) << "row " << r << "\n" << s.Dump();
            EXPECT_EQ(s.BgRow(r), std::string(80, '?')) << "the terminal's own background, row " << r;
        }
    }
}

struct CommandLine {
    const char* name;
    std::vector<std::string> args;
    int status;
};

TEST(E2eTerminal, HelpAndVersionPrintWithoutTouchingTheTerminal) {
    const CommandLine Lines[] = {
        // name              args            status
        {"--help",           {"--help"},     0},
        {"--version",        {"--version"},  0},
        {"-h",               {"-h"},         0},
        {"-V",               {"-V"},         0},
        {"other argument",   {"level1"},     2},
        {"unknown option",   {"-x"},         2},
    };
    for (const auto& c : Lines) {
        SCOPED_TRACE(c.name);
        Options o;
        o.args = c.args;
        Session s(o);
        ASSERT_TRUE(s.Start(KBM_BINARY)) << s.Error();
        ASSERT_TRUE(s.WaitExit(Patience));
        EXPECT_EQ(s.ExitStatus(), c.status);
        EXPECT_EQ(s.Output().find('\x1b'), std::string::npos) << "no terminal control: " << s.Output();
        EXPECT_FALSE(s.Output().empty());
    }
}

TEST(E2eTerminal, NoTerminalOnStdinOrStdoutIsAOneLineError) {
    const char* const Redirections[] = {"</dev/null", ">out.txt"};
    for (const char* redirection : Redirections) {
        SCOPED_TRACE(redirection);
        Options o;
        o.args = {"-c", std::string("'") + KBM_BINARY + "' " + redirection + "; echo status $?"};
        Session s(o);
        ASSERT_TRUE(s.Start("/bin/sh")) << s.Error();
        ASSERT_TRUE(s.WaitExit(Patience)) << s.Dump();
        // One error line, then the shell's line with the status.
        const std::string& out = s.Output();
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
        EXPECT_GT(out.find('\n'), 1u) << out;
        EXPECT_NE(out.find("\nstatus 1\r\n"), std::string::npos) << out;
        EXPECT_EQ(s.Output().find("\x1b"), std::string::npos) << "no terminal control";
    }
}

}  // namespace
}  // namespace e2e
