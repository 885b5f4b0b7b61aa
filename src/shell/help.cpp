/*
 * Runs the help screen as a loop over three pages. ShowHelp draws the page that HelpPage names,
 * then HelpPager adds the footer, waits for a key and changes HelpPage, so the next pass draws the
 * new page. HelpDone, set on Esc, ends the loop. Both functions work through the shared state in
 * shell_state.h, and ShowHelp sets it before the first pass.
 */
#include "shell/help.h"

#include "screen/console.h"
#include "screen/windows.h"
#include "shell/forms.h"

namespace shell {


namespace {

constexpr char Footer[] = "\x19 = NEXT : \x18 = PREV : Esc = EXIT";
static_assert(sizeof Footer - 1 == 32, "the footer is 32 characters");

void WriteHeader() {
    screen::SetTextColour(14);
    screen::SetBackground(1);
    screen::WriteTextAt(2, 1, " Page ");
    screen::WriteNumber(HelpPage);
    screen::WriteText(" of ");
    screen::WriteNumber(HelpPageCount);
    screen::WriteText(". ");
    screen::SetBackground(0);
}

}  // namespace

void HelpPager() {
    screen::SetTextColour(12);
    screen::WriteTextAt(22, 23, Footer);
    // On the first pass no earlier turn has written the header, so page 1 gets it here; after a
    // turn it comes from the end of this function. Wrapping round to page 1 writes the same header
    // twice, with no visible effect.
    if (HelpPage == 1) WriteHeader();
    for (bool turned = false; !turned;) {
        const uint8_t key = screen::ReadKey();
        if (key == 27) {
            HelpDone = true;
            turned = true;
        } else if (key == 0) {
            // A first read of 0 announces an extended key, and the second read gives its code: 72
            // is Up, 80 is Down. Other keys leave the loop waiting.
            const uint8_t code = screen::ReadKey();
            if (code == 72) {
                --HelpPage;
                turned = true;
            } else if (code == 80) {
                ++HelpPage;
                turned = true;
            }
        }
    }
    // Pages wrap round with a bell: Up on page 1 gives 0 and becomes 3, Down on page 3 gives 4 and
    // becomes 1.
    if (HelpPage < 1) {
        HelpPage = HelpPageCount;
        screen::WriteChar(7);
    } else if (HelpPage > HelpPageCount) {
        HelpPage = 1;
        screen::WriteChar(7);
    }
    screen::SetBackground(0);
    // The old page must go before the next header is written, because ShowHelp draws the new page
    // over whatever the window holds.
    screen::ClearWindow();
    if (HelpDone) return;
    WriteHeader();
}

void ShowHelp() {
    screen::DefineWindow(HelpWindow);
    screen::OpenWindow(HelpWindow.n);
    HelpDone = false;
    HelpPageCount = 3;
    HelpPage = 1;
    do {
        if (HelpPage >= 1 && HelpPage <= 3) DrawHelpPage(HelpPage);
        HelpPager();
    } while (!HelpDone);
    screen::SetBackground(0);
    screen::ClearWindow();
    screen::CloseWindow();
}

}  // namespace shell
