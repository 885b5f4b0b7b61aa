// What a terminal answers to the questions asked at start: kitty's keyboard flags (CSI ? u),
// whether a direct colour set as a background is reported back as such (DECRQSS of the attributes,
// which are reset at once), and the primary device attributes, which every terminal answers and so
// end the wait.
#pragma once
#include <cstddef>
#include <string>

namespace platform::terminal {

// The questions, in one write: the device attributes last.
extern const char TerminalQueries[];

struct TerminalReplies {
    bool kittyKeyboard = false;  // answered CSI ? flags u
    bool directColour = false;   // the probe's colour came back as 24-bit colour
    bool attributes = false;     // the device attributes came: nothing more will
};

// Takes the replies out of what the terminal sent; everything else (keys typed meanwhile) is
// appended to `other`. Returns the bytes used; an unfinished reply at the end is left for more.
std::size_t TakeReplies(const char* bytes, std::size_t n, TerminalReplies& replies, std::string& other);

}  // namespace platform::terminal
