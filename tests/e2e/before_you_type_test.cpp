// What the README's "Before you type" box tells the user about fields that end by themselves:
// a field ends when a character added at its end fills it, never when the offered text is typed over.
#include "kbm_e2e.h"
#include "support/level_set_dir.h"

namespace e2e {
namespace {

constexpr int NameRow = 9, NameCol = 12;
constexpr int LevelRow = 12, LevelCol = 18;
constexpr int NewRow1 = 18, BoardCol = 32;  // row 1 of the level as offered for editing

TEST(E2eBeforeYouType, TheCommandFieldEndsByItselfOnlyWhenTypedIntoEmpty) {
    // Over the offered C the letter waits for Enter.
    {
        Session s;
        ASSERT_TRUE(StartAtMainScreen(s));
        s.SendText("h");
        ASSERT_TRUE(s.WaitForText(CommandRow, CommandCol, "h", Patience)) << s.Dump();
        s.ReadFor(300);
        EXPECT_TRUE(s.ScreenContains("Choose action.")) << "Help came without Enter\n" << s.Dump();
        s.SendKey("Enter");
        EXPECT_TRUE(Matches(s.WaitForRows(1, HelpPage1Text, Patience)));
    }
    // Into the emptied field the letter alone starts the command.
    {
        Session s;
        ASSERT_TRUE(StartAtMainScreen(s));
        s.SendKey("Ctrl+x");
        s.SendText("h");
        EXPECT_TRUE(Matches(s.WaitForRows(1, HelpPage1Text, Patience)));
    }
    // The trap: Ctrl+X, the letter and Enter; the Enter takes the offered KB at Create's name prompt.
    {
        Session s;
        ASSERT_TRUE(StartAtMainScreen(s));
        s.SendKey("Ctrl+x");
        s.SendText("c");
        s.SendKey("Enter");
        ASSERT_TRUE(s.WaitForText(LevelRow, LevelCol, " 1", Patience)) << s.Dump();
        EXPECT_TRUE(s.ScreenContains("KB")) << s.Dump();
        EXPECT_FALSE(s.FileExists("KB")) << "the file is made once the level's seven rows are entered";
        s.Kill();
    }
}

TEST(E2eBeforeYouType, TheLevelFieldEndsByItselfWithTwoDigitsTypedIntoEmpty) {
    struct Case {
        const char* name;
        bool clear;
        const char* digits;
        bool enter;
    };
    const Case Cases[] = {
        // name                            clear digits enter
        {"Ctrl+X, both digits, no Enter",  true,  "01",  false},
        {"Ctrl+X, one digit, Enter",       true,  "1",   true},
        {"over the offered 99, Enter",     false, "01",  true},
    };
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        Options o;
        o.files = {{"KB", setdir::LayoutBytes(1, 4)}};
        Session s(o);
        ASSERT_TRUE(StartAtMainScreen(s));
        ASSERT_TRUE(Command(s, "M"));
        ASSERT_TRUE(s.WaitForText(NameRow, NameCol, "KB", Patience)) << s.Dump();
        s.SendKey("Enter");
        ASSERT_TRUE(s.WaitForText(LevelRow, LevelCol, "99", Patience)) << s.Dump();
        if (c.clear) s.SendKey("Ctrl+x");
        s.SendText(c.digits);
        if (!c.enter) {
            // nothing more is typed: the field has ended, and row 1 is offered for editing
        } else {
            s.ReadFor(300);
            EXPECT_EQ(s.Text(NewRow1, BoardCol, 2), "  ") << "the level ended without Enter\n" << s.Dump();
            s.SendKey("Enter");
        }
        EXPECT_TRUE(s.WaitForText(NewRow1, BoardCol, "BKBL", Patience)) << "row 1 not offered\n" << s.Dump();
        s.Kill();
    }
}

}  // namespace
}  // namespace e2e
