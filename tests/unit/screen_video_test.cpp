/*
 * Checks the routines that write straight into the screen buffer, at screen coordinates or counted
 * from the current window's frame, without going through the console's cursor and colour. The
 * tests write cells, then read the glyphs and attributes back to see where text wraps, where it is
 * cut and what is dropped at the edges. The last ones check the values set at library start-up and
 * the cursor and display calls that reach the fake platform.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/fake/fake_platform.h"
#include "screen/console.h"
#include "screen/field_editor.h"
#include "screen/screen_state.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "support/screen_picture.h"
#include "shell/main_screen.h"
#include "support/fresh_program.h"

namespace {

using picture::AttrRows;
using picture::Lines;
using picture::Rows;
using picture::ScreenRows;

class ScreenVideoTest : public ::testing::Test {
  protected:
    // No window is opened here, so tests begin on a blank screen in attribute 07 and window
    // coordinates equal screen coordinates.
    void SetUp() override {
        support::FreshProgram();
    }
};

TEST_F(ScreenVideoTest, WriteAtColumn79ContinuesOnTheNextRow) {
    // The buffer runs on from row to row: "a" and "b" take columns 79 and 80, and "c" falls in
    // column 1 of row 2. The cell after it still has 07, which shows that the write stopped there.
    screen::WriteAt("abc", 79, 1, 0x1E);
    EXPECT_EQ(ScreenRows(77, 1, 80, 1)[0], "  ab");
    EXPECT_EQ(ScreenRows(1, 2, 3, 2)[0], "c  ");
    EXPECT_EQ(AttrRows(79, 1, 80, 1)[0], "1E1E");
    EXPECT_EQ(AttrRows(1, 2, 2, 2)[0], "1E07");
}

TEST_F(ScreenVideoTest, OnlyTheFirst80CharactersAreWritten) {
    // With 82 characters, a missing limit would put Y and Z at the start of row 4, which the
    // checks below look at.
    const std::string text = std::string(80, 'x') + "YZ";
    struct Case {
        const char* name;
        bool inWindow;
    };
    for (const Case& c : {Case{"WriteAt", false}, Case{"WriteInWindow", true}}) {
        SCOPED_TRACE(c.name);
        screen::ResetState();
        if (c.inWindow)
            screen::WriteInWindow(text, 1, 3, 0x4F);  // no window open: absolute
        else
            screen::WriteAt(text, 1, 3, 0x4F);
        EXPECT_EQ(ScreenRows(1, 3, 80, 3)[0], std::string(80, 'x'));
        EXPECT_EQ(ScreenRows(1, 4, 80, 4)[0], std::string(80, ' '));
        EXPECT_EQ(AttrRows(1, 4, 2, 4)[0], "0707");
    }
}

TEST_F(ScreenVideoTest, AnEmptyTextWritesNothing) {
    // Attributes are enough here: even a blank written by mistake would turn a 07 into 4F.
    const Rows before = AttrRows();
    screen::WriteAt("", 10, 10, 0x4F);
    screen::WriteInWindow("", 10, 10, 0x4F);
    EXPECT_ROWS(before, AttrRows());
}

TEST_F(ScreenVideoTest, PutRunGoesRightOrDownAndNotAtAllForCountBelowOne) {
    for (int16_t row = 1; row <= 8; ++row) screen::PutRun(row, 1, 12, '.', true, 0x07);
    // The arguments are row, column, count, character, direction and attribute, so the row comes
    // first, unlike `WriteAt`. This run covers columns 3 to 6 of row 2; the next goes down through
    // rows 4 to 6 in column 10.
    screen::PutRun(2, 3, 4, '#', true, 0x1F);
    screen::PutRun(4, 10, 3, '|', false, 0x2E);
    screen::PutRun(8, 1, 0, '!', true, 0x4F);
    screen::PutRun(8, 1, -3, '!', false, 0x4F);
    EXPECT_ROWS(Lines(R"(
............
..####......
............
.........|..
.........|..
.........|..
............
............
)"),
                ScreenRows(1, 1, 12, 8));
    EXPECT_ROWS(Lines(R"(
070707070707070707070707
07071F1F1F1F070707070707
070707070707070707070707
0707070707070707072E0707
0707070707070707072E0707
0707070707070707072E0707
070707070707070707070707
070707070707070707070707
)"),
                AttrRows(1, 1, 12, 8));
}

TEST_F(ScreenVideoTest, WriteInWindowCountsFromTheFrameCorner) {
    screen::WriteInWindow("A", 5, 3, 0x0E);
    EXPECT_EQ(ScreenRows(5, 3, 5, 3)[0], "A");  // no window: absolute
    screen::DefineWindow(shell::MainWindow);
    screen::OpenWindow(1);
    screen::WriteInWindow("B", 1, 1, 0x0E);
    // The frame's corner is added to the coordinates: the main window starts at (1, 1), so (1, 1)
    // inside it is screen cell (2, 2).
    EXPECT_EQ(ScreenRows(2, 2, 2, 2)[0], "B");
    EXPECT_EQ(AttrRows(2, 2, 2, 2)[0], "0E");
}

TEST_F(ScreenVideoTest, WriteInWindowSumsWrapAt256) {
    // The corner is set directly because no window that can be opened starts this far out. The
    // sums keep only eight bits: 260 - 256 = 4 and 259 - 256 = 3.
    screen::CurrentWindow.x1 = 250;
    screen::CurrentWindow.y1 = 254;
    screen::WriteInWindow("W", 10, 5, 0x0F);  // (260, 259) wrap to (4, 3)
    EXPECT_EQ(ScreenRows(4, 3, 4, 3)[0], "W");
}

TEST_F(ScreenVideoTest, WritesOutsideTheBufferChangeNothing) {
    const Rows chars = ScreenRows(), attrs = AttrRows();
    screen::PutCell(-2, 'X', 0x4F);
    // The screen takes 80 * 25 cells of two bytes, 4000 bytes, so offset 4000 is the first one
    // past the end and -2 is the cell before the start.
    screen::PutCell(4000, 'X', 0x4F);
    screen::PutRun(26, 1, 5, 'X', true, 0x4F);
    screen::PutRun(0, 1, 1, 'X', true, 0x4F);
    screen::WriteAt("XX", 1, 0, 0x4F);
    screen::WriteAt("XX", 1, 26, 0x4F);
    EXPECT_ROWS(chars, ScreenRows());
    EXPECT_ROWS(attrs, AttrRows());
    // Partly inside: the cells on the screen are written, the rest is dropped.
    screen::WriteAt("ABCD", 79, 25, 0x4F);
    // The run starts on row 24, so two of its five cells fit, on rows 24 and 25.
    screen::PutRun(24, 40, 5, 'v', false, 0x4F);
    EXPECT_EQ(ScreenRows(79, 25, 80, 25)[0], "AB");
    EXPECT_EQ(ScreenRows(40, 24, 40, 25), (Rows{"v", "v"}));
}

TEST_F(ScreenVideoTest, DirectWritesLeaveTheConsoleAlone) {
    // The cursor and colour are moved off their starting values, so a direct write that reset or
    // advanced them would be caught.
    screen::MoveCursor(7, 9);
    screen::SetTextColour(14);
    const screen::ConsoleState before = screen::Console;
    screen::WriteAt("text", 1, 1, 0x4F);
    screen::WriteInWindow("text", 1, 1, 0x4F);
    screen::PutRun(3, 3, 3, '*', false, 0x4F);
    screen::PutCell(0, '*', 0x4F);
    EXPECT_EQ(screen::Console.attribute, before.attribute);
    EXPECT_EQ(screen::Console.column, 7);
    EXPECT_EQ(screen::Console.row, 9);
}

TEST_F(ScreenVideoTest, StartUpTakesTheAdapterFromThePlatformAndResetsTheLimits) {
    for (char adapter : {'M', 'C', 'X'}) {
        SCOPED_TRACE(std::string("adapter ") + adapter);
        // State is made fresh for each adapter before the platform's answer is set. The limits and
        // the key set are then spoiled on purpose, so the checks prove that `InitScreenLibrary`
        // puts them back.
        support::FreshProgram();
        fake::Adapter = adapter;
        screen::IntFieldMin = 5;
        screen::ByteFieldMax = 9;
        screen::StoreKeys = screen::CharSet{27};
        screen::InitScreenLibrary();
        // Anything other than 'M' counts as 'C', which is why the unknown 'X' is tried.
        EXPECT_EQ(screen::AdapterKind, adapter == 'M' ? 'M' : 'C');
        EXPECT_EQ(screen::IntFieldMin, -32767);
        EXPECT_EQ(screen::IntFieldMax, 32767);
        EXPECT_EQ(screen::ByteFieldMin, 0);
        EXPECT_EQ(screen::ByteFieldMax, 255);
        EXPECT_DOUBLE_EQ(screen::RealFieldMin, 1.0E-38);
        EXPECT_DOUBLE_EQ(screen::RealFieldMax, 1.0E37);
        EXPECT_TRUE(screen::StoreKeys.Empty());
        EXPECT_TRUE(screen::CustomFieldChars.Empty());
    }
}

TEST_F(ScreenVideoTest, CursorShapeAndDisplaySwitchReachThePlatform) {
    // A start line below the end line is handed on as it is, neither swapped nor clamped.
    screen::SetCursorShape(8, 0);
    EXPECT_EQ(fake::CursorStart, 8);
    EXPECT_EQ(fake::CursorEnd, 0);
    screen::SetCursorShape(6, 7);
    EXPECT_EQ(fake::CursorStart, 6);
    EXPECT_EQ(fake::CursorEnd, 7);
    screen::WriteAt("kept", 1, 1, 0x07);
    screen::SwitchDisplay(false);
    screen::SwitchDisplay(true);
    EXPECT_EQ(fake::DisplaySwitches, (std::vector<bool>{false, true}));
    // Switching the display off and on leaves the buffer alone, so the text needs no redrawing.
    EXPECT_EQ(ScreenRows(1, 1, 4, 1)[0], "kept");
}

}  // namespace
