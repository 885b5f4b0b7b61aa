/*
 * Defines the shell's shared variables; ResetState restores their start values along with the
 * command flags defined in services.cpp.
 */
#include "shell/shell_state.h"

#include "shell/services.h"

namespace shell {

screen::Text<1> CommandText;
int16_t HelpPage = 1;
int16_t HelpPageCount = 3;
bool HelpDone = false;

void ResetState() {
    CurrentCommand = 0;
    AbandonKeysOn = false;
    Abandoned = false;
    CommandText.Clear();
    HelpPage = 1;
    HelpPageCount = 3;
    HelpDone = false;
}

}  // namespace shell
