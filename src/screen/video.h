// The text screen as a buffer of 80 x 25 cells, written directly; the display adapter and cursor shape.
#pragma once
#include <cstdint>
#include <string_view>

namespace screen {

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;
constexpr int ScreenBytes = ScreenColumns * ScreenRows * 2;

// The cell buffer, the current window and the adapter are in screen_state.h.

// Byte offset of the cell at (column, row), both counted from 1; column 81 is column 1 of the next row.
constexpr int CellOffset(int column, int row) { return (row - 1) * ScreenColumns * 2 + (column - 1) * 2; }

// Frame corners, interior background, frame style and frame attribute of a window.
struct WindowSpec {
    uint8_t x1, y1, x2, y2;
    uint8_t background;
    uint8_t style;
    uint8_t frameAttr;
};

// A frame just outside the screen, whose interior is the whole screen.
constexpr WindowSpec PseudoWindow = {0, 0, 81, 26, 0, 0, 0};

void InitScreenLibrary();
void ResetFieldLimits();

// A write to a cell outside the buffer changes nothing.
void PutCell(int16_t offset, uint8_t character, uint8_t attribute);
void PutRun(int16_t row, int16_t column, int16_t count, uint8_t character, bool horizontal, uint8_t attribute);
void WriteAt(std::string_view text, int16_t column, int16_t row, uint8_t attribute);
void WriteInWindow(std::string_view text, uint8_t x, uint8_t y, uint8_t attribute);
void SetCursorShape(uint8_t startLine, uint8_t endLine);
void SwitchDisplay(bool on);

// Start values of the screen library's state, for start-up and test fixtures.
void ResetVideoState();

}  // namespace screen
