// The shell's program-wide state and its reset. The running command, which the level commands read
// too, is declared with the services they use (services.h) and reset here with the rest.
#pragma once
#include <cstdint>

#include "screen/text.h"

namespace shell {

// The main screen
extern screen::Text<1> CommandText;  // the command field's content

// Help
extern int16_t HelpPage;             // the page shown, 1 to HelpPageCount
extern int16_t HelpPageCount;        // 3
extern bool HelpDone;                // Esc was pressed: the pages close

// Start values of all of the above and of CurrentCommand, for start-up and test fixtures.
void ResetState();

}  // namespace shell
