// A terminal whose answers to the start-up questions come after kbm stopped waiting for them
// (a slow link): they are never typing, and an ending signal meanwhile still gives the terminal back.
#include <signal.h>

#include <cstring>
#include <string>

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

TEST(E2eLateAnswers, AnswersAfterTheWaitAreNeitherKeysNorBeeps) {
    for (int delay : {700, 2000}) {
        SCOPED_TRACE("answers " + std::to_string(delay) + " ms late");
        Options o;
        o.replyDelayMs = delay;
        Session s(o);
        ASSERT_TRUE(StartAtMainScreen(s));
        // The device attributes and the attribute report, then everything else a terminal may answer.
        s.ReadFor(delay + 300);
        for (const char* answer : OtherAnswers) s.SendBytes(answer);
        s.ReadFor(300);
        EXPECT_EQ(s.Bells(), 0);
        EXPECT_TRUE(Matches(s.WaitForScreen(MainScreenText, MainScreenFg, MainScreenBg, Patience)));
        // What the late answers allow is taken up: kitty's protocol in place of modifyOtherKeys,
        // the direct colour the attribute report showed.
        const std::size_t modifyOtherKeys = s.Output().find("\x1b[>4;2m");
        EXPECT_NE(s.Output().find("\x1b[>1u", modifyOtherKeys), std::string::npos);
        EXPECT_NE(s.Output().find("\x1b[>4m", modifyOtherKeys), std::string::npos);
        EXPECT_TRUE(s.CellAt(2, 30).direct) << "the screen drawn again in direct colour";
        // The keys after them are decoded in step.
        ASSERT_TRUE(Command(s, "h"));
        EXPECT_TRUE(Matches(s.WaitForRows(1, HelpPage1Text, Patience)));
        EXPECT_EQ(s.Bells(), 0);
    }
}

// The alternate screen and the keypad mode are on from the first bytes; a signal that comes while
// kbm waits for the answers must turn them off.
TEST(E2eLateAnswers, AnEndingSignalDuringTheWaitGivesTheTerminalBack) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        Options o;
        o.replyDelayMs = 2000;
        Session s(o);
        ASSERT_TRUE(s.Start(KBM_BINARY)) << s.Error();
        ASSERT_TRUE(s.WaitFor([&] { return s.AltScreen(); }, Patience)) << s.Dump();
        ASSERT_FALSE(s.ScreenContains("KALEIDOBLOCK")) << "the wait is over already";
        kill(s.Pid(), sig);
        ASSERT_TRUE(s.WaitExit(Patience)) << s.Dump();
        EXPECT_FALSE(s.AltScreen());
        EXPECT_TRUE(s.CursorVisible());
        const std::size_t keypad = s.Output().rfind("\x1b[?1h");
        ASSERT_NE(keypad, std::string::npos);
        EXPECT_NE(s.Output().find("\x1b[?1l", keypad), std::string::npos) << "the keypad mode is left";
    }
}

}  // namespace
}  // namespace e2e
