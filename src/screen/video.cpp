/*
 * Keeps the screen as an array of character and attribute pairs and writes text, single cells and
 * runs into it. The writing functions end in StoreCell, which drops cells outside the buffer.
 * InitScreenLibrary hands the buffer to the platform and leaves its contents alone;
 * ResetVideoState is what blanks them.
 */
#include "screen/screen_state.h"
#include "screen/video.h"

#include "platform/platform.h"
#include "screen/field_editor.h"

namespace screen {

uint8_t ScreenBuffer[ScreenBytes];
WindowSpec CurrentWindow = PseudoWindow;
char AdapterKind = 'C';
int16_t BlankDelay = 300;

void ResetVideoState() {
    for (int i = 0; i < ScreenBytes; i += 2) {
        ScreenBuffer[i] = ' ';
        ScreenBuffer[i + 1] = 0x07;  // the cleared screen a PC starts with
    }
    CurrentWindow = PseudoWindow;
    AdapterKind = 'C';
    BlankDelay = 300;
}

void ResetFieldLimits() {
    ByteFieldMin = 0;
    ByteFieldMax = 255;
    IntFieldMin = -32767;
    IntFieldMax = 32767;
    RealFieldMin = 1.0E-38;
    RealFieldMax = 1.0E37;
}

void InitScreenLibrary() {
    CustomFieldChars = CharSet();
    StoreKeys = CharSet();
    ResetFieldLimits();
    // An answer other than 'M' counts as colour.
    AdapterKind = platform::AdapterKind() == 'M' ? 'M' : 'C';
    platform::AttachScreen(ScreenBuffer);
}

namespace {

// Takes the offset before any cut to 16 bits, so that a cell far off the screen cannot wrap onto it.
void StoreCell(int offset, uint8_t character, uint8_t attribute) {
    // The last cell starts at ScreenBytes - 2 = 3998, which leaves room for its attribute byte.
    if (offset < 0 || offset > ScreenBytes - 2) return;
    ScreenBuffer[offset] = character;
    ScreenBuffer[offset + 1] = attribute;
}

}  // namespace

void PutCell(int16_t offset, uint8_t character, uint8_t attribute) { StoreCell(offset, character, attribute); }

void PutRun(int16_t row, int16_t column, int16_t count, uint8_t character, bool horizontal, uint8_t attribute) {
    if (count < 1) return;
    // Two bytes lead to the next cell, 160 to the same column one row down.
    const int step = horizontal ? 2 : ScreenColumns * 2;
    int offset = CellOffset(column, row);
    for (int i = 0; i < count; ++i, offset += step) StoreCell(offset, character, attribute);
}

void WriteAt(std::string_view text, int16_t column, int16_t row, uint8_t attribute) {
    if (text.size() > 80) text = text.substr(0, 80);
    const int base = CellOffset(column, row);
    // Offsets simply run on: five characters from column 79 fill 79 and 80, then columns 1 to 3 of
    // the next row.
    for (std::size_t i = 0; i < text.size(); ++i)
        StoreCell(base + static_cast<int>(i) * 2, static_cast<uint8_t>(text[i]), attribute);
}

void WriteInWindow(std::string_view text, uint8_t x, uint8_t y, uint8_t attribute) {
    // x1 is the frame's column, so x = 1 is the first cell inside it: x1 = 10 gives 11. With
    // PseudoWindow's 0 the position is the screen's own.
    uint8_t column = static_cast<uint8_t>(x + CurrentWindow.x1);
    uint8_t row = static_cast<uint8_t>(y + CurrentWindow.y1);
    WriteAt(text, column, row, attribute);
}

void SetCursorShape(uint8_t startLine, uint8_t endLine) { platform::SetCursorShape(startLine, endLine); }

// The PC cleared and set the video-enable bit of the mode-control register; the contents stay.
void SwitchDisplay(bool on) { platform::SetDisplay(on); }

}  // namespace screen
