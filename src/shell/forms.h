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

// Which records each screen draws: first to last, in table order.
struct FormRange {
    int first, last;
};
constexpr FormRange HelpPageForms[] = {
    {0, 23},   // Help page 1
    {24, 42},  // Help page 2
    {43, 61},  // Help page 3
};
constexpr FormRange MainForm = {62, 161};

// The ranges follow one another and cover the whole table.
constexpr bool RangesCoverTheTable() {
    int next = 0;
    for (const FormRange& r : HelpPageForms) {
        if (r.first != next || r.last < r.first) return false;
        next = r.last + 1;
    }
    return MainForm.first == next && MainForm.last == static_cast<int>(FormRecordCount) - 1;
}
static_assert(RangesCoverTheTable(), "the help pages and the main form cover the form table, in order");

// One record into the current window; a kind other than 'T', 'F' and 'H' draws nothing.
void DrawRecord(const FormRecord& record);
void DrawForm(int first, int last);
void DrawMainForm();
void DrawHelpPage(int page);

}  // namespace shell
