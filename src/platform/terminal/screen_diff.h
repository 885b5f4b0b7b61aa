// The renderer's diff: the bytes that make the terminal show the cell buffer, as a function of what
// the terminal shows, the new screen and what the terminal can do. Only cells that look different
// are sent, with the shortest cursor move and only the colour changes they need. Nothing here
// touches the terminal: the renderer sends what it gets back.
#pragma once
#include <cstdint>
#include <string>

#include "platform/ground/colours.h"

namespace platform::terminal {

using namespace platform::ground;

constexpr int ScreenRows = 25, ScreenCols = 80, CellCount = ScreenRows * ScreenCols;

// How a cell looks: glyph | foreground << 8 | background << 16 | LookKnown (| LookReversed); 0: not known.
using Look = uint32_t;
constexpr Look LookKnown = 1u << 24;
// A bright full block drawn as a blank in bold reverse video (TerminalCaps::reverseBrightBlocks).
constexpr Look LookReversed = 1u << 25;
constexpr uint8_t AnyForeground = 0xFF;  // a blank: only its background shows

// What the terminal can do, found once at start.
struct TerminalCaps {
    ColourDepth depth = ColourDepth::Sixteen;
    // terminfo strings, nullptr when the terminal lacks them; ech only where erased cells take the
    // background colour (bce)
    const char *cup = nullptr, *hpa = nullptr, *cuf = nullptr, *ech = nullptr;
    const char *sgr0 = nullptr, *bold = nullptr, *rev = nullptr;
    bool fullBlocks = false;  // a full block can be drawn as a blank in its colour: every background exists
    // At 8 colours a bright full block is a blank in bold reverse video: terminals that brighten bold
    // letters but not bold blocks (mlterm) still show the bright colour, as the cell's background.
    // Not on the Linux console, which brightens the foreground after reversing: the blank's.
    bool reverseBrightBlocks = false;
    std::string fg[16], bg[16];  // each PC colour's sequences
    uint8_t bgIndex[16] = {};     // what the terminal's background is set to for each PC colour
    char glyphs[256][4] = {};
    uint8_t glyphLength[256] = {};
};

// The colours at that depth: terminfo's setaf and setab where its entry covers the colours used
// (terminfoColours), else the forms every terminal that answers for more colours takes.
void SetColours(TerminalCaps& caps, ColourDepth depth, int terminfoColours, const char* setaf, const char* setab);
// Each cell code's UTF-8 form, the Linux console's or another terminal's.
void SetGlyphs(TerminalCaps& caps, bool linuxConsole);

// What the terminal shows, as the bytes sent so far left it.
struct TerminalView {
    Look cells[CellCount] = {};
    int cols = ScreenCols;    // the terminal's width
    int row = -1, col = -1;   // the cursor; -1: not known
    int fg = -1, bg = -1, bold = -1, mono = -1;  // the attributes; -1: not known
    bool reversed = false;    // reverse video at 8 colours, which only sgr0 turns off
    bool blinking = false;    // some cell of the screen last drawn blinks
};

// The screen to show: the PC's character and attribute bytes, the display switch, the blink phase.
struct Frame {
    const uint8_t* cells;
    bool displayOn;
    bool blinkShown;
};

Look BlankLook(uint8_t bg);
// How cell i looks at this moment; *blinks becomes true when it is a blinking cell.
Look LookOf(const Frame& frame, int i, const TerminalCaps& caps, bool* blinks = nullptr);
// Monochrome: bright as bold (1), any background as reverse video (2).
int MonoOf(uint8_t fg, uint8_t bg);

// Appends a terminfo string without its padding ("$<5>"): a terminal emulator needs no delays.
void AppendCap(std::string& out, const char* s);
// After an sgr0 sent by someone else (or before the first drawing): no attribute is known, and
// reverse video is off.
void ForgetAttributes(TerminalView& view);
// sgr0, and the attributes it leaves.
void ResetAttributes(std::string& out, TerminalView& view, const TerminalCaps& caps);

// The bytes that make the terminal show frame; view becomes what the terminal then shows.
std::string ScreenDiff(const Frame& frame, const TerminalCaps& caps, TerminalView& view);

}  // namespace platform::terminal
