// Start-up, the main screen and its command loop (the services the level commands use: services.h).
#pragma once
#include "screen/field_editor.h"
#include "screen/text.h"
#include "screen/windows.h"
#include "shell/services.h"
#include "shell/shell_state.h"

namespace shell {

// The main screen's window: the whole screen, blue, frame style 3.
constexpr screen::WindowDefinition MainWindow{1, 1, 1, 80, 25, 1, 3, 0x1F};

extern const char MenuLetters[11];     // "cCmMsSfFhH", positions 1 to 10
extern const char MenuCommands[11];    // index 0 NUL, then "CCMMSSFFHH"
extern const screen::CharSet CommandChars;

// The whole program from the console's start-up to the cleared screen; returns the exit status.
int RunProgram();
void RunMainScreen();
void CommandLoop();
void ResetMainAreas();

// The shell's state and its reset: shell_state.h.

}  // namespace shell
