/*
 * Draws the main form and the help pages on the fake screen and compares characters and colours
 * cell by cell with stored pictures. A test opens window 1 or 2 first, draws through the shell's
 * form functions, then reads the result back with ScreenRows and AttrRows. Tests that draw several
 * times and compare whole pictures reset the screen state and open the window again in between,
 * because the screen keeps what was drawn before. Further tests pin single records, the handling
 * of kinds and ranges, and the console state after drawing. The last one checks FormTable itself
 * without drawing.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/fake/fake_platform.h"
#include "screen/console.h"
#include "screen/screen_state.h"
#include "screen/windows.h"
#include "shell/forms.h"
#include "support/screen_picture.h"
#include "shell/main_screen.h"
#include "shell/help.h"
#include "support/fresh_program.h"
#include "support/golden_screens.h"

namespace {

using picture::AttrLegend;
using picture::AttrRows;
using picture::Lines;
using picture::ScreenRows;
using shell::FormTable;

// One character per cell: the frame and codes white on blue (W), the blank inside blue (.), the title (T),
// prompts light green on blue (g), the command field (k), menu letters white on red (R), headings (S),
// "CURRENT DATA." (G), the input fields green on black (f), light red (r) and light cyan (c) on blue,
// mono pairs yellow on black (y), white on black (w), and the legend's samples by their colour's digit
// or letter: 2-7 white on that background, 8 9 G C L M y w the colours 8-15 on black.
const AttrLegend MainLegend = {
    {0x1F, 'W'}, {0x17, '.'}, {0x4A, 'T'}, {0x1A, 'g'}, {0x00, 'k'}, {0x4F, 'R'}, {0x4B, 'S'}, {0x0A, 'G'},
    {0x02, 'f'}, {0x1C, 'r'}, {0x1B, 'c'}, {0x0E, 'y'}, {0x0F, 'w'}, {0x2F, '2'}, {0x3F, '3'}, {0x5F, '5'},
    {0x6F, '6'}, {0x7F, '7'}, {0x08, '8'}, {0x09, '9'}, {0x0B, 'C'}, {0x0C, 'L'}, {0x0D, 'M'},
};

// 25 rows of 80 characters, so a character's place is its screen position counted from 1: the 'k'
// in row 4 stands in column 33. Input fields hold only blanks and can be seen in this map alone,
// not in the text picture. A legend sample that changes colour must change here too.
constexpr const char* MainFormAttrs = R"(
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW
W.....................TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT........................W
W..............................................................................W
W................gggggggggggggg.k.Rggggg.Rggggg.Rggg.Rggg.Rgggggg..............W
W..............................................................................W
W.......SSSSSSSSSSSSSSSSS.......GGGGGGGGGGGGG..............SSSSSS..............W
W..............................................................................W
W.........gggggggggggggg...............................ggggggggggggggg.........W
W..........ffffffffffff...........................rrrrrrrrrrrr.ffffffffffff....W
W..................................................rrrrrrrrrr..ffffffffffff....W
W...........ggggggggggg............................rrrrrrrrrr..ffffffffffff....W
W................ff........................................ggggggggggg.........W
W............................................................rrrr.ff...........W
W.............................................................rr..ff...........W
W.....................gggg.........................gggg........................W
W....ccccccccc.wwww.WW.ff......wwwwwwwwwwwwwww......yy.WW.8888.cccccccccccc....W
W....ccccccccc......WW.yy...........................yy.WW.9999.cccccccccccc....W
W....ccccccccc.2222.WW.yy...........................yy.WW.GGGG.cccccccccccc....W
W....ccccccccc.3333.WW.yy...........................yy.WW.CCCC.cccccccccccc....W
W....ccccccccc.RRRR.WW.yy...........................yy.WW.LLLL.cccccccccccc....W
W....ccccccccc.5555.WW.yy...........................yy.WW.MMMM.cccccccccccc....W
W....ccccccccc.6666.WW.yy...........................yy.WW.yyyy.cccccccccccc....W
W....ccccccccc.7777.WW.yy...........................yy.WW.wwww.cccccccccccc....W
W.....rrrrrrrrrrrrrrrr.................................rrrrrrrrrrrrrrrr........W
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW
)";

// The help window over a cleared screen: frame light red (L), blank inside grey on black (.), the title
// light green on red (T), body text light green (G) and option letters and command line light cyan (C).
const AttrLegend HelpLegend = {{0x0C, 'L'}, {0x07, '.'}, {0x4A, 'T'}, {0x0A, 'G'}, {0x0B, 'C'}};

// Ties a page number, as DrawHelpPage takes it, to its two pictures. Pages count from 1 and
// golden::HelpPages from 0, so page 1 goes with element 0.
struct HelpPicture {
    int page;
    const char* text;
    const char* attrs;
};

// The colour maps are 25 rows of 80 like the main form's. Blanks inside a text carry the text's
// letter, so a run of G shows the full length of the records drawn there, not just their visible
// words.
const HelpPicture HelpPictures[] = {
    {1, golden::HelpPages[0],
     R"(
LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL
L.........................TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT...................L
L..............................................................................L
L..GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L.GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L.GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L.GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L..............................................................................L
L..GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L.GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L.GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L..............................................................................L
L.......................GGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.........................L
L..............................................................................L
L.....C.GGGGGGGGGGGGGGGGGGGGGGGGGGGGGG..C.GGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.......L
L.....C.GGGGGGGGGGGGGGGGGGGGGGGGGGGGGG..C.GGGGGGG..............................L
L.....C.GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG...................................L
L..............................................................................L
L..GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L.GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG......................................L
L.......GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.................................L
L.......GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG..................................L
L.......GGGGGGGGGGGGGGGGGGGGGGGGGGG............................................L
L..............................................................................L
LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL
)"},
    {2, golden::HelpPages[1],
     R"(
LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL
L......................TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT.......................L
L..............................................................................L
L..GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L.GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L.GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L.GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L..............................................................................L
L..GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L.GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L.GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L..............................................................................L
L........CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC..........L
L..............................................................................L
L..GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L.....GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L.....GGGGGGGGGGGGGGGGGGGGGGGGGGGGGG...........................................L
L.....GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L.....GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L.....GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L.....GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L.....GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L.....GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L..............................................................................L
LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL
)"},
    {3, golden::HelpPages[2],
     R"(
LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL
L......................TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT.......................L
L..............................................................................L
L.....GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L.....GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L........GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L....GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L........GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L....GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L....GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L....GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L........GGGGGGGGGGGGGGGGGGGGGGGGGGGGGG........................................L
L....GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L........GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L........GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L....GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L........GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L....GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L....GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L..............................................................................L
L..GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L.GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.L
L..............................................................................L
L..............................................................................L
LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL
)"},
};

// Starts each test on a fresh program with no window open. The tests open the window themselves,
// since some must do it again after a reset.
class FormsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        support::FreshProgram();
    }
    // The window is opened by number, so its definition has to be handed over first. The main form
    // uses number 1 and the help pages number 2.
    void OpenMainWindow() {
        screen::DefineWindow(shell::MainWindow);
        screen::OpenWindow(1);
    }
    void OpenHelpWindow() {
        screen::DefineWindow(shell::HelpWindow);
        screen::OpenWindow(2);
    }
};

TEST_F(FormsTest, MainFormFillsTheMainWindowCellForCell) {
    // The window comes first: it supplies the frame and the blue background, which are part of
    // both pictures, and the form only fills the inside.
    OpenMainWindow();
    shell::DrawMainForm();
    EXPECT_ROWS(Lines(golden::MainForm), ScreenRows());
    EXPECT_ROWS(Lines(MainFormAttrs), AttrRows(MainLegend));
}

TEST_F(FormsTest, EachHelpPageFillsTheHelpWindowCellForCell) {
    for (const HelpPicture& p : HelpPictures) {
        SCOPED_TRACE("help page " + std::to_string(p.page));
        // Without the reset, cells of the previous page would show through wherever the next page
        // draws nothing. The window has to be defined and opened again afterwards.
        screen::ResetState();
        OpenHelpWindow();
        shell::DrawHelpPage(p.page);
        EXPECT_ROWS(Lines(p.text), ScreenRows());
        EXPECT_ROWS(Lines(p.attrs), AttrRows(HelpLegend));
    }
}

// Repeats a whole string, which std::string's fill constructor cannot do with more than one
// character. The colour checks need it because a cell takes two hex digits: Repeat("4A", 33) is 66
// characters for 33 cells. A count of 0 or less gives an empty string.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// A text is drawn to its end whatever its length field says. The title has 31 visible characters
// with one blank on either side, 33 in all, and cutting it at 29 would lose the last four cells.
TEST_F(FormsTest, TheMainTitleIsDrawnWholeThoughItsLengthSays29) {
    // Pins the odd length in the table. If it were changed to 33, the test would no longer show
    // that the drawing ignores it, so it stops here.
    ASSERT_EQ(FormTable[62].length, 29);
    OpenMainWindow();
    shell::DrawForm(62, 62);
    // Screen columns 22-56: one blue cell either side of the 33 drawn.
    EXPECT_EQ(ScreenRows(22, 2, 56, 2)[0], "  KALEIDOBLOCK - FILE MAINTENANCE  ");
    // The colours tell the title's own blanks, 4A, from the window's, 17, which the characters
    // alone cannot do.
    EXPECT_EQ(AttrRows(22, 2, 56, 2)[0], "17" + Repeat("4A", 33) + "17");
}

// A field has no text, so its length alone decides how many cells are painted. Each listed record
// is drawn by itself on a newly opened window.
TEST_F(FormsTest, AFieldRecordPaintsExactlyItsWidthWithBlanks) {
    for (int rec : {64, 80, 82, 84, 87, 88, 91, 93}) {
        SCOPED_TRACE("record " + std::to_string(rec));
        screen::ResetState();
        OpenMainWindow();
        const shell::FormRecord& r = FormTable[rec];
        // The record numbers above are plain indexes into the table. If records are inserted or
        // removed, this stops the test before it measures a text as a field.
        ASSERT_EQ(r.kind, 'F');
        shell::DrawForm(rec, rec);
        // Table positions count from 1 inside the frame, and the frame takes screen column 1 and
        // row 1, so x 1 is screen column 2.
        const int column = r.x + 1, row = r.y + 1;
        // Two hex digits and the closing zero.
        char attr[3];
        // The leading zero matters: attribute 0x02 must become "02" to match the two digits
        // AttrRows gives for each cell.
        std::snprintf(attr, sizeof attr, "%02X", r.attr);
        // The row is read one cell wider on both sides. A field painted too long would overwrite
        // the closing 17, and one too short would leave a 17 inside the run.
        EXPECT_EQ(AttrRows(column - 1, row, column + r.length, row)[0], "17" + Repeat(attr, r.length) + "17");
        EXPECT_EQ(ScreenRows(column, row, column + r.length - 1, row)[0], std::string(r.length, ' '));
        // Nothing else on the screen changed: one row of the field, the rest the window's blue.
        int painted = 0;
        // The legend knows only the window's own two attributes, so a cell of any other colour
        // comes back as '?' and is counted.
        for (const std::string& line : AttrRows({{0x17, '.'}, {0x1F, 'W'}}))
            for (char c : line) painted += c == '?';
        // For record 64 the count is written out as 1. Together with the row check above this also
        // pins that record's length to one cell.
        EXPECT_EQ(painted, rec == 64 ? 1 : r.length);
    }
}

TEST_F(FormsTest, TheCommandFieldIsOneBlackCell) {
    OpenMainWindow();
    shell::DrawMainForm();
    // Three cells of two digits: 17, 00, 17. A field one cell too wide on either side would change
    // the first or the last pair.
    EXPECT_EQ(AttrRows(32, 4, 34, 4)[0], "170017");
    EXPECT_EQ(ScreenRows(33, 4, 33, 4)[0], " ");
}

// Two records share the first cells of this row, and the picture is right only when "KB" ends up
// on top. Changing the order in which the page's records are drawn can break this.
TEST_F(FormsTest, HelpPageTwoShowsKBOverTheStartOfRecord32) {
    OpenHelpWindow();
    shell::DrawHelpPage(2);
    // x 9 of row 12 inside the frame is screen column 10, row 13.
    EXPECT_EQ(ScreenRows(10, 13, 69, 13)[0], "KB YOURSTARTNAME YOURENDNAME YOURSCOREBOARDNAME             ");
    // The last letter is in the 47th cell, yet 60 cells carry 0B, so the 13 blanks after it are
    // drawn text too. Column 70 is read as well, to show that the run stops there.
    EXPECT_EQ(AttrRows(10, 13, 70, 13)[0], Repeat("0B", 60) + "07");
}

TEST_F(FormsTest, BlueHasNoSampleOnTheLeftOfTheLegend) {
    OpenMainWindow();
    shell::DrawMainForm();
    EXPECT_EQ(ScreenRows(2, 17, 26, 17)[0], "         BLUE      BL $$ ");
    // The four sample cells, columns 16 to 19, and one cell on each side all keep the window's
    // blue. The row above has its sample in the same four columns, which shows that the right
    // place is being read.
    EXPECT_EQ(AttrRows(15, 17, 20, 17)[0], "171717171717");
    EXPECT_EQ(AttrRows(16, 16, 19, 16)[0], "0F0F0F0F");  // black's sample, above it, is white on black
}

// The kind letter is matched exactly: lower-case 't' and 'f', a blank and a zero byte draw
// nothing.
TEST_F(FormsTest, OnlyTextFieldAndHKindsDraw) {
    OpenMainWindow();
    // Both pictures are taken before the loop, so a stray cell from one kind would also make the
    // kinds after it fail.
    const auto before = ScreenRows();
    const auto beforeAttrs = AttrRows();
    for (char kind : {'X', 't', 'f', ' ', '\0'}) {
        // The kind is traced as a number because a zero byte or a blank could not be read in the
        // message.
        SCOPED_TRACE(std::string("kind ") + std::to_string(static_cast<int>(kind)));
        shell::DrawRecord({kind, 5, 5, 0x4F, 4, "TEXT"});
        EXPECT_ROWS(before, ScreenRows());
        EXPECT_ROWS(beforeAttrs, AttrRows());
    }
    // Kind H does not occur in the table, so it is tried with a record made here. All four letters
    // appear although the length says 2, so H goes by its text as T does. x 5, y 5 lands on screen
    // column 6, row 6, which leaves one blank before the word in columns 5 to 11 and two after it.
    shell::DrawRecord({'H', 5, 5, 0x4F, 2, "TEXT"});
    EXPECT_EQ(ScreenRows(5, 6, 11, 6)[0], " TEXT  ");
    EXPECT_EQ(AttrRows(5, 6, 11, 6)[0], "174F4F4F4F1717");
}

TEST_F(FormsTest, DrawingLeavesTheCursorAndTheConsoleColours) {
    OpenMainWindow();
    screen::MoveCursor(5, 7);
    screen::SetTextColour(14);
    // Read after the colour has been set, since this is the value that must still be there once
    // both forms are drawn.
    const uint8_t attribute = screen::Console.attribute;
    shell::DrawMainForm();
    // The help page goes into the main window here. Its look does not matter, only what the
    // drawing leaves in the console state.
    shell::DrawHelpPage(2);
    EXPECT_EQ(screen::CursorColumn(), 5);
    EXPECT_EQ(screen::CursorRow(), 7);
    EXPECT_EQ(screen::Console.attribute, attribute);
    // The left and bottom edges of the window's inside: columns start at 2, after the frame, and
    // the 23 rows run from 2 to 24. Drawing must not leave another area set.
    EXPECT_EQ(screen::Console.x1, 2);
    EXPECT_EQ(screen::Console.y2, 24);
}

TEST_F(FormsTest, RangesOutsideTheTableDrawOnlyWhatIsInIt) {
    OpenMainWindow();
    const auto blank = AttrRows();
    // Pages run from 1 to 3, so 0 and 4 lie just outside on either end. The two DrawForm ranges
    // below lie wholly after and wholly before the table.
    shell::DrawHelpPage(0);
    shell::DrawHelpPage(4);
    shell::DrawForm(162, 400);
    shell::DrawForm(-10, -1);
    EXPECT_ROWS(blank, AttrRows());
    // This range starts inside the table and runs past its end. It must draw the same as 150 to
    // 161, the part that exists, so the end is cut back and the call is not refused.
    shell::DrawForm(150, 1000);
    const auto clamped = AttrRows();
    // The second drawing starts from a clean window; on top of the first one it would match even
    // if it drew nothing.
    screen::ResetState();
    OpenMainWindow();
    shell::DrawForm(150, 161);
    EXPECT_ROWS(AttrRows(), clamped);
}

// The table itself: kinds, the length fields, and every record inside the window it is drawn in.
TEST_F(FormsTest, EveryRecordFitsItsWindowAndStatesItsLength) {
    for (std::size_t i = 0; i < shell::FormRecordCount; ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        const shell::FormRecord& r = FormTable[i];
        // Stops at the first unknown kind, because the checks below treat whatever is not a field
        // as a text.
        ASSERT_TRUE(r.kind == 'T' || r.kind == 'F');
        const std::size_t textLength = std::strlen(r.text);
        // For a field the length is the width to paint and the text must be empty. For a text the
        // length must repeat the text's own, with the title, record 62, as the one exception.
        if (r.kind == 'F') {
            EXPECT_EQ(textLength, 0u);
            EXPECT_LE(r.length, 80);
        } else if (i == 62) {
            EXPECT_EQ(textLength, 33u);
        } else {
            EXPECT_EQ(r.length, textLength);
        }
        // The number of cells the record covers when drawn: a field goes by its length, a text by
        // its characters. For the title this is therefore 33, not the 29 in the table.
        const std::size_t cells = r.kind == 'F' ? r.length : textLength;
        // An x or y of 0 would land on the frame.
        EXPECT_GE(r.x, 1);
        EXPECT_GE(r.y, 1);
        // The last cell is x + cells - 1, as x counts from 1: the title starts at x 22 and ends at
        // 22 + 33 - 1 = 54. A text that grows has to stay within 78, or it would run into the
        // frame.
        EXPECT_LE(r.x + cells - 1, 78u);  // both form windows are 78 x 23 inside
        EXPECT_LE(r.y, 23);
        // Records before the main form's first one belong to the help pages, so a field added
        // among them fails here.
        if (static_cast<int>(i) < shell::MainForm.first) {  // the help pages hold texts only
            EXPECT_EQ(r.kind, 'T');
        }
    }
}

}  // namespace
