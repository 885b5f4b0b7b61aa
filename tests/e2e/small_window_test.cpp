// A window smaller than 80 x 25: the size asked of the terminal, the notice, and the keys that end kbm from it.
#include <signal.h>

#include <string>
#include <utility>
#include <vector>

#include "kbm_e2e.h"

namespace e2e {
namespace {

using Sizes = std::vector<std::pair<int, int>>;

// Everything kbm turned on is off again: the alternate screen, the keypad mode, the hidden cursor.
::testing::AssertionResult TerminalRestored(const Session& s) {
    if (s.AltScreen()) return ::testing::AssertionFailure() << "the alternate screen is still on";
    if (!s.CursorVisible()) return ::testing::AssertionFailure() << "the cursor is hidden";
    const std::size_t keypad = s.Output().rfind("\x1b[?1h");
    if (keypad != std::string::npos && s.Output().find("\x1b[?1l", keypad) == std::string::npos)
        return ::testing::AssertionFailure() << "the keypad mode is still on";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ShowsNotice(Session& s, const std::string& line) {
    if (s.WaitForText(1, 1, line, Patience)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no notice \"" << line << "\"\n" << s.Dump();
}

const std::string Notice80 = "kbm needs 80 x 25, this is 80 x 24: enlarge it; Esc, q, Ctrl+C, F10, Ctrl+\\ quit";
const std::string Notice70 = "kbm needs 80 x 25: enlarge it; Esc, q, Ctrl+C, F10, Ctrl+\\ quit";

TEST(E2eSmallWindow, EachKeyTheNoticeNamesEndsKbmWithStatusOneAndTheTerminalBack) {
    struct Size {
        int rows, cols;
        const std::string& notice;
    };
    const Size Sizes[] = {{24, 80, Notice80}, {20, 70, Notice70}};
    const char* const Keys[] = {"Esc", "q", "Ctrl+c", "F10", "Ctrl+\\"};
    for (const Size& size : Sizes) {
        for (const char* key : Keys) {
            SCOPED_TRACE(std::to_string(size.cols) + " x " + std::to_string(size.rows) + ", " + key);
            Options o;
            o.rows = size.rows;
            o.cols = size.cols;
            Session s(o);
            ASSERT_TRUE(s.Start(KBM_BINARY)) << s.Error();
            ASSERT_TRUE(ShowsNotice(s, size.notice));
            s.SendKey(key);
            ASSERT_TRUE(s.WaitExit(Patience)) << "still running\n" << s.Dump();
            EXPECT_EQ(s.ExitStatus(), 1);
            EXPECT_TRUE(TerminalRestored(s));
            // Asked once for the size, which this terminal does not grant: nothing to give back.
            EXPECT_EQ(s.SizeRequests(), (e2e::Sizes{{25, 80}}));
        }
    }
}

// Other keys stay untaken; growing the window starts kbm, shrinking it later brings the notice
// back, and the notice's keys end kbm then too.
TEST(E2eSmallWindow, GrowingTheWindowStartsKbmAndAShrinkLaterBringsTheNoticeBack) {
    Options o;
    o.rows = 24;
    Session s(o);
    ASSERT_TRUE(s.Start(KBM_BINARY)) << s.Error();
    ASSERT_TRUE(ShowsNotice(s, Notice80));
    s.SendText("f");
    s.SendKey("Enter");
    s.ReadFor(300);  // read before the resize, which must not overtake them
    EXPECT_FALSE(s.Exited());
    s.Resize(25, 80);
    ASSERT_TRUE(Matches(s.WaitForScreen(MainScreenText, MainScreenFg, MainScreenBg, Patience)));
    s.Resize(24, 80);
    ASSERT_TRUE(ShowsNotice(s, Notice80));
    s.SendKey("q");
    ASSERT_TRUE(s.WaitExit(Patience)) << s.Dump();
    EXPECT_EQ(s.ExitStatus(), 1);
    EXPECT_TRUE(TerminalRestored(s));
}

// A terminal that takes the window operation (as xterm does) grows to 80 x 25 at once and gets its
// own size back at the end, by Finish or by a signal; not once the user has chosen another size.
TEST(E2eSmallWindow, ATerminalThatGrantsTheSizeGetsItsOwnBackAtTheEnd) {
    struct Case {
        const char* name;
        bool resizedByUser;
        bool bySignal;
        Sizes requests;
    };
    const Case Cases[] = {
        // name                        user   signal  requests
        {"Finish",                     false, false,  {{25, 80}, {24, 80}}},
        {"SIGTERM",                    false, true,   {{25, 80}, {24, 80}}},
        {"resized by the user since",  true,  false,  {{25, 80}}},
    };
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        Options o;
        o.rows = 24;
        o.windowOps = true;
        Session s(o);
        ASSERT_TRUE(StartAtMainScreen(s));
        if (c.resizedByUser) {
            s.Resize(30, 100);
            ASSERT_TRUE(Matches(s.WaitForScreen(MainScreenText, MainScreenFg, MainScreenBg, Patience)));
        }
        if (c.bySignal) kill(s.Pid(), SIGTERM);
        else ASSERT_TRUE(Command(s, "F"));
        ASSERT_TRUE(s.WaitExit(Patience)) << s.Dump();
        EXPECT_EQ(s.SizeRequests(), c.requests);
        EXPECT_TRUE(TerminalRestored(s));
    }
}

// tmux takes the 25th row of an 80 x 25 window for its status line, and does not resize on request.
TEST(E2eSmallWindow, InsideTmuxTheNoticeSaysHowToGetThe25thRow) {
    Options o;
    o.rows = 24;
    o.env = {{"TMUX", "/tmp/tmux-1000/default,4242,0"}};
    Session s(o);
    ASSERT_TRUE(s.Start(KBM_BINARY)) << s.Error();
    ASSERT_TRUE(ShowsNotice(s, Notice80));
    EXPECT_TRUE(s.WaitForText(2, 1, "tmux's status line takes a row: \"tmux set status off\" gives it to kbm", Patience))
        << s.Dump();
    s.SendKey("Esc");
    ASSERT_TRUE(s.WaitExit(Patience)) << s.Dump();
    EXPECT_EQ(s.ExitStatus(), 1);
    EXPECT_TRUE(s.SizeRequests().empty());
}

}  // namespace
}  // namespace e2e
