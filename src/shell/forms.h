// All fixed text of the screens is data: the form table and its drawing.
#pragma once
#include <cstddef>
#include <cstdint>

namespace shell {

struct FormRecord {
    char kind;         // 'T' text, 'F' field background, 'H' as 'T'; anything else draws nothing
    uint8_t x, y;      // inside the current window, (1, 1) the first cell inside the frame
    uint8_t attr;
    uint8_t length;    // a field's width; for texts only informative
    const char* text;  // code page 437 bytes
};

constexpr std::size_t FormRecordCount = 162;
extern const FormRecord FormTable[FormRecordCount];

// One record into the current window; a kind other than 'T', 'F' and 'H' draws nothing.
void DrawRecord(const FormRecord& record);
void DrawForm(int first, int last);
void DrawMainForm();
void DrawHelpPage(int page);

}  // namespace shell
