/*
 * Checks framed windows that open over one another and give back what they covered when they
 * close. A slot is first defined, which only records its shape; opening it draws the frame, blanks
 * the inside, narrows the console to the interior and pushes the earlier state on `SaveStack`, and
 * closing pops that state. Most tests take a snapshot of the screen, open and close windows, and
 * compare. The file also replaces an allocation function for the whole test binary, so that one
 * test can make memory run out.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "platform/fake/fake_platform.h"
#include "screen/console.h"
#include "screen/screen_state.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "support/screen_picture.h"
#include "shell/forms.h"
#include "shell/main_screen.h"
#include "levels/row_entry.h"
#include "support/fresh_program.h"

// While set, the array form of nothrow new (what the window stack allocates with) finds no memory.
// Otherwise it is the ordinary allocation, so deletes match whatever else in the binary uses it.
bool ScreenWindowsTestHeapExhausted = false;

// This has to stand outside the namespaces to replace the library's function. Since it may not
// throw, a failure of the ordinary allocation is caught and returned as a null pointer.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (ScreenWindowsTestHeapExhausted) return nullptr;
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

using picture::AttrLegend;
using picture::AttrRows;
using picture::Lines;
using picture::Rows;
using picture::ScreenRows;

// Every cell, as glyphs and as hex attributes.
struct Cells {
    // Both views are needed: a blank restored in the wrong colour differs only in `attrs`, a wrong
    // glyph in the right colour only in `chars`.
    Rows chars, attrs;
};
Cells TakeCells() { return {ScreenRows(), AttrRows()}; }

// The argument is evaluated once and held by a const reference, so a temporary stays alive through
// both comparisons.
#define EXPECT_CELLS(expected)                    \
    do {                                          \
        const Cells& e_ = (expected);             \
        EXPECT_ROWS(e_.chars, ScreenRows());      \
        EXPECT_ROWS(e_.attrs, AttrRows());        \
    } while (0)

// These are the limits for console output, in screen coordinates. With a window open they are its
// interior, one cell inside the frame: a frame of (20, 5)-(60, 15) gives (21, 6)-(59, 14).
void ExpectConsoleWindow(int x1, int y1, int x2, int y2) {
    EXPECT_EQ(screen::Console.x1, x1);
    EXPECT_EQ(screen::Console.y1, y1);
    EXPECT_EQ(screen::Console.x2, x2);
    EXPECT_EQ(screen::Console.y2, y2);
}

// These are the corners of the frame itself. With no window open they are (0, 0)-(81, 26), one
// cell outside the screen on each side, so that adding a coordinate to the corner gives the plain
// screen position.
void ExpectCurrentWindow(int x1, int y1, int x2, int y2) {
    EXPECT_EQ(screen::CurrentWindow.x1, x1);
    EXPECT_EQ(screen::CurrentWindow.y1, y1);
    EXPECT_EQ(screen::CurrentWindow.x2, x2);
    EXPECT_EQ(screen::CurrentWindow.y2, y2);
}

// On a blank screen the blanks a window draws could not be told from untouched cells; on dots they
// can.
void FillWithDots() {
    for (int16_t row = 1; row <= 25; ++row) screen::PutRun(row, 1, 80, '.', true, 0x07);
}

class ScreenWindowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        support::FreshProgram();
    }
    // The form is drawn after opening because opening blanks the interior. The number passed to
    // `OpenWindow` must be the slot that the definition fills.
    static void OpenMainScreen() {
        screen::DefineWindow(shell::MainWindow);
        screen::OpenWindow(1);
        shell::DrawMainForm();
    }
    // The slot is defined again on each call, so the helper does not depend on what a test left in
    // slot 3.
    static void OpenRowEntryWindow() {
        screen::DefineWindow(levels::ShapeWindow);
        screen::OpenWindow(3);
    }
};

TEST_F(ScreenWindowsTest, SlotThreeOverTheMainWindowClosesWithoutATrace) {
    OpenMainScreen();
    screen::SetTextColour(14);
    // The cursor is put somewhere other than (1, 1), so the checks after closing can tell a
    // restored cursor from one that was merely homed.
    screen::MoveCursor(5, 7);
    const Cells before = TakeCells();

    OpenRowEntryWindow();
    ExpectConsoleWindow(21, 6, 59, 14);
    EXPECT_EQ(screen::CursorColumn(), 1);
    EXPECT_EQ(screen::CursorRow(), 1);
    screen::WriteText("X");  // console output starts at the interior's (1, 1)
    EXPECT_ROWS(Lines(R"(
╒═══════════════════════════════════════╕
│X                                      │
│                                       │
│                                       │
│                                       │
│                                       │
│                                       │
│                                       │
│                                       │
│                                       │
╘═══════════════════════════════════════╛
)"),
                ScreenRows(20, 5, 60, 15));
    // Frame light red on black; inside blanks on black in the console's yellow, which windows never set.
    const Rows attrs = AttrRows({{0x0C, 'L'}, {0x0E, '.'}}, 20, 5, 60, 15);
    // Columns 20 to 60 make 41 cells, which leaves 39 between the two sides of the frame.
    EXPECT_EQ(attrs.front(), std::string(41, 'L'));
    for (std::size_t i = 1; i + 1 < attrs.size(); ++i) EXPECT_EQ(attrs[i], "L" + std::string(39, '.') + "L");
    EXPECT_EQ(attrs.back(), std::string(41, 'L'));
    ExpectCurrentWindow(20, 5, 60, 15);

    screen::CloseWindow();
    EXPECT_CELLS(before);
    ExpectConsoleWindow(2, 2, 79, 24);
    ExpectCurrentWindow(1, 1, 80, 25);
    EXPECT_EQ(screen::CursorColumn(), 5);
    EXPECT_EQ(screen::CursorRow(), 7);
    EXPECT_EQ(screen::SaveStack->link, nullptr);  // only the main window is left
}

TEST_F(ScreenWindowsTest, TheConsoleAttributeKeepsTheClosedWindowsBackground) {
    OpenMainScreen();
    screen::SetTextColour(14);
    EXPECT_EQ(screen::Console.attribute, 0x1E);
    OpenRowEntryWindow();
    // Opening replaces only the background bits: blue 1 becomes black 0 and the yellow 14 stays,
    // so 0x1E turns into 0x0E.
    EXPECT_EQ(screen::Console.attribute, 0x0E);
    screen::CloseWindow();
    // Closing restores the cells, the cursor and the window limits but not the attribute. A caller
    // that writes console text afterwards must set the background again.
    EXPECT_EQ(screen::Console.attribute, 0x0E);
}

TEST_F(ScreenWindowsTest, TheSameSlotOpenTwiceClosesInnerFirst) {
    OpenMainScreen();
    const Cells main = TakeCells();
    OpenRowEntryWindow();
    screen::WriteText("first");
    const Cells first = TakeCells();
    OpenRowEntryWindow();
    EXPECT_EQ(ScreenRows(21, 6, 26, 6)[0], "      ");  // the inner copy starts blank
    screen::WriteText("second");
    screen::CloseWindow();
    EXPECT_CELLS(first);
    // The cursor is back behind the five letters of "first", so each opening saves its own cursor
    // even when the slot is the same.
    EXPECT_EQ(screen::CursorColumn(), 6);
    EXPECT_EQ(screen::CursorRow(), 1);
    ExpectConsoleWindow(21, 6, 59, 14);
    screen::CloseWindow();
    EXPECT_CELLS(main);
    ExpectConsoleWindow(2, 2, 79, 24);
}

TEST_F(ScreenWindowsTest, RedefiningAnOpenSlotDoesNotChangeHowItCloses) {
    OpenMainScreen();
    const Cells main = TakeCells();
    OpenRowEntryWindow();
    // The new shape covers the whole screen, so closing by the slot's present definition would
    // restore the wrong area. It has to use what was saved at opening.
    screen::DefineWindow(3, 1, 1, 80, 25, 4, 2, 0x4F);
    EXPECT_EQ(ScreenRows(1, 1, 1, 1)[0], "╒");  // defining draws nothing
    screen::CloseWindow();
    EXPECT_CELLS(main);
}

TEST_F(ScreenWindowsTest, AThreeByThreeWindowHasOneInteriorCell) {
    FillWithDots();
    screen::DefineWindow(4, 10, 10, 12, 12, 2, 1, 0x4E);
    screen::OpenWindow(4);
    // Columns and rows 10 to 12 lose one cell on each side to the frame, which leaves (11, 11)
    // alone.
    ExpectConsoleWindow(11, 11, 11, 11);
    // (Console output there would scroll the one row away at once; a direct write stays.)
    screen::WriteInWindow("Z", 1, 1, 0x27);
    EXPECT_ROWS(Lines(R"(
.....
.┌─┐.
.│Z│.
.└─┘.
.....
)"),
                ScreenRows(9, 9, 13, 13));
    EXPECT_ROWS(Lines(R"(
0707070707
074E4E4E07
074E274E07
074E4E4E07
0707070707
)"),
                AttrRows(9, 9, 13, 13));
}

TEST_F(ScreenWindowsTest, EachFrameStyleDrawsItsEightCharacters) {
    struct Case {
        int style;
        const char* picture;
    };
    // Styles 5 to 8 repeat styles 1 to 4 with tees in place of the two upper corners, and style 9
    // is a frame of blanks. Each picture is four cells by three, with an interior of two cells.
    const Case cases[] = {
        {1, "┌──┐\n│  │\n└──┘"}, {2, "╔══╗\n║  ║\n╚══╝"}, {3, "╒══╕\n│  │\n╘══╛"},
        {4, "╓──╖\n║  ║\n╙──╜"}, {5, "┬──┬\n│  │\n└──┘"}, {6, "╦══╦\n║  ║\n╚══╝"},
        {7, "╤══╤\n│  │\n╘══╛"}, {8, "╥──╥\n║  ║\n╙──╜"}, {9, "    \n    \n    "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("style " + std::to_string(c.style));
        // Starting afresh each time drops the window of the previous style, so windows do not pile
        // up on the stack.
        support::FreshProgram();
        FillWithDots();
        screen::DefineWindow(5, 2, 2, 5, 4, 1, static_cast<uint8_t>(c.style), 0x4F);
        screen::OpenWindow(5);
        EXPECT_ROWS(Lines(c.picture), ScreenRows(2, 2, 5, 4));
        // Style 9's blanks show as a border of the frame attribute's red.
        const AttrLegend legend = {{0x4F, 'F'}, {0x17, 'i'}, {0x07, '.'}};
        // The area read is one cell larger than the window on each side, so a frame drawn too wide
        // would break the ring of dots. Inside, background 1 with the console's foreground 7 gives
        // 0x17.
        EXPECT_ROWS((Rows{"......", ".FFFF.", ".FiiF.", ".FFFF.", "......"}), AttrRows(legend, 1, 1, 6, 5));
        EXPECT_EQ(ScreenRows(1, 1, 6, 1)[0], "......");
    }
}

TEST_F(ScreenWindowsTest, CloseAllWindowsGivesBackTheWholeScreen) {
    FillWithDots();
    screen::MoveCursor(30, 20);
    const Cells start = TakeCells();
    OpenMainScreen();
    OpenRowEntryWindow();
    OpenRowEntryWindow();
    // Three windows are open here, two of them from the same slot, and one call unwinds them all
    // down to the cursor set before the first.
    screen::CloseAllWindows();
    EXPECT_CELLS(start);
    EXPECT_EQ(screen::SaveStack, nullptr);
    ExpectCurrentWindow(0, 0, 81, 26);
    ExpectConsoleWindow(1, 1, 80, 25);
    EXPECT_EQ(screen::CursorColumn(), 30);
    EXPECT_EQ(screen::CursorRow(), 20);
    screen::ShutdownWindows();  // an empty stack: nothing to do
    EXPECT_CELLS(start);
}

TEST_F(ScreenWindowsTest, OpensOfUnusableSlotsAndClosesOfNothingDoNothing) {
    FillWithDots();
    screen::MoveCursor(4, 4);
    const Cells start = TakeCells();
    screen::DefineWindow(6, 10, 10, 30, 20, 1, 0, 0x1F);   // style 0
    screen::DefineWindow(7, 10, 10, 30, 20, 1, 10, 0x1F);  // style 10
    screen::DefineWindow(8, 10, 10, 11, 20, 1, 1, 0x1F);   // no interior
    screen::DefineWindow(9, 70, 10, 81, 20, 1, 1, 0x1F);   // off the screen
    // Slots 0 and 21 get a shape and style that would be valid elsewhere, so only the slot number
    // can be the reason they do not open.
    screen::DefineWindow(0, 1, 1, 80, 25, 1, 1, 0x1F);
    screen::DefineWindow(21, 1, 1, 80, 25, 1, 1, 0x1F);
    screen::CloseWindow();
    // Slot 5 is in the list because it was never defined.
    for (int slot : {0, 21, 255, 5, 6, 7, 8, 9}) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        screen::OpenWindow(static_cast<uint8_t>(slot));
        EXPECT_CELLS(start);
        EXPECT_EQ(screen::SaveStack, nullptr);
        ExpectCurrentWindow(0, 0, 81, 26);
        ExpectConsoleWindow(1, 1, 80, 25);
        EXPECT_EQ(screen::CursorColumn(), 4);
    }
}

TEST_F(ScreenWindowsTest, AnExhaustedHeapEndsTheProgramWithError203) {
    OpenMainScreen();
    // Memory runs out only after the main window is open, so the failure falls on the second push
    // and the stack can be checked for its single entry.
    ScreenWindowsTestHeapExhausted = true;
    int status = -1;
    try {
        OpenRowEntryWindow();
    } catch (const fake::ProgramEnded& end) {
        status = end.status;
    }
    // The flag is cleared before the checks, because the replaced function serves the whole
    // binary.
    ScreenWindowsTestHeapExhausted = false;
    EXPECT_EQ(status, 203);
    ASSERT_EQ(fake::ReportedLines.size(), 2u);
    // Finding the text at position 0 means the line starts with it; what follows "at" is not
    // compared.
    EXPECT_EQ(fake::ReportedLines[0].rfind("Runtime error 203 at ", 0), 0u) << fake::ReportedLines[0];
    EXPECT_EQ(fake::ReportedLines[1], "kbm: out of memory; close other programs and run kbm again");
    EXPECT_EQ(screen::SaveStack->link, nullptr);  // nothing was pushed
}

TEST_F(ScreenWindowsTest, DrawWindowWithAStyleOutsideOneToNineDrawsNothing) {
    FillWithDots();
    const Cells start = TakeCells();
    for (uint8_t style : {0, 10, 255}) {
        SCOPED_TRACE("style " + std::to_string(style));
        // `DrawWindow` takes a definition directly, without a slot or the stack. The corners given
        // are valid, so the style alone is what stops it, and the console's limits stay as they
        // were.
        screen::DrawWindow({10, 10, 30, 20, 1, style, 0x1F});
        EXPECT_CELLS(start);
        ExpectConsoleWindow(1, 1, 80, 25);
    }
}

}  // namespace
