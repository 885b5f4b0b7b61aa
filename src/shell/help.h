// The Help command: three pages in a full-screen window, turned with Up and Down.
#pragma once
#include <cstdint>

#include "screen/windows.h"
#include "shell/shell_state.h"

namespace shell {

// The help pages' window: the whole screen, black, frame style 3.
constexpr screen::WindowDefinition HelpWindow{2, 1, 1, 80, 25, 0, 3, 0x0C};

void ShowHelp();
void HelpPager();

}  // namespace shell
