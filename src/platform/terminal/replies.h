// What kbm asks a terminal at start, and what its answers have told so far: kitty's keyboard flags
// (CSI ? u), whether a direct colour set as a background is reported back as such (DECRQSS of the
// attributes, which are reset at once), and the primary device attributes, which every terminal
// answers, last. Nothing waits for them: each answer is taken up whenever it comes.
#pragma once

#include "platform/ground/terminal_answers.h"

namespace platform::terminal {

// The questions, in one write: the device attributes last.
extern const char TerminalQueries[];

struct TerminalReplies {
    bool kittyKeyboard = false;  // answered CSI ? flags u
    bool directColour = false;   // the probe's colour came back as 24-bit colour
    bool attributes = false;     // the device attributes came: nothing more will
};

// Notes what one answer tells.
void NoteAnswer(ground::Answer answer, TerminalReplies& replies);

}  // namespace platform::terminal
