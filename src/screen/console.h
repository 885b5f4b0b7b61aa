// The console: a text window on the cell buffer with an attribute and a cursor, keys and tones.
#pragma once
#include <cstdint>
#include <string_view>

namespace screen {

// The console's output area in screen coordinates, its attribute and its cursor (window-relative).
struct ConsoleState {
    int x1, y1, x2, y2;
    uint8_t attribute;
    int column, row;
};

// Set-up once at start: the whole screen as window, the attribute of the cell under the cursor.
void InitConsole();

void SetWindow(int x1, int y1, int x2, int y2);
void ClearWindow();
void SetTextColour(uint8_t colour);
void SetBackground(uint8_t colour);
void MoveCursor(int column, int row);
int CursorColumn();
int CursorRow();
void WriteText(std::string_view text);
// Move cursor, then write text: how the program puts a text at a place of the window.
void WriteTextAt(int column, int row, std::string_view text);
void WriteChar(uint8_t character);
void WriteNumber(long value);

bool KeyWaiting();
uint8_t ReadKey();

void ToneOn(int hertz);
void Wait(int milliseconds);
void ToneOff();
// Tone on, wait, tone off: how every sound of the program is made.
void Sound(int hertz, int milliseconds);

}  // namespace screen
