// The harness itself, against small shell programs: what it reads back and what keys it sends.
#include "kbm_e2e.h"

namespace e2e {
namespace {

TEST(E2eHarness, ReadsTextColoursAndTheEndOfAProgram) {
    Options o;
    // The doubled backslashes leave the octal escapes for the shell's printf to turn into bytes.
    // The cursor jumps to row 3, column 5 before the last three bytes, which are the UTF-8 form of
    // U+2665.
    o.args = {"-c", "printf 'ab\\033[38;5;227m\\033[48;5;19mYE\\033[0m\\033[3;5H\\342\\231\\245'; exit 3"};
    Session s(o);
    ASSERT_TRUE(s.Start("/bin/sh")) << s.Error();
    ASSERT_TRUE(s.WaitExit(Patience));
    EXPECT_EQ(s.ExitStatus(), 3);
    EXPECT_EQ(s.Text(1, 1, 5), "abYE ");
    // One character per cell: "?" for the default colour, "e" for palette entry 227, "." for the
    // blank fifth cell, where no foreground shows. The background of that blank does show, so the
    // next check has "?" there.
    EXPECT_EQ(s.FgText(1, 1, 5), "??ee.");
    EXPECT_EQ(s.BgText(1, 1, 5), "??11?");
    EXPECT_EQ(s.CellAt(1, 3).fg, 227);
    EXPECT_EQ(s.CellAt(1, 1).fg, -1);
    EXPECT_EQ(s.Text(3, 5, 1), "\u2665");
}

TEST(E2eHarness, MakesAndReadsFilesInTheProgramsDirectory) {
    Options o;
    // The explicit length keeps the zero byte; built from the literal alone, the string would end
    // after "x".
    o.files = {{"IN.DAT", std::string("x\0y", 3)}};
    o.args = {"-c", "cat IN.DAT IN.DAT > OUT.DAT"};
    Session s(o);
    ASSERT_TRUE(s.Start("/bin/sh")) << s.Error();
    ASSERT_TRUE(s.WaitExit(Patience));
    std::string out;
    ASSERT_TRUE(s.ReadFile("OUT.DAT", &out));
    EXPECT_EQ(out, std::string("x\0yx\0y", 6));
    EXPECT_EQ(s.Files(), (std::vector<std::string>{"IN.DAT", "OUT.DAT"}));
}

struct KeyCase {
    const char* name;
    const char* bytes;   // as the terminal sends them in the program's keypad mode
};
const KeyCase KeyCases[] = {
    // name          bytes
    {"Enter",        "\r"},
    {"Esc",          "\x1b"},
    {"Up",           "\x1b[A"},
    {"Ctrl+Right",   "\x1b[1;5C"},
    {"F1",           "\x1bOP"},
    {"Shift+Tab",    "\x1b[Z"},
    {"Ctrl+c",       "\x03"},
    {"h",            "h"},
    {"\u00e9",       "\xc3\xa9"},
};

TEST(E2eHarness, EncodesKeysByName) {
    for (const auto& c : KeyCases) {
        SCOPED_TRACE(c.name);
        Options o;
        // The raw tty gives back every byte of one key as two hex digits.
        o.args = {"-c", "stty raw -echo; printf ready; dd bs=1 count=" + std::to_string(strlen(c.bytes)) +
                            " 2>/dev/null | od -An -tx1 | tr -d ' \\n'; printf ':end'"};
        Session s(o);
        ASSERT_TRUE(s.Start("/bin/sh")) << s.Error();
        // By "ready" the tty is raw. A key sent earlier could be changed by the line discipline:
        // Enter would arrive as a newline, and Ctrl+c would interrupt the shell.
        ASSERT_TRUE(s.WaitFor([&] { return s.ScreenContains("ready"); }, Patience));
        ASSERT_TRUE(s.SendKey(c.name));
        // dd ends only after the expected number of bytes, so a key sent as fewer runs into this
        // timeout.
        ASSERT_TRUE(s.WaitExit(Patience)) << s.Dump();
        std::string hex;
        for (const char* b = c.bytes; *b; ++b) {
            char two[3];
            // Without the cast, a signed char 0xc3 would widen to ffffffc3 and be cut to "ff" in
            // this buffer.
            snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(*b));
            hex += two;
        }
        // For Up the screen must hold "ready1b5b41:end".
        EXPECT_TRUE(s.ScreenContains("ready" + hex + ":end")) << s.Dump();
    }
    Session s;
    EXPECT_FALSE(s.SendKey("NoSuchKey"));
}

TEST(E2eHarness, MarksTheRowsThatDiffer) {
    // The first argument numbers the first row, so the differing second pair is row 4.
    std::string diff = CompareRows(3, {"same", "expected"}, {"same", "actual"});
    EXPECT_NE(diff.find("  3 |same|"), std::string::npos) << diff;
    EXPECT_NE(diff.find("> 4 |expected|"), std::string::npos) << diff;
    EXPECT_NE(diff.find("> 4 |actual|"), std::string::npos) << diff;
    EXPECT_EQ(CompareRows(1, {"a"}, {"a"}), "");
    // Columns count characters: the line-drawing one takes three bytes but a single cell, so
    // column 2 is the "a".
    EXPECT_EQ(WithCell({"\u2502ab"}, 1, 2, "X"), Rows{"\u2502Xb"});
}

}  // namespace
}  // namespace e2e
