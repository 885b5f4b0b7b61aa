#include "platform/terminal/replies.h"

#include <cstring>

namespace platform::terminal {

// The probe's colour is the VGA brown; a terminal without direct colour drops it or reports a nearest index.
const char TerminalQueries[] = "\x1b[?u\x1b[48;2;170;85;0m\x1bP$qm\x1b\\\x1b[0m\x1b[c";

namespace {

// DCS 1 $ r <attributes> m ST: the probe's background as 48;2;[colour space;]170;85;0, colons or semicolons.
void TakeAttributes(std::string body, TerminalReplies& replies) {
    if (body.compare(0, 3, "1$r") != 0 || body.empty() || body.back() != 'm') return;
    for (char& c : body)
        if (c == ':') c = ';';
    const std::size_t rgb = body.find("48;2;");
    if (rgb == std::string::npos) return;
    const std::size_t value = body.find("170;85;0", rgb);
    if (value == std::string::npos || value - rgb > 8) return;
    const char after = value + 8 < body.size() ? body[value + 8] : 'm';
    if (after == ';' || after == 'm') replies.directColour = true;
}

}  // namespace

std::size_t TakeReplies(const char* bytes, std::size_t n, TerminalReplies& replies, std::string& other) {
    std::size_t at = 0;
    while (at < n) {
        if (bytes[at] != '\x1b') {
            other += bytes[at++];
            continue;
        }
        if (at + 1 >= n) return at;  // may be the start of a reply
        const char kind = bytes[at + 1];
        if (kind == 'P') {
            // DCS ... ST
            const char* st = nullptr;
            for (std::size_t i = at + 2; i + 1 < n; ++i)
                if (bytes[i] == '\x1b' && bytes[i + 1] == '\\') {
                    st = bytes + i;
                    break;
                }
            if (st == nullptr) return at;
            TakeAttributes(std::string(bytes + at + 2, st), replies);
            at = static_cast<std::size_t>(st - bytes) + 2;
            continue;
        }
        if (kind == '[' && at + 2 < n && bytes[at + 2] == '?') {
            // CSI ? params final: kitty's flags (u) or the device attributes (c)
            std::size_t i = at + 3;
            while (i < n && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) ++i;
            if (i == n) return at;
            if (bytes[i] == 'u') replies.kittyKeyboard = true;
            else if (bytes[i] == 'c') replies.attributes = true;
            else {
                other.append(bytes + at, i + 1 - at);  // not an answer to us: a key's own sequence
            }
            at = i + 1;
            continue;
        }
        if (kind == '[' && at + 2 >= n) return at;
        other += bytes[at++];
    }
    return at;
}

}  // namespace platform::terminal
