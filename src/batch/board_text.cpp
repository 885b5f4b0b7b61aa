// A board row as text or in the terminal's colours, for show and diff; and when to colour.
#include "batch/board_text.h"

#include <cstdlib>

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace batch {

using platform::ground::ColourDepth;

namespace {

std::string Foreground(uint8_t colour, ColourDepth depth) {
    const platform::ground::TerminalColour c = platform::ground::ForegroundOf(colour, depth);
    char code[24];
    if (depth == ColourDepth::Full256)
        std::snprintf(code, sizeof code, "\x1b[38;5;%dm", c.index);
    else if (c.index >= 8)
        std::snprintf(code, sizeof code, "\x1b[%dm", 90 + c.index - 8);
    else
        std::snprintf(code, sizeof code, "\x1b[%s%dm", c.bold ? "1;" : "", 30 + c.index);
    return code;
}

// A shape's own colour as the background of its cells; only terminals of 16 colours and more have
// the bright half there.
std::string Background(uint8_t colour, ColourDepth depth) {
    const uint8_t index = platform::ground::ForegroundOf(colour, depth).index;
    char code[24];
    if (depth == ColourDepth::Full256)
        std::snprintf(code, sizeof code, "\x1b[48;5;%dm", index);
    else
        std::snprintf(code, sizeof code, "\x1b[%dm", index >= 8 ? 100 + index - 8 : 40 + index);
    return code;
}

// The code written on a shape: white on the dark colours, black on the light ones.
uint8_t LetteringOn(uint8_t colour) { return colour == 7 || colour >= 10 ? 0 : 15; }

}  // namespace

bool ColourChoiceKnown(const std::string& when) { return when == "auto" || when == "always" || when == "never"; }

ColourDepth OutputDepth(bool plain, const std::string& when) {
    if (plain || when == "never") return ColourDepth::None;
    const char* noColour = std::getenv("NO_COLOR");
    const bool always = when == "always";
    if (!always && ((noColour != nullptr && *noColour != '\0') || !isatty(STDOUT_FILENO))) return ColourDepth::None;
    int error = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return always ? ColourDepth::Sixteen : ColourDepth::None;
    const ColourDepth depth = platform::ground::DepthOf(tigetnum(const_cast<char*>("colors")));
    return always && depth == ColourDepth::None ? ColourDepth::Sixteen : depth;
}

std::string Padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// One board row, BoardWidth columns: "|RE S|BL R     |..."; in colour the same columns, each shape
// its colour with its code on it (a black or a white shape stays visible on any terminal), or on 8
// colours, which have no bright backgrounds, blocks in the shape's colour.
std::string BoardRowText(const DecodedRow& row, ColourDepth depth) {
    if (!row.Ok()) return Padded(" (row does not decode)", BoardWidth);
    std::string text = depth == ColourDepth::None ? "|" : " ";
    for (const Shape& s : row.shapes) {
        const std::size_t width = s.cells == 2 ? 9 : 4;
        if (depth == ColourDepth::None) {
            text += Padded(std::string(ColourCode(s.colour)) + (s.cells == 2 ? " R" : " S"), width) + "|";
        } else if (depth == ColourDepth::Eight) {
            text += Foreground(s.colour, depth);
            for (std::size_t i = 0; i < width; ++i) text += "\u2588";
            text += "\x1b[0m ";
        } else {
            text += Background(s.colour, depth) + Foreground(LetteringOn(s.colour), depth) +
                    Padded(ColourCode(s.colour), width) + "\x1b[0m ";
        }
    }
    return text;
}

}  // namespace batch
