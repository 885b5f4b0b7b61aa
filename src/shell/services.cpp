/*
 * Gives the menu and the level commands their common input prompt, sound cues and key wait.
 * AskInField reads AbandonKeysOn to choose which keys end a field and reports an abandoned input
 * through Abandoned, which the command loop clears.
 */
#include "shell/services.h"

#include "screen/console.h"
#include "screen/field_editor.h"
#include "screen/screen_state.h"

namespace shell {

char CurrentCommand = 0;
bool AbandonKeysOn = false;
bool Abandoned = false;

namespace {
const screen::CharSet EscOnly = {27};
const screen::CharSet EscAndAbandon = {27, AbandonKey, AbandonTwin};
}  // namespace

void AskInField(screen::FieldValue value, const screen::CharSet& chars, uint8_t column, uint8_t row, uint8_t width,
                uint8_t textAttr, uint8_t cursorAttr) {
    // Set before every call: the commands between two prompts change both.
    screen::StoreKeys = EscOnly;
    screen::CustomFieldChars = chars;
    const int16_t result =
        screen::EditField(value, 'M', column, row, width, 0, textAttr, cursorAttr, AbandonKeysOn ? EscAndAbandon : EscOnly);
    // Abandoned is only ever set here, never cleared, so it outlasts later prompts of the same
    // command.
    if (AbandonKeysOn && (result == AbandonKey || result == AbandonTwin)) Abandoned = true;
}

void ErrorCue() {
    screen::Sound(400, 100);
    screen::Sound(750, 50);
    screen::Sound(500, 150);
}

void SuccessCue() {
    screen::Sound(1400, 20);
    screen::Sound(1750, 50);
    screen::Sound(2200, 20);
}

void WaitKeyAndFlush() {
    // An extended key takes two reads, 0 and then its code; without the second read the code would
    // pass for a key of its own.
    if (screen::ReadKey() == 0) screen::ReadKey();
    while (screen::KeyWaiting())
        if (screen::ReadKey() == 0) screen::ReadKey();
}

}  // namespace shell
