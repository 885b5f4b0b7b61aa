// What the level commands ask of the shell: how an input is asked, the two cues, the wait for a key,
// and which command is running.
#pragma once
#include <cstdint>

#include "screen/field_editor.h"

namespace shell {

extern char CurrentCommand;  // 'C', 'M', 'S', 'H', 'F', or 0 when nothing was chosen

// How every input of the program is asked: a kind "M" field accepting `chars`, in which Esc ends the
// input and keeps it just as Enter does, so the result is not needed.
void AskInField(screen::FieldValue value, const screen::CharSet& chars, uint8_t column, uint8_t row, uint8_t width,
                uint8_t textAttr, uint8_t cursorAttr);

void ErrorCue();
void SuccessCue();
// Reads one key (waiting for it), then every key still waiting; all are thrown away.
void WaitKeyAndFlush();

}  // namespace shell
