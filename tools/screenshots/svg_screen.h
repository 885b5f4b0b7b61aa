// The 80 x 25 cell buffer as an SVG picture: PC colours, code page 437 glyphs as text.
#pragma once
#include <cstdint>
#include <string>

namespace screenshots {

// cells: character then attribute byte per cell, row by row, as screen::ScreenBuffer holds them.
// Blinking cells are drawn in their visible phase; with brightBackgrounds bit 7 is the bright half of
// the background instead, as a terminal of 16 colours shows it.
std::string ScreenSvg(const uint8_t* cells, const std::string& title, bool brightBackgrounds = false);

}  // namespace screenshots
