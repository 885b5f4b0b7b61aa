// A terminal's answers to the questions kbm asks it, known wherever they arrive: nothing waits for
// them, so they come among the keys, and must never be taken as typing.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/ground/key_decoder.h"

namespace platform::ground {

enum class Answer : uint8_t {
    None,              // the events do not begin with an answer
    Partial,           // they end inside what may still become one (never when final)
    DeviceAttributes,  // CSI ? ... c: every terminal gives it, and last
    KittyFlags,        // CSI ? flags u: kitty's keyboard protocol is there
    DirectColour,      // DCS 1 $ r ... ST giving back the probe's direct colour
    Setting,           // any other DECRQSS report, or its refusal
    Version,           // DCS > | name ST (XTVERSION)
    ColourReport,      // OSC n ; ... BEL or ST
    Report,            // the other reports: cursor position, window size, modes, DA2, DA3, termcap
};

// The answer at the front of events, and in `used` the events it takes (0 for None and Partial).
// Only characters are looked at.
Answer DecodeAnswer(const InputEvent* events, std::size_t count, bool final, std::size_t& used);

// What is at the front of the terminal's input: an answer (answer other than None; key untouched),
// else a key as DecodeKey gives it. Returns the events used; 0 while more may still complete it
// (never when `final` is set). While answers are due, an Esc at the end of a read may begin one cut
// there: it waits for more like any unfinished sequence, instead of being the Esc key at once. An
// Esc just before an answer is the Esc key, never Alt with the answer.
std::size_t DecodeInput(const InputEvent* events, std::size_t count, bool final, bool answersDue, KeyFamily family,
                        uint8_t heldMods, Answer& answer, PcKey& key);

}  // namespace platform::ground
