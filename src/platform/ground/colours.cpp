#include "platform/ground/colours.h"

#include <cstring>
#include <iterator>

namespace platform::ground {

const uint8_t AnsiOfPc[16] = {
    // black blue green cyan red magenta brown grey
    0, 4, 2, 6, 1, 5, 3, 7,
    // dark grey, light blue, light green, light cyan, light red, light magenta, yellow, white
    8, 12, 10, 14, 9, 13, 11, 15,
};
static_assert(std::size(AnsiOfPc) == 16);

const uint8_t Vga256OfPc[16] = {
    // black blue green cyan red magenta brown grey
    16, 19, 34, 37, 124, 127, 130, 248,
    // dark grey, light blue, light green, light cyan, light red, light magenta, yellow, white
    240, 63, 83, 87, 203, 207, 227, 231,
};
static_assert(std::size(Vga256OfPc) == 16);

const uint32_t VgaRgbOfPc[16] = {
    // black    blue      green     cyan      red       magenta   brown     grey
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    // dark grey, light blue, light green, light cyan, light red, light magenta, yellow, white
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
static_assert(std::size(VgaRgbOfPc) == 16);

ColourDepth ChooseDepth(const ColourEvidence& e) {
    if (e.terminfoColours < 8) return ColourDepth::None;
    const bool colorTermRgb =
        e.colorTerm != nullptr && (std::strcmp(e.colorTerm, "truecolor") == 0 || std::strcmp(e.colorTerm, "24bit") == 0);
    if (e.terminfoRgb || e.answeredRgb || colorTermRgb) return ColourDepth::Direct;
    return DepthOf(e.terminfoColours);
}

ColourDepth DepthOf(int terminalColours) {
    if (terminalColours >= 256) return ColourDepth::Full256;
    if (terminalColours >= 16) return ColourDepth::Sixteen;
    if (terminalColours >= 8) return ColourDepth::Eight;
    return ColourDepth::None;
}

TerminalColour ForegroundOf(uint8_t pcColour, ColourDepth depth) {
    const uint8_t c = pcColour & 15;
    switch (depth) {
        case ColourDepth::Direct:
        case ColourDepth::Full256: return {Vga256OfPc[c], false};
        case ColourDepth::Sixteen: return {AnsiOfPc[c], false};
        case ColourDepth::Eight: return {static_cast<uint8_t>(AnsiOfPc[c] & 7), (c & 8) != 0};
        case ColourDepth::None: break;
    }
    return {0, (c & 8) != 0};
}

uint8_t BackgroundOf(uint8_t pcColour, ColourDepth depth) {
    const uint8_t c = pcColour & 7;
    return depth == ColourDepth::Full256 || depth == ColourDepth::Direct ? Vga256OfPc[c] : AnsiOfPc[c];
}

}  // namespace platform::ground
