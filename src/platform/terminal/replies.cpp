#include "platform/terminal/replies.h"

namespace platform::terminal {

using platform::ground::Answer;

// The probe's colour is the VGA brown; a terminal without direct colour drops it or reports a nearest index.
const char TerminalQueries[] = "\x1b[?u\x1b[48;2;170;85;0m\x1bP$qm\x1b\\\x1b[0m\x1b[c";

void NoteAnswer(Answer answer, TerminalReplies& replies) {
    switch (answer) {
        case Answer::KittyFlags: replies.kittyKeyboard = true; break;
        case Answer::DeviceAttributes: replies.attributes = true; break;
        case Answer::DirectColour: replies.directColour = true; break;
        default: break;
    }
}

}  // namespace platform::terminal
