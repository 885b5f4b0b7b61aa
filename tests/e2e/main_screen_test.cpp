// The main screen as a user's terminal shows it.
#include "kbm_e2e.h"

namespace e2e {
namespace {

struct Terminal {
    const char* name;
    int rows, cols;
    std::vector<std::pair<std::string, std::string>> env;
};
const Terminal Terminals[] = {
    // name                                   rows cols env
    {"80 x 25, UTF-8",                         25,  80, {}},
    {"C locale: falls back to C.UTF-8",        25,  80, {{"LANG", "C"}}},
    {"larger terminal: top-left, rest clear",  30, 100, {}},
};

TEST(E2eMainScreen, TextAndColoursAsTheUserSeesThem) {
    for (const auto& t : Terminals) {
        SCOPED_TRACE(t.name);
        Options o;
        o.rows = t.rows;
        o.cols = t.cols;
        o.env = t.env;
        Session s(o);
        ASSERT_TRUE(s.Start(KBM_BINARY)) << s.Error();
        // Title, menu line, headings, fields and legend, in text and colour at the same moment.
        EXPECT_TRUE(Matches(s.WaitForScreen(MainScreenText, MainScreenFg, MainScreenBg, Patience)));
        // Outside the 80 x 25 cells nothing is drawn.
        for (int r = 1; r <= t.rows; ++r) {
            std::string rest = r <= 25 ? s.Text(r, 81, t.cols - 80) : s.Row(r);
            EXPECT_EQ(rest, std::string(static_cast<size_t>(r <= 25 ? t.cols - 80 : t.cols), ' ')) << "row " << r;
        }
        EXPECT_TRUE(s.AltScreen());
        EXPECT_FALSE(s.CursorVisible()) << "the field shows its own cursor cell";
    }
}

TEST(E2eMainScreen, ColoursAreTheVgaIndicesOfA256ColourTerminal) {
    Session s;
    ASSERT_TRUE(StartAtMainScreen(s));
    struct Sample {
        const char* name;
        int row, col;
        int fg, bg;   // xterm-256 indices; -1: not looked at
    };
    const Sample Samples[] = {
        // name                         row col  fg   bg
        {"frame: white on blue",          1,  1, 231,  19},
        {"title: light green on red",     2, 24,  83, 124},
        {"menu letter: white on red",     4, 35, 231, 124},
        {"menu text: light green",        4, 36,  83,  19},
        {"heading: light cyan on red",    6, 10,  87, 124},
        {"SWAP label: light red",         9, 51, 203,  19},
        {"brown sample stays brown",     22, 16,  -1, 130},
        {"yellow block: a yellow blank", 22, 59,  -1, 227},
        {"dark grey block",              16, 59,  -1, 240},
        {"light grey sample",            23, 16,  -1, 248},
    };
    for (const auto& c : Samples) {
        SCOPED_TRACE(c.name);
        Cell cell = s.CellAt(c.row, c.col);
        if (c.fg >= 0) {
            EXPECT_EQ(cell.fg, c.fg);
        }
        EXPECT_EQ(cell.bg, c.bg);
        EXPECT_FALSE(cell.bold);
        EXPECT_FALSE(cell.reverse);
    }
}

TEST(E2eMainScreen, EightColourTerminalsShowTheBrightHalfInBold) {
    Options o;
    o.env = {{"TERM", "xterm"}};
    o.directColour = false;
    Session s(o);
    ASSERT_TRUE(s.Start(KBM_BINARY)) << s.Error();
    // Without bright backgrounds the legend's bright blocks are blanks in bold reverse video, their
    // colour the background: terminals that brighten bold letters but not bold blocks show them bright.
    ASSERT_TRUE(Matches(s.WaitForRows(1, Rows(MainScreenText.begin(), MainScreenText.begin() + 15), Patience)));
    EXPECT_EQ(s.Text(16, 59, 4), "    ");
    const Cell grey = s.CellAt(16, 59);
    EXPECT_TRUE(grey.reverse);
    EXPECT_TRUE(grey.bold);
    EXPECT_EQ(grey.fg, 0);
    struct Sample {
        const char* name;
        int row, col;
        int fg;   // ANSI index; -1: not looked at
        bool bold;
        int bg;
    };
    const Sample Samples[] = {
        // name                          row col  fg  bold   bg
        {"frame: white on blue",           1,  1,  7, true,   4},
        {"title: light green on red",      2, 24,  2, true,   1},
        {"CURRENT DATA.: light green",     6, 33,  2, true,   0},
        {"brown sample: ANSI yellow",     22, 16, -1, false,  3},
        {"yellow mono pair: bold ANSI 3", 18, 24,  3, true,   0},
        {"black mono pair: blanks",       16, 24, -1, false,  0},
    };
    for (const auto& c : Samples) {
        SCOPED_TRACE(c.name);
        Cell cell = s.CellAt(c.row, c.col);
        if (c.fg >= 0) {
            EXPECT_EQ(cell.fg, c.fg);
            EXPECT_EQ(cell.bold, c.bold);
        }
        EXPECT_EQ(cell.bg, c.bg);
    }
}

// The legend's brown sample and the dark grey block, for each way a terminal tells its colours.
TEST(E2eMainScreen, TheColoursFollowWhatTheTerminalSaysOfItself) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> env;
        bool reportsDirectColour;
        bool direct;     // 24-bit colours used
        int brownBg;     // the brown sample's background as read back (a 256-colour index, or ANSI)
        bool reversed;   // the dark grey legend block is a blank in bold reverse video, not a dark grey blank
        int grey;        // that blank's foreground (reversed) or background
        bool greyBold;
    };
    const Case Cases[] = {
        {"TERM=xterm, direct colour reported", {{"TERM", "xterm"}}, true, true, 130, false, 240, false},
        {"TERM=xterm, nothing reported", {{"TERM", "xterm"}}, false, false, 3, true, 0, true},
        {"TERM=xterm, COLORTERM=truecolor", {{"TERM", "xterm"}, {"COLORTERM", "truecolor"}}, false, true, 130, false,
         240, false},
        {"TERM=xterm-256color, nothing reported", {{"TERM", "xterm-256color"}}, false, false, 130, false, 240, false},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        Options o;
        o.env = c.env;
        o.directColour = c.reportsDirectColour;
        Session s(o);
        ASSERT_TRUE(s.Start(KBM_BINARY)) << s.Error();
        ASSERT_TRUE(Matches(s.WaitForRows(1, Rows(MainScreenText.begin(), MainScreenText.begin() + 15), Patience)));
        ASSERT_TRUE(s.WaitFor([&] { return s.ScreenContains("ENTER LETTERS"); }, Patience)) << s.Dump();
        ASSERT_TRUE(AnswersTaken(s));
        const Cell brown = s.CellAt(22, 16), grey = s.CellAt(16, 59);
        EXPECT_EQ(brown.direct, c.direct);
        EXPECT_EQ(brown.bg, c.brownBg);
        EXPECT_EQ(grey.ch, " ");
        EXPECT_EQ(grey.reverse, c.reversed);
        EXPECT_EQ(c.reversed ? grey.fg : grey.bg, c.grey);
        EXPECT_EQ(grey.bold, c.greyBold);
        s.Kill();
    }
}

TEST(E2eMainScreen, CommandCellBlinksWithoutTheTerminalsBlinkAttribute) {
    Session s;
    ASSERT_TRUE(StartAtMainScreen(s));
    EXPECT_TRUE(s.Blinks(CommandRow, CommandCol, Patience)) << s.Dump();
    // Nothing else on the main screen blinks: the title next to it stays.
    EXPECT_FALSE(s.Blinks(2, 24, 1200));
    EXPECT_FALSE(s.AnyCellWithBlinkAttribute());
    EXPECT_EQ(s.Output().find("\x1b[5m"), std::string::npos);
}

TEST(E2eMainScreen, FirstPromptShowsCLaterPromptsShowF) {
    Session s;
    ASSERT_TRUE(StartAtMainScreen(s));   // "C" in the field
    // An empty field selects nothing; the areas are reset and the prompt comes back with "F".
    s.SendKey("Del");
    ASSERT_TRUE(s.WaitFor([&] { return s.Text(CommandRow, CommandCol, 1) == "_"; }, Patience)) << s.Dump();
    s.SendKey("Enter");
    EXPECT_TRUE(Matches(WaitForMainScreenAfterCommand(s)));
    // The next prompt shows "F" again after a command, and Enter at once ends the program.
    ASSERT_TRUE(Command(s, "h"));
    ASSERT_TRUE(Matches(s.WaitForRows(1, HelpPage1Text, Patience)));
    s.SendKey("Esc");
    EXPECT_TRUE(Matches(WaitForMainScreenAfterCommand(s)));
    s.SendKey("Enter");
    ASSERT_TRUE(s.WaitExit(Patience)) << s.Dump();
    EXPECT_EQ(s.ExitStatus(), 0);
}

}  // namespace
}  // namespace e2e
