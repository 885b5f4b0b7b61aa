// What the level commands ask of the shell: how an input is asked, the two cues, the wait for a key,
// and which command is running.
#pragma once
#include <cstdint>

#include "screen/field_editor.h"

namespace shell {

extern char CurrentCommand;  // 'C', 'M', 'S', 'H', 'F', or 0 when nothing was chosen
// While Create, Modify or Swap runs, F10 and Ctrl+\ (keys the PC refused) end any of its fields and
// abandon the command: Abandoned is set, its prompts give way at once and it returns having written
// nothing, and the command loop sounds ErrorCue and asks for the next command.
extern bool AbandonKeysOn;
extern bool Abandoned;
constexpr uint8_t AbandonKey = 68;     // F10's extended code
constexpr uint8_t AbandonTwin = 28;    // Ctrl+\, for terminals that take F10 for their menu

// How every input of the program is asked: a kind "M" field accepting `chars`, in which Esc ends the
// input and keeps it just as Enter does, so the result is not needed; with AbandonKeysOn, F10 and
// Ctrl+\ end it too, the field showing its starting text again, and set Abandoned.
void AskInField(screen::FieldValue value, const screen::CharSet& chars, uint8_t column, uint8_t row, uint8_t width,
                uint8_t textAttr, uint8_t cursorAttr);

void ErrorCue();
void SuccessCue();
// Reads one key (waiting for it), then every key still waiting; all are thrown away.
void WaitKeyAndFlush();

}  // namespace shell
