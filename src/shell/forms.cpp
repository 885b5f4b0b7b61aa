#include "shell/forms.h"

#include <iterator>
#include <string_view>

#include "screen/video.h"

namespace shell {

namespace {

constexpr std::string_view Blanks =
    "                                                                                ";
static_assert(Blanks.size() == 80, "a field is at most 80 cells wide");

}  // namespace

// Straight into the screen buffer: the cursor and the console's colours stay as they are.
void DrawRecord(const FormRecord& r) {
    switch (r.kind) {
        case 'T':
        case 'H':
            // The whole text, whatever the length field says (the main title's says 29 for 33).
            screen::WriteInWindow(r.text != nullptr ? r.text : "", r.x, r.y, r.attr);
            break;
        case 'F':
            screen::WriteInWindow(Blanks.substr(0, r.length), r.x, r.y, r.attr);
            break;
        default:
            break;
    }
}

void DrawForm(int first, int last) {
    if (first < 0) first = 0;
    if (last > static_cast<int>(FormRecordCount) - 1) last = static_cast<int>(FormRecordCount) - 1;
    for (int i = first; i <= last; ++i) DrawRecord(FormTable[i]);
}

void DrawMainForm() { DrawForm(MainForm.first, MainForm.last); }

void DrawHelpPage(int page) {
    if (page < 1 || page > static_cast<int>(std::size(HelpPageForms))) return;
    const FormRange& r = HelpPageForms[page - 1];
    DrawForm(r.first, r.last);
}

}  // namespace shell
