// Help: three pages turned with Down and Up, wrapping with a bell, Esc giving the main screen back.
#include "kbm_e2e.h"

namespace e2e {
namespace {

const Rows* const HelpPages[] = {nullptr, &HelpPage1Text, &HelpPage2Text, &HelpPage3Text};
const Rows* const HelpPagesFg[] = {nullptr, &HelpPage1Fg, &HelpPage2Fg, &HelpPage3Fg};
const Rows* const HelpPagesBg[] = {nullptr, &HelpPage1Bg, &HelpPage2Bg, &HelpPage3Bg};

struct Turn {
    const char* key;
    int page;    // the page shown afterwards
    int bells;   // bells this key sounds
};
const Turn Turns[] = {
    // key     page bells
    {"Down",   2,   0},
    {"Down",   3,   0},
    {"Down",   1,   1},   // past the last page: the first, with a bell
    {"Up",     3,   1},   // before the first page: the last, with a bell
    {"Up",     2,   0},
    {"Up",     1,   0},
};

TEST(E2eHelp, PagesTurnWithDownAndUpAndWrapWithABell) {
    Session s;
    ASSERT_TRUE(StartAtMainScreen(s));
    ASSERT_TRUE(Command(s, "h"));
    ASSERT_TRUE(Matches(s.WaitForScreen(HelpPage1Text, HelpPage1Fg, HelpPage1Bg, Patience)));
    for (const auto& t : Turns) {
        SCOPED_TRACE(std::string(t.key) + " to page " + std::to_string(t.page));
        int bells = s.Bells();
        ASSERT_TRUE(s.SendKey(t.key));
        EXPECT_TRUE(Matches(
            s.WaitForScreen(*HelpPages[t.page], *HelpPagesFg[t.page], *HelpPagesBg[t.page], Patience)));
        // The bell goes out before the new page is drawn, so the count is complete here.
        EXPECT_EQ(s.Bells() - bells, t.bells);
    }
}

TEST(E2eHelp, KeysTypedAheadAreNotLost) {
    Session s;
    ASSERT_TRUE(StartAtMainScreen(s));
    // All at once: the letter, Enter and two page turns before Help has drawn anything.
    s.SendText("h\r");
    s.SendKey("Down");
    s.SendKey("Down");
    EXPECT_TRUE(Matches(s.WaitForScreen(HelpPage3Text, HelpPage3Fg, HelpPage3Bg, Patience)));
    s.SendKey("Esc");
    s.SendText("h\r");   // sent 60 ms after the Esc, so it is not taken as Alt+h
    s.SendKey("Up");
    EXPECT_TRUE(Matches(s.WaitForRows(1, HelpPage3Text, Patience)));
    EXPECT_TRUE(s.WaitFor([&] { return s.Bells() == 1; }, Patience));
}

TEST(E2eHelp, OtherKeysLeaveThePageAsItIs) {
    Session s;
    ASSERT_TRUE(StartAtMainScreen(s));
    ASSERT_TRUE(Command(s, "h"));
    ASSERT_TRUE(s.SendKey("Down"));
    ASSERT_TRUE(Matches(s.WaitForRows(1, HelpPage2Text, Patience)));
    // "H" and "P" have the arrows' scan codes as their character codes; only the arrows turn pages.
    // Each group ends with an arrow: when its page shows, every ignored key before it has been read.
    struct Group {
        std::vector<const char*> ignored;
        const char* arrow;
        int page;
    };
    const Group Groups[] = {
        {{"H", "Enter", "Left", "Right", "PgUp", "F1", "Ctrl+Left", "Tab", "a"}, "Down", 3},
        {{"P", "PgDn", "Ctrl+Right", "Home", "End", "Alt+F1", "Shift+F10", " "}, "Up", 2},
    };
    for (const auto& g : Groups) {
        SCOPED_TRACE(std::string("up to ") + g.arrow);
        for (const char* key : g.ignored) ASSERT_TRUE(s.SendKey(key));
        ASSERT_TRUE(s.SendKey(g.arrow));
        EXPECT_TRUE(Matches(s.WaitForRows(1, *HelpPages[g.page], Patience)));
    }
    EXPECT_EQ(s.Bells(), 0);
}

TEST(E2eHelp, EscOnAnyPageGivesBackTheMainScreenExactly) {
    for (int pagesDown = 0; pagesDown < 3; ++pagesDown) {
        SCOPED_TRACE("Esc on page " + std::to_string(pagesDown + 1));
        Session s;
        ASSERT_TRUE(StartAtMainScreen(s));
        // The screen as it looks with the command cell lit, except that cell, which becomes "F".
        auto lookWithoutCommandCell = [&] {
            auto looks = s.Appearance();
            looks[static_cast<size_t>((CommandRow - 1) * 80 + CommandCol - 1)] = "command";
            return looks;
        };
        auto before = lookWithoutCommandCell();
        ASSERT_TRUE(Command(s, "h"));
        ASSERT_TRUE(Matches(s.WaitForRows(1, HelpPage1Text, Patience)));
        for (int i = 0; i < pagesDown; ++i) {
            ASSERT_TRUE(s.SendKey("Down"));
            ASSERT_TRUE(Matches(s.WaitForRows(1, *HelpPages[i + 2], Patience)));
        }
        s.SendKey("Esc");
        EXPECT_TRUE(Matches(WaitForMainScreenAfterCommand(s)));
        EXPECT_TRUE(s.WaitFor([&] { return lookWithoutCommandCell() == before; }, Patience)) << s.Dump();
        // Help again starts on page 1.
        ASSERT_TRUE(Command(s, "H"));
        EXPECT_TRUE(Matches(s.WaitForRows(1, HelpPage1Text, Patience)));
    }
}

}  // namespace
}  // namespace e2e
