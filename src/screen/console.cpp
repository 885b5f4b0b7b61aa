/*
 * Text goes out through a window on ScreenBuffer, where a cell is a character byte followed by an
 * attribute byte. The state all calls share is Console: window edges in screen coordinates, the
 * cursor counted from 1 inside the window, and the attribute given to new cells. WriteText and
 * WriteNumber end in WriteChar, which stores a cell, advances the cursor and scrolls when it must.
 * Keys and tones pass straight to the platform.
 */
#include "screen/console.h"

#include <cstdio>

#include "platform/platform.h"
#include "screen/screen_state.h"
#include "screen/video.h"

namespace screen {

ConsoleState Console = {1, 1, ScreenColumns, ScreenRows, 0x07, 1, 1};

namespace {

uint8_t* CellAt(int x, int y) { return &ScreenBuffer[CellOffset(x, y)]; }

void ScrollUp() {
    // Rows are copied from the top down, so each is read before it is overwritten. In a one-row
    // window this loop does nothing and the row is just blanked.
    for (int y = Console.y1; y < Console.y2; ++y)
        for (int x = Console.x1; x <= Console.x2; ++x) {
            uint8_t* to = CellAt(x, y);
            const uint8_t* from = CellAt(x, y + 1);
            to[0] = from[0];
            to[1] = from[1];
        }
    for (int x = Console.x1; x <= Console.x2; ++x) {
        uint8_t* cell = CellAt(x, Console.y2);
        cell[0] = ' ';
        cell[1] = Console.attribute;
    }
}

void NextRow() {
    // With y1 = 5 and y2 = 7, rows 1 and 2 step down; on row 3, 5 + 3 - 1 is not below 7, so the
    // text scrolls and the cursor stays on row 3.
    if (Console.y1 + Console.row - 1 < Console.y2)
        ++Console.row;
    else
        ScrollUp();
}

}  // namespace

void InitConsole() {
    Console.x1 = 1;
    Console.y1 = 1;
    Console.x2 = ScreenColumns;
    Console.y2 = ScreenRows;
    Console.column = 1;
    Console.row = 1;
    // Bit 7 is dropped, so a cell of 0x87 starts the console with 0x07.
    Console.attribute = CellAt(1, 1)[1] & 0x7F;
}

void SetWindow(int x1, int y1, int x2, int y2) {
    // A rectangle that is reversed or off the screen changes nothing: the old window and cursor
    // stay.
    if (x1 < 1 || x1 > x2 || x2 > ScreenColumns || y1 < 1 || y1 > y2 || y2 > ScreenRows) return;
    Console.x1 = x1;
    Console.y1 = y1;
    Console.x2 = x2;
    Console.y2 = y2;
    Console.column = 1;
    Console.row = 1;
}

void ClearWindow() {
    for (int y = Console.y1; y <= Console.y2; ++y)
        for (int x = Console.x1; x <= Console.x2; ++x) {
            uint8_t* cell = CellAt(x, y);
            cell[0] = ' ';
            cell[1] = Console.attribute;
        }
    Console.column = 1;
    Console.row = 1;
}

void SetTextColour(uint8_t colour) {
    // Any high bit of the colour turns into bit 7 alone: on attribute 0x17, colour 0x1E becomes
    // 0x8E and gives 0x9E, with the background kept.
    if (colour & 0xF0) colour = static_cast<uint8_t>((colour & 0x0F) | 0x80);
    Console.attribute = static_cast<uint8_t>((Console.attribute & 0x70) | colour);
}

void SetBackground(uint8_t colour) {
    Console.attribute = static_cast<uint8_t>((Console.attribute & 0x8F) | ((colour & 7) << 4));
}

void MoveCursor(int column, int row) {
    // A position outside the window is ignored, so WriteTextAt then writes from where the cursor
    // already stood.
    if (column < 1 || row < 1 || column > Console.x2 - Console.x1 + 1 || row > Console.y2 - Console.y1 + 1) return;
    Console.column = column;
    Console.row = row;
}

int CursorColumn() { return Console.column; }
int CursorRow() { return Console.row; }

void WriteChar(uint8_t character) {
    switch (character) {
        case 7:
            Sound(800, 50);  // the PC's beep
            return;
        case 8:
            if (Console.column > 1) --Console.column;
            return;
        case 10:
            NextRow();
            return;
        case 13:
            Console.column = 1;
            return;
        default:
            break;
    }
    uint8_t* cell = CellAt(Console.x1 + Console.column - 1, Console.y1 + Console.row - 1);
    cell[0] = character;
    cell[1] = Console.attribute;
    // The wrap comes right after the last column is filled, so a character in the window's bottom
    // right cell scrolls it at once.
    if (Console.x1 + Console.column - 1 < Console.x2) {
        ++Console.column;
    } else {
        Console.column = 1;
        NextRow();
    }
}

void WriteText(std::string_view text) {
    for (char c : text) WriteChar(static_cast<uint8_t>(c));
}

void WriteTextAt(int column, int row, std::string_view text) {
    MoveCursor(column, row);
    WriteText(text);
}

void WriteNumber(long value) {
    // The longest 64-bit value takes 20 characters with its sign, plus the terminating zero.
    char digits[24];
    std::snprintf(digits, sizeof digits, "%ld", value);
    WriteText(digits);
}

bool KeyWaiting() { return platform::KeyWaiting(0); }
uint8_t ReadKey() { return platform::ReadKey(); }

void ToneOn(int hertz) { platform::ToneOn(hertz); }
void Wait(int milliseconds) { platform::Delay(milliseconds); }
void ToneOff() { platform::ToneOff(); }

void Sound(int hertz, int milliseconds) {
    ToneOn(hertz);
    Wait(milliseconds);
    ToneOff();
}

}  // namespace screen
