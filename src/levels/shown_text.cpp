// Escaping of what a message repeats: C-style for the terminal, \u00XX for JSON, cut at 80.
#include "levels/shown_text.h"

#include <cstdio>

namespace levels {

namespace {

// The length of the UTF-8 sequence that starts at `at` and the code point it holds; 0 when the
// bytes there are no UTF-8.
std::size_t Utf8At(std::string_view text, std::size_t at, unsigned& code) {
    const unsigned char first = static_cast<unsigned char>(text[at]);
    std::size_t length = first >= 0xF0 && first <= 0xF4 ? 4 : first >= 0xE0 ? 3 : first >= 0xC2 && first < 0xE0 ? 2 : 0;
    if (length == 0 || at + length > text.size()) return 0;
    code = first & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return 0;
        code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and what lies past Unicode are no text.
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

std::string Hex(const char* form, unsigned value) {
    char text[12];
    std::snprintf(text, sizeof text, form, value);
    return text;
}

// The escaped text as pieces that are never split when it is cut.
template <typename Piece>
void Escape(std::string_view text, Piece piece) {
    for (std::size_t at = 0; at < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c < 0x80) {
            switch (c) {
                case 0: piece("\\0"); break;
                case '\b': piece("\\b"); break;
                case '\t': piece("\\t"); break;
                case '\n': piece("\\n"); break;
                case '\r': piece("\\r"); break;
                case 0x1B: piece("\\e"); break;
                case '\\': piece("\\\\"); break;
                default: piece(c < 0x20 || c == 0x7F ? Hex("\\x%02X", c) : std::string(1, static_cast<char>(c)));
            }
            ++at;
            continue;
        }
        unsigned code = 0;
        const std::size_t length = Utf8At(text, at, code);
        if (length == 0) {
            piece(Hex("\\x%02X", c));
            ++at;
        } else {
            piece(code < 0xA0 ? Hex("\\u%04X", code) : std::string(text.substr(at, length)));
            at += length;
        }
    }
}

}  // namespace

std::string EscapedText(std::string_view text) {
    std::string out;
    Escape(text, [&](const std::string& piece) { out += piece; });
    return out;
}

std::string ShownText(std::string_view text) {
    constexpr std::size_t Most = 80;
    std::string out;
    std::size_t shown = 0, whole = 0;  // characters
    Escape(text, [&](const std::string& piece) {
        // A piece is one character on the screen, or an escape of several.
        const std::size_t width = piece.size() > 1 && piece[0] == '\\' ? piece.size() : 1;
        whole += width;
        if (shown + width <= Most) {
            out += piece;
            shown += width;
        } else {
            shown = Most + 1;
        }
    });
    if (whole <= Most) return out;
    return out + "... (" + std::to_string(whole) + " characters)";
}

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        unsigned code = 0;
        const std::size_t length = c < 0x80 ? 1 : Utf8At(text, at, code);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (length == 1 && (c < 0x20 || c == 0x7F)) {
            out += Hex("\\u%04X", c);
        } else if (length == 0) {
            out += Hex("\\u%04X", c);  // a byte that is no UTF-8, kept as the character of its value
        } else if (length > 1 && code < 0xA0) {
            out += Hex("\\u%04X", code);
        } else {
            out += std::string(text.substr(at, length));
        }
        at += length == 0 ? 1 : length;
    }
    return out + "\"";
}

}  // namespace levels
