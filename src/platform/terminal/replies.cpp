#include "platform/terminal/replies.h"

#include <cstdlib>
#include <cstring>

namespace platform::terminal {

// "colors" and "RGB" in hexadecimal, as XTGETTCAP takes names.
const char TerminalQueries[] = "\x1b[?u\x1bP+q636f6c6f7273;524742\x1b\\\x1b[c";

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string FromHex(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::string();
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

// DCS 1 + r name=value;name=value ST (hexadecimal); DCS 0 + r: a name the terminal does not know.
void TakeCapabilities(const std::string& body, TerminalReplies& replies) {
    if (body.compare(0, 3, "1+r") != 0) return;
    std::size_t at = 3;
    while (at <= body.size()) {
        std::size_t end = body.find(';', at);
        if (end == std::string::npos) end = body.size();
        const std::string item = body.substr(at, end - at);
        const std::size_t eq = item.find('=');
        const std::string name = FromHex(item.substr(0, eq));
        const std::string value = eq == std::string::npos ? std::string() : FromHex(item.substr(eq + 1));
        if (name == "colors" && !value.empty()) {
            char* stop = nullptr;
            const long n = std::strtol(value.c_str(), &stop, 10);
            if (stop != value.c_str() && *stop == '\0' && n > 0) replies.colours = n > 1 << 24 ? 1 << 24 : static_cast<int>(n);
        }
        if (name == "RGB" && !value.empty()) replies.directColour = true;
        at = end + 1;
    }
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
            TakeCapabilities(std::string(bytes + at + 2, st), replies);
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
