// Start-up, the main screen and its command loop, and the services the level commands share.
#pragma once
#include "screen/field_editor.h"
#include "screen/text.h"

namespace shell {

extern char CurrentCommand;            // 'C', 'M', 'S', 'H', 'F', or 0 when nothing was chosen
extern screen::Text<1> CommandText;    // the command field's content

extern const char MenuLetters[11];     // "cCmMsSfFhH", positions 1 to 10
extern const char MenuCommands[11];    // index 0 NUL, then "CCMMSSFFHH"
extern const screen::CharSet CommandChars;

// The whole program from the console's start-up to the cleared screen; returns the exit status.
int RunProgram();
void RunMainScreen();
void CommandLoop();
void ResetMainAreas();

// How every input of the program is asked: a kind "M" field accepting `chars`, in which Esc ends the
// input and keeps it just as Enter does, so the result is not needed.
void AskInField(screen::FieldValue value, const screen::CharSet& chars, uint8_t column, uint8_t row, uint8_t width,
                uint8_t textAttr, uint8_t cursorAttr);

void ErrorCue();
void SuccessCue();
// Reads one key (waiting for it), then every key still waiting; all are thrown away.
void WaitKeyAndFlush();

// Start values of the shell's state, for start-up and test fixtures.
void ResetState();

}  // namespace shell
