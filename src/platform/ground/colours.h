// PC text colours on a terminal: which palette index each of the sixteen becomes.
#pragma once
#include <cstdint>

namespace platform::ground {

// How many colours the terminal has, as the renderer uses them.
enum class ColourDepth : uint8_t { None, Eight, Sixteen, Full256, Direct };
ColourDepth DepthOf(int terminalColours);

// What is known of a terminal's colours: its terminfo entry, its environment and its own answers.
struct ColourEvidence {
    int terminfoColours = -1;      // "colors", -1 absent
    bool terminfoRgb = false;      // the RGB or Tc flag: setaf takes 24-bit colours
    const char* colorTerm = nullptr;  // $COLORTERM
    bool answeredRgb = false;      // the terminal reported a direct colour back as set
};
// The most the terminal can show: direct RGB, else 256 colours, else 16, else 8. A terminal whose
// terminfo has no colours stays monochrome: that is what the user set TERM to.
ColourDepth ChooseDepth(const ColourEvidence& evidence);

// The VGA palette's colours, 0xRRGGBB.
extern const uint32_t VgaRgbOfPc[16];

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

}  // namespace platform::ground
