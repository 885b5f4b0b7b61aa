#include "platform/terminal/replies.h"

#include <cstring>

#include "platform/ground/terminal_answers.h"

namespace platform::terminal {

using namespace platform::ground;

// The probe's colour is the VGA brown; a terminal without direct colour drops it or reports a nearest index.
const char TerminalQueries[] = "\x1b[?u\x1b[48;2;170;85;0m\x1bP$qm\x1b\\\x1b[0m\x1b[c";

namespace {
constexpr std::size_t LongestReply = 256;
}  // namespace

std::size_t TakeReplies(const char* bytes, std::size_t n, TerminalReplies& replies, std::string& other) {
    std::size_t at = 0;
    InputEvent events[LongestReply];
    while (at < n) {
        if (bytes[at] != '\x1b') {
            other += bytes[at++];
            continue;
        }
        if (at + 1 >= n) return at;  // may be the start of a reply
        // Answers are plain ASCII; any other byte is no part of one.
        std::size_t count = 0;
        for (; count < LongestReply && at + count < n; ++count) {
            const unsigned char b = static_cast<unsigned char>(bytes[at + count]);
            events[count] = InputEvent{};
            events[count].ch = b < 0x80 ? b : 0xFFFD;
        }
        std::size_t used = 0;
        switch (DecodeAnswer(events, count, false, used)) {
            case Answer::Partial: return at;
            case Answer::None: other += bytes[at++]; continue;  // a key's own sequence
            case Answer::KittyFlags: replies.kittyKeyboard = true; break;
            case Answer::DeviceAttributes: replies.attributes = true; break;
            case Answer::DirectColour: replies.directColour = true; break;
            default: break;
        }
        at += used;
    }
    return at;
}

}  // namespace platform::terminal
