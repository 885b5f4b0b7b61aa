// The terminal's answers to the start-up questions: nothing waits for them. The first screen comes
// at once; answers that come late (a slow link) or never (a logger, a plain pty) are never typing;
// what they allow is taken up when they come; an ending signal at any point gives the terminal back.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kbm_e2e.h"

namespace e2e {
namespace {

// Every answer a terminal may send kbm, beyond those the test terminal gives itself.
const char* const OtherAnswers[] = {
    "\x1b[?1u",                                 // kitty's keyboard flags
    "\x1b]11;rgb:0000/0000/0000\x1b\\",         // a colour report, ended by ST
    "\x1b]10;rgb:ffff/ffff/ffff\x07",           // and by BEL
    "\x1bP>|xterm(379)\x1b\\",                  // XTVERSION
    "\x1b[12;40R",                              // a cursor position report
    "\x1b[>41;379;0c",                          // the secondary device attributes
    "\x1b[?1049;2$y",                           // a mode report
    "\x1b[8;25;80t",                            // the window size
};

const char ModifyOtherKeys[] = "\x1b[>4;2m";
const char ModifyOtherKeysOff[] = "\x1b[>4m";
const char KittyPush[] = "\x1b[>1u";
const char KittyPop[] = "\x1b[<1u";

std::size_t Count(const std::string& out, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = out.find(what); at != std::string::npos; at = out.find(what, at + 1)) ++n;
    return n;
}

TEST(E2eLateAnswers, AnswersAfterTheFirstScreenAreNeitherKeysNorBeeps) {
    struct Case {
        int delayMs;
        bool readBeforeAnswers;  // late enough to read the first screen before any answer is sent
    };
    for (const Case c : {Case{700, false}, Case{2000, true}}) {
        SCOPED_TRACE("answers " + std::to_string(c.delayMs) + " ms late");
        Options o;
        o.replyDelayMs = c.delayMs;
        Session s(o);
        ASSERT_TRUE(StartAtMainScreen(s));
        if (c.readBeforeAnswers) {
            // The whole main screen is there, from what terminfo says, before the terminal answered.
            EXPECT_EQ(s.AnswersSent(), 0) << "the first screen came after the answers";
            EXPECT_FALSE(s.CellAt(2, 30).direct) << "256 colours until the terminal says more";
            EXPECT_EQ(s.Output().find(ModifyOtherKeys), std::string::npos) << "no keyboard protocol before the answers";
            EXPECT_EQ(s.Bells(), 0);
        }
        // The device attributes and the attribute report, then everything else a terminal may answer.
        s.ReadFor(c.delayMs + 300);
        EXPECT_GT(s.AnswersSent(), 0);
        for (const char* answer : OtherAnswers) s.SendBytes(answer);
        s.ReadFor(300);
        EXPECT_EQ(s.Bells(), 0);
        EXPECT_TRUE(Matches(s.WaitForScreen(MainScreenText, MainScreenFg, MainScreenBg, Patience)));
        // What the late answers allow is taken up: modifyOtherKeys once the device attributes came,
        // then kitty's protocol in its place, and the direct colour the attribute report showed.
        const std::size_t modifyOtherKeys = s.Output().find(ModifyOtherKeys);
        ASSERT_NE(modifyOtherKeys, std::string::npos);
        EXPECT_NE(s.Output().find(KittyPush, modifyOtherKeys), std::string::npos);
        EXPECT_NE(s.Output().find(ModifyOtherKeysOff, modifyOtherKeys), std::string::npos);
        EXPECT_TRUE(s.CellAt(2, 30).direct) << "the screen drawn again in direct colour";
        // The keys after them are decoded in step.
        ASSERT_TRUE(Command(s, "h"));
        EXPECT_TRUE(Matches(s.WaitForRows(1, HelpPage1Text, Patience)));
        EXPECT_EQ(s.Bells(), 0);
    }
}

// The time to the first main screen from the start of the program, milliseconds.
double MsToMainScreen(const Options& o) {
    Session s(o);
    const auto t0 = std::chrono::steady_clock::now();
    if (!StartAtMainScreen(s)) return -1;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A terminal that answers nothing gets the main screen as soon as one that answers at once: the
// three kinds of terminal are started in turn, so that the machine's load falls on all alike.
TEST(E2eLateAnswers, TheFirstScreenWaitsForNoAnswer) {
    Options answering, silent, late;
    silent.silent = true;
    late.replyDelayMs = 2000;
    std::vector<double> answeringMs, silentMs, lateMs;
    for (int run = 0; run < 7; ++run) {
        answeringMs.push_back(MsToMainScreen(answering));
        silentMs.push_back(MsToMainScreen(silent));
        lateMs.push_back(MsToMainScreen(late));
    }
    for (const auto* runs : {&answeringMs, &silentMs, &lateMs})
        ASSERT_EQ(std::count(runs->begin(), runs->end(), -1.0), 0) << "a start without the main screen";
    const double base = Median(answeringMs);
    std::printf("[ measured ] to the main screen: answering %.1f ms, silent %.1f ms, answers 2 s late %.1f ms\n", base,
                Median(silentMs), Median(lateMs));
    EXPECT_LE(Median(silentMs), 5 * base) << "a silent terminal makes the first screen wait";
    EXPECT_LE(Median(lateMs), 5 * base) << "late answers make the first screen wait";
}

// With nothing answered: the PC screen in what terminfo gives, no keyboard protocol, keys as usual.
TEST(E2eLateAnswers, ASilentTerminalIsUsedAsTerminfoDescribesIt) {
    Options o;
    o.silent = true;
    Session s(o);
    ASSERT_TRUE(StartAtMainScreen(s));
    ASSERT_TRUE(Command(s, "h"));
    EXPECT_TRUE(Matches(s.WaitForRows(1, HelpPage1Text, Patience)));
    s.SendKey("Esc");
    EXPECT_TRUE(Matches(WaitForMainScreenAfterCommand(s)));
    EXPECT_FALSE(s.CellAt(2, 30).direct);
    ASSERT_TRUE(Command(s, "f"));
    ASSERT_TRUE(s.WaitExit(Patience)) << s.Dump();
    EXPECT_EQ(s.ExitStatus(), 0);
    EXPECT_EQ(s.AnswersSent(), 0);
    EXPECT_EQ(s.Bells(), 0);
    EXPECT_EQ(Count(s.Output(), ModifyOtherKeys), 0u);
    EXPECT_EQ(Count(s.Output(), KittyPush), 0u);
    EXPECT_FALSE(s.AltScreen());
}

// The alternate screen and the keypad mode are on from the first bytes, a keyboard protocol from
// its answer: a signal at any of these points turns off exactly what is on, each protocol pushed
// popped once.
TEST(E2eLateAnswers, AnEndingSignalGivesTheTerminalBackWhateverHasBeenAnswered) {
    enum class Point { BeforeAnswers, ModifyOtherKeysPushed, KittyPushed };
    struct Case {
        const char* name;
        Point point;
        std::size_t modifyOtherKeys;  // pushes, each popped again
        std::size_t kitty;
    };
    const Case Cases[] = {
        // name                                 point                         mok kitty
        {"before any answer",                   Point::BeforeAnswers,         0,  0},
        {"modifyOtherKeys pushed on an answer", Point::ModifyOtherKeysPushed, 1,  0},
        {"kitty's pushed on a later answer",    Point::KittyPushed,           1,  1},
    };
    for (const Case& c : Cases) {
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
            SCOPED_TRACE(std::string(c.name) + ", " + strsignal(sig));
            Options o;
            o.replyDelayMs = c.point == Point::BeforeAnswers ? 2000 : 700;
            Session s(o);
            ASSERT_TRUE(StartAtMainScreen(s));
            ASSERT_TRUE(s.AltScreen());
            if (c.point == Point::BeforeAnswers) {
                ASSERT_EQ(s.AnswersSent(), 0) << "answered already";
            } else {
                ASSERT_TRUE(s.WaitFor([&] { return s.Output().find(ModifyOtherKeys) != std::string::npos; }, Patience));
            }
            if (c.point == Point::KittyPushed) {
                s.SendBytes("\x1b[?1u");
                ASSERT_TRUE(s.WaitFor([&] { return s.Output().find(KittyPush) != std::string::npos; }, Patience));
            }
            kill(s.Pid(), sig);
            ASSERT_TRUE(s.WaitExit(Patience)) << s.Dump();
            EXPECT_FALSE(s.AltScreen());
            EXPECT_TRUE(s.CursorVisible());
            const std::size_t keypad = s.Output().rfind("\x1b[?1h");
            ASSERT_NE(keypad, std::string::npos);
            EXPECT_NE(s.Output().find("\x1b[?1l", keypad), std::string::npos) << "the keypad mode is left";
            EXPECT_EQ(Count(s.Output(), ModifyOtherKeys), c.modifyOtherKeys);
            EXPECT_EQ(Count(s.Output(), ModifyOtherKeysOff), c.modifyOtherKeys);
            EXPECT_EQ(Count(s.Output(), KittyPush), c.kitty);
            EXPECT_EQ(Count(s.Output(), KittyPop), c.kitty);
            if (c.kitty > 0) {
                EXPECT_NE(s.Output().find(KittyPop, s.Output().find(KittyPush)), std::string::npos);
            }
        }
    }
}

}  // namespace
}  // namespace e2e
