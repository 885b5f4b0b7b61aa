/*
 * Checks the text console: how written characters wrap, scroll and obey control codes, how colours
 * change the attribute byte, and how windows limit the cursor. Tests start on a small window set
 * in a field of dots, call the console, then read the screen back as rows of glyphs or hex
 * attributes. Cursor positions count from 1 inside the window, while the corners in `Console` are
 * screen coordinates. The last tests check console start-up and the keys and tones that go through
 * the fake platform.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "screen/console.h"
#include "screen/screen_state.h"
#include "screen/video.h"
#include "support/screen_picture.h"
#include "support/fresh_program.h"

namespace {

using picture::AttrRows;
using picture::Lines;
using picture::Rows;
using picture::ScreenRows;

// A 5 x 3 console window at screen (10, 5)-(14, 7), on a field of dots one cell wider all round.
class ScreenConsoleTest : public ::testing::Test {
  protected:
    // The dots show both kinds of mistake: a cell wrongly written outside the window and a cell
    // wrongly blanked inside it. Setting the window also homes the cursor, which is why tests can
    // write at once and expect text from the window's top left.
    void SetUp() override {
        support::FreshProgram();
        for (int16_t row = 4; row <= 8; ++row) screen::PutRun(row, 9, 7, '.', true, 0x07);
        screen::SetWindow(10, 5, 14, 7);
    }
    static Rows Around() { return ScreenRows(9, 4, 15, 8); }
    static Rows AroundAttrs() { return AttrRows(9, 4, 15, 8); }
};

TEST_F(ScreenConsoleTest, TextWrapsAtTheRightEdgeOfTheWindow) {
    screen::WriteText("ABCDEFG");
    EXPECT_ROWS(Lines(R"(
.......
.ABCDE.
.FG....
.......
.......
)"),
                Around());
    // A to E fill the five columns of row 1, so F and G take columns 1 and 2 of row 2 and the
    // cursor waits in column 3.
    EXPECT_EQ(screen::CursorColumn(), 3);
    EXPECT_EQ(screen::CursorRow(), 2);
}

TEST_F(ScreenConsoleTest, OutputBelowTheLastRowScrollsTheWindowUp) {
    screen::SetTextColour(14);
    screen::SetBackground(1);
    // Seventeen characters need 5 + 5 + 5 + 2 cells, one row more than the window has, so the row
    // with ABCDE is lost. Foreground 14 on background 1 gives 1 * 16 + 14 = 0x1E.
    screen::WriteText("ABCDEFGHIJKLMNOPQ");
    EXPECT_ROWS(Lines(R"(
.......
.FGHIJ.
.KLMNO.
.PQ   .
.......
)"),
                Around());
    // The row that came in is blank in the current attribute; nothing outside the window moved.
    EXPECT_ROWS(Lines(R"(
07070707070707
071E1E1E1E1E07
071E1E1E1E1E07
071E1E1E1E1E07
07070707070707
)"),
                AroundAttrs());
    EXPECT_EQ(screen::CursorColumn(), 3);
    EXPECT_EQ(screen::CursorRow(), 3);
}

TEST_F(ScreenConsoleTest, LineFeedOnTheLastRowScrollsAndKeepsTheColumn) {
    screen::WriteText("ab");
    screen::MoveCursor(2, 3);
    // A line feed moves down without going back to column 1. After "c" in column 2 the cursor is
    // in column 3, so "d" lands there on the new row and leaves the cursor in column 4.
    screen::WriteText("c\nd");
    // The window's old first row ("ab") leaves; its second row of dots and "c" move up.
    EXPECT_ROWS(Lines(R"(
.......
.......
..c....
.  d  .
.......
)"),
                Around());
    EXPECT_EQ(screen::CursorColumn(), 4);
    EXPECT_EQ(screen::CursorRow(), 3);
}

TEST_F(ScreenConsoleTest, CarriageReturnAndLineFeedStartTheNextRow) {
    screen::WriteText("AB\r\nC");
    EXPECT_ROWS(Lines(R"(
.......
.AB....
.C.....
.......
.......
)"),
                Around());
}

TEST_F(ScreenConsoleTest, BackspaceMovesBackButNotPastTheLeftEdgeAndWritesNothing) {
    // The backspace steps from column 3 to column 2 and erases nothing; B goes only because C is
    // then written over it.
    screen::WriteText("AB\bC");
    EXPECT_EQ(Around()[1], ".AC....");
    screen::MoveCursor(1, 2);
    // Both backspaces start at column 1 and have no effect, neither leaving the window nor
    // climbing to the row above.
    screen::WriteText("\b\bX");
    EXPECT_EQ(Around()[2], ".X.....");
    EXPECT_EQ(screen::CursorColumn(), 2);
}

TEST_F(ScreenConsoleTest, BellSoundsAndWritesNothing) {
    screen::MoveCursor(2, 2);
    const Rows chars = ScreenRows(), attrs = AttrRows();
    screen::WriteChar(7);
    EXPECT_ROWS(chars, ScreenRows());
    EXPECT_ROWS(attrs, AttrRows());
    EXPECT_EQ(screen::CursorColumn(), 2);
    EXPECT_EQ(screen::CursorRow(), 2);
    ASSERT_EQ(fake::Tones.size(), 1u);
    // Only a positive pitch and length are required, so the bell's exact tone can change without
    // breaking this test.
    EXPECT_GT(fake::Tones[0].hertz, 0);
    EXPECT_GT(fake::Tones[0].milliseconds, 0);
}

TEST_F(ScreenConsoleTest, TextColourAboveFifteenBlinks) {
    struct Case {
        const char* name;
        uint8_t start, colour, expected;
    };
    // Bits 0 to 3 hold the foreground, bits 4 to 6 the background and bit 7 the blink. Colour 140
    // is 0x8C: its low four bits give C, being above 15 sets bit 7, and the 1 of 0x17 stays as
    // background, which makes 0x9C. Colour 31 over 0x47 gives 0x80 + 0x40 + 0x0F = 0xCF in the
    // same way.
    const Case cases[] = {
        {"light red on blue", 0x17, 12, 0x1C},
        {"140 is blinking light red", 0x17, 140, 0x9C},
        {"16 is blinking black", 0x10, 16, 0x90},
        {"255 is blinking white", 0x00, 255, 0x8F},
        {"a plain colour ends the blinking", 0x9C, 14, 0x1E},
        {"the background stays", 0x47, 31, 0xCF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen::Console.attribute = c.start;
        screen::SetTextColour(c.colour);
        EXPECT_EQ(screen::Console.attribute, c.expected);
    }
}

TEST_F(ScreenConsoleTest, BackgroundTakesThreeBitsAndKeepsForegroundAndBlink) {
    struct Case {
        const char* name;
        uint8_t start, colour, expected;
    };
    // Only bits 4 to 6 are replaced: 0x9C without them is 0x8C, and 2 * 16 = 0x20 added gives
    // 0xAC. Colour 9 loses its high bit and becomes 1.
    const Case cases[] = {
        {"green under blinking light red", 0x9C, 2, 0xAC},
        {"9 counts as 1", 0x0F, 9, 0x1F},
        {"black", 0x1F, 0, 0x0F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen::Console.attribute = c.start;
        screen::SetBackground(c.colour);
        EXPECT_EQ(screen::Console.attribute, c.expected);
    }
}

TEST_F(ScreenConsoleTest, WindowsOutsideTheScreenAreIgnored) {
    // The cursor is moved off (1, 1) first, so a refused window that still homed the cursor would
    // be noticed.
    screen::MoveCursor(3, 2);
    struct Case {
        const char* name;
        int x1, y1, x2, y2;
    };
    const Case cases[] = {
        {"left of the screen", 0, 1, 80, 25}, {"right of it", 1, 1, 81, 25}, {"above it", 1, 0, 80, 25},
        {"below it", 1, 1, 80, 26},         {"x2 before x1", 5, 5, 4, 6},  {"y2 above y1", 5, 5, 6, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen::SetWindow(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(screen::Console.x1, 10);
        EXPECT_EQ(screen::Console.y1, 5);
        EXPECT_EQ(screen::Console.x2, 14);
        EXPECT_EQ(screen::Console.y2, 7);
        EXPECT_EQ(screen::CursorColumn(), 3);
        EXPECT_EQ(screen::CursorRow(), 2);
    }
    screen::SetWindow(80, 25, 80, 25);  // one cell is a window
    EXPECT_EQ(screen::Console.x1, 80);
    // A window that is accepted sends the cursor to its own (1, 1), unlike the refused ones above.
    EXPECT_EQ(screen::CursorColumn(), 1);
    EXPECT_EQ(screen::CursorRow(), 1);
}

TEST_F(ScreenConsoleTest, CursorMovesOutsideTheWindowAreIgnored) {
    // From the far corner, a move that was clamped to the nearest edge instead of ignored would
    // show: (6, 1) would become (5, 1), not stay at (5, 3).
    screen::MoveCursor(5, 3);
    const std::pair<int, int> outside[] = {{0, 1}, {6, 1}, {1, 0}, {1, 4}, {-1, -1}};
    for (auto [column, row] : outside) {
        SCOPED_TRACE(std::to_string(column) + "," + std::to_string(row));
        screen::MoveCursor(column, row);
        EXPECT_EQ(screen::CursorColumn(), 5);
        EXPECT_EQ(screen::CursorRow(), 3);
    }
}

TEST_F(ScreenConsoleTest, ClearingFillsOnlyTheWindowInTheCurrentAttribute) {
    screen::WriteText("XYZ");
    screen::Console.attribute = 0x4E;
    screen::ClearWindow();
    EXPECT_ROWS(Lines(R"(
.......
.     .
.     .
.     .
.......
)"),
                Around());
    // Index 2 is screen row 6, the middle row of the window; the 07 at each end belongs to the
    // dots around it.
    EXPECT_EQ(AroundAttrs()[2], "074E4E4E4E4E07");
    EXPECT_EQ(screen::CursorColumn(), 1);
    EXPECT_EQ(screen::CursorRow(), 1);
}

TEST_F(ScreenConsoleTest, NumbersAreWrittenInAsManyDigitsAsTheyNeed) {
    screen::WriteNumber(-123);
    screen::WriteNumber(0);
    screen::WriteNumber(45);
    // "-123" and "0" together fill the five columns exactly, so 45 starts on the next row. Nothing
    // is put between numbers.
    EXPECT_EQ(Around()[1], ".-1230.");
    EXPECT_EQ(Around()[2], ".45....");
}

TEST_F(ScreenConsoleTest, StartUpTakesTheWholeScreenAndTheAttributeUnderTheCursor) {
    screen::ScreenBuffer[1] = 0x9E;  // the cell at (1, 1), blinking
    screen::InitConsole();
    // Bit 7 is dropped when the attribute is taken over: 0x9E without 0x80 is 0x1E, so a program
    // started on a blinking cell does not blink.
    EXPECT_EQ(screen::Console.attribute, 0x1E);
    EXPECT_EQ(screen::Console.x1, 1);
    EXPECT_EQ(screen::Console.y1, 1);
    EXPECT_EQ(screen::Console.x2, 80);
    EXPECT_EQ(screen::Console.y2, 25);
    EXPECT_EQ(screen::CursorColumn(), 1);
    EXPECT_EQ(screen::CursorRow(), 1);
}

TEST_F(ScreenConsoleTest, KeysAndTonesPassThroughThePlatform) {
    EXPECT_FALSE(screen::KeyWaiting());
    fake::Push({fake::Key('a'), fake::Up});
    EXPECT_TRUE(screen::KeyWaiting());
    EXPECT_EQ(screen::ReadKey(), 'a');
    // A special key is pushed once but read as two values, a 0 and then its code, so a caller that
    // gets 0 must read again.
    EXPECT_EQ(screen::ReadKey(), 0);
    EXPECT_EQ(screen::ReadKey(), 72);
    screen::Sound(440, 300);
    screen::ToneOn(1000);
    // A tone switched on lasts as long as the waits before it is switched off, here 90 ms, and is
    // recorded with that length.
    screen::Wait(90);
    screen::ToneOff();
    screen::Wait(20);  // silence is not a tone
    EXPECT_EQ(fake::Tones, (std::vector<fake::Tone>{{440, 300}, {1000, 90}}));
}

}  // namespace
