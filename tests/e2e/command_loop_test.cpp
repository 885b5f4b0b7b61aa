// The command prompt: letters in both cases, refused characters, Esc like Enter.
#include "kbm_e2e.h"

namespace e2e {
namespace {

struct LetterCase {
    const char* name;
    const char* letter;
    const char* confirm;   // the key that ends the input
    bool finishes;         // else it opens Help
};
const LetterCase LetterCases[] = {
    // name                       letter confirm  finishes
    {"h opens Help",              "h",   "Enter", false},
    {"H opens Help",              "H",   "Enter", false},
    {"Esc confirms like Enter",   "h",   "Esc",   false},
    {"f finishes",                "f",   "Enter", true},
    {"F finishes",                "F",   "Enter", true},
    {"Esc after F finishes",      "F",   "Esc",   true},
};

TEST(E2eCommandLoop, LowerAndUpperCaseLettersSelectTheSameCommand) {
    for (const auto& c : LetterCases) {
        SCOPED_TRACE(c.name);
        Session s;
        ASSERT_TRUE(StartAtMainScreen(s));
        s.SendText(c.letter);
        ASSERT_TRUE(s.WaitForText(CommandRow, CommandCol, c.letter, Patience)) << s.Dump();
        s.SendKey(c.confirm);
        if (c.finishes) {
            ASSERT_TRUE(s.WaitExit(Patience)) << s.Dump();
            EXPECT_EQ(s.ExitStatus(), 0);
        } else {
            EXPECT_TRUE(Matches(s.WaitForRows(1, HelpPage1Text, Patience)));
        }
    }
}

TEST(E2eCommandLoop, CharactersOutsideTheCommandLettersAreRefusedWithABeep) {
    Session s;
    ASSERT_TRUE(StartAtMainScreen(s));
    const std::string Refused[] = {"x", "1", " ", "P", "q"};
    for (const auto& key : Refused) {
        SCOPED_TRACE("key '" + key + "'");
        int bells = s.Bells();
        s.SendText(key);
        EXPECT_TRUE(s.WaitFor([&] { return s.Bells() == bells + 1; }, Patience));
    }
    // The field still holds "C" and the screen is the one of start-up.
    EXPECT_TRUE(Matches(s.WaitForScreen(MainScreenText, MainScreenFg, MainScreenBg, Patience)));
    // And a refused key is not typed later either: Help comes from "h" alone.
    ASSERT_TRUE(Command(s, "h"));
    EXPECT_TRUE(Matches(s.WaitForRows(1, HelpPage1Text, Patience)));
}

// Keys that reach the one-letter field as a single key, each refused with one beep; a key that the
// program read as a burst of characters would beep more than once, or end the input with its Esc.
const char* const RefusedKeys[] = {
    "Tab", "Shift+Tab", "Up", "Down", "Left", "Right", "Home", "End", "PgUp", "PgDn",
    "Ctrl+Left", "Ctrl+Right", "Ctrl+Home", "Ctrl+End", "Ctrl+PgUp", "Ctrl+PgDn",
    "F1", "F10", "Shift+F1", "Ctrl+F1", "Alt+F1", "Shift+F10", "Alt+h", "Alt+1",
    "Ctrl+k", "Ctrl+u", "Ctrl+z", "Ctrl+c",
    "\u00e9", "\u00a3", "\u20ac",   // UTF-8: two in code page 437 (codes 130, 156), one not
};

// What other terminals send for keys that the test terminal encodes differently.
struct RawKey {
    const char* name;
    const char* bytes;
};
const RawKey RawKeys[] = {
    // name                               bytes
    {"Ctrl+Enter, modifyOtherKeys",       "\x1b[27;5;13~"},
    {"Ctrl+Enter, kitty",                 "\x1b[13;5u"},
    {"Ctrl+Right, kitty-style CSI 1;5C",  "\x1b[1;5C"},
    {"F1, Linux console",                 "\x1b[[A"},
    {"F5, Linux console",                 "\x1b[[E"},
    {"Shift+F3, Linux console",           "\x1b[25~"},
    {"unknown sequence",                  "\x1b[99;9~"},
    {"Alt+Shift+x",                       "\x1bX"},
};

TEST(E2eCommandLoop, EveryOtherKeyArrivesAsOneKeyAndIsRefused) {
    Session s;
    ASSERT_TRUE(StartAtMainScreen(s));
    for (const char* key : RefusedKeys) {
        SCOPED_TRACE(key);
        int bells = s.Bells();
        ASSERT_TRUE(s.SendKey(key));
        EXPECT_TRUE(s.WaitFor([&] { return s.Bells() == bells + 1; }, Patience)) << s.Bells() - bells << " beeps";
    }
    for (const auto& k : RawKeys) {
        SCOPED_TRACE(k.name);
        int bells = s.Bells();
        s.SendBytes(k.bytes);
        EXPECT_TRUE(s.WaitFor([&] { return s.Bells() == bells + 1; }, Patience)) << s.Bells() - bells << " beeps";
    }
    EXPECT_TRUE(Matches(s.WaitForScreen(MainScreenText, MainScreenFg, MainScreenBg, Patience)));
    int bells = s.Bells();
    ASSERT_TRUE(Command(s, "h"));
    EXPECT_TRUE(Matches(s.WaitForRows(1, HelpPage1Text, Patience)));
    EXPECT_EQ(s.Bells(), bells) << "a late beep: some key was read as more than one";
}

TEST(E2eCommandLoop, InsertModeRefusesALetterInTheFullField) {
    Session s;
    ASSERT_TRUE(StartAtMainScreen(s));
    int bells = s.Bells();
    s.SendKey("Ins");
    s.SendText("h");
    EXPECT_TRUE(s.WaitFor([&] { return s.Bells() == bells + 1; }, Patience));
    s.SendKey("Ins");   // back to overwrite: now the letter replaces "C"
    ASSERT_TRUE(Command(s, "h"));
    EXPECT_TRUE(Matches(s.WaitForRows(1, HelpPage1Text, Patience)));
}

}  // namespace
}  // namespace e2e
