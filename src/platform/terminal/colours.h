// PC text colours on a terminal: which palette index each of the sixteen becomes.
#pragma once
#include <cstdint>

namespace platform::terminal {

// How many colours the terminal has, as the renderer uses them.
enum class ColourDepth : uint8_t { None, Eight, Sixteen, Full256 };
ColourDepth DepthOf(int terminalColours);

// PC colour (0-15) to the terminal's ANSI index: blue and red, cyan and brown swap places.
extern const uint8_t AnsiOfPc[16];
// PC colour to the nearest of xterm's 256 colours to the VGA palette (fixed, whatever the user's theme).
extern const uint8_t Vga256OfPc[16];

// A PC colour as the terminal gets it: a palette index, and bold for the bright half on 8 colours.
struct TerminalColour {
    uint8_t index;
    bool bold;
};
TerminalColour ForegroundOf(uint8_t pcColour, ColourDepth depth);
uint8_t BackgroundOf(uint8_t pcColour, ColourDepth depth);

}  // namespace platform::terminal
