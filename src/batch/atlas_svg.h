// The pieces of `kbm atlas`'s picture, which `kbm diff --svg` draws in too: the VGA palette, the
// geometry of a board, SVG elements, a board, the legend of the colour codes.
#pragma once
#include <string>

#include "batch/level_set.h"

namespace batch {

// The sixteen PC text colours as the VGA palette shows them.
extern const char* const VgaColours[16];

// Geometry, in pixels.
constexpr int Cell = 16;
constexpr int BoardPad = 4;
constexpr int Board = 7 * Cell + 2 * BoardPad;  // 120
constexpr int BoardGap = 12;
constexpr int LevelWidth = 2 * Board + BoardGap;
constexpr int LabelHeight = 18;
constexpr int LevelHeight = LabelHeight + Board;
constexpr int Margin = 20;
constexpr int Spacing = 24;
constexpr int PerRow = 4;
constexpr int Width = 2 * Margin + PerRow * LevelWidth + (PerRow - 1) * Spacing;
constexpr int TitleHeight = 30;
constexpr int LegendRow = 22;
constexpr int LegendColumns = 6;
constexpr int LegendHeight = (16 + LegendColumns - 1) / LegendColumns * LegendRow + 10;
constexpr const char* BoardColour = "#808080";  // no PC colour: black and both greys stand out on it
constexpr const char* FaultColour = "#FF0000";

// Text for SVG: markup characters as entities, control characters and other bytes as '?'.
std::string Escaped(const std::string& text);
std::string Num(int n);
std::string Rect(int x, int y, int w, int h, const char* fill);
std::string Text(int x, int y, const std::string& text, const char* extra = "");
// The start of the picture, `height` high, with its title as a <title> and in bold at the top.
std::string SvgHead(int height, const std::string& title);
// The legend, under the title: each colour's swatch, code, number and name, six a row.
std::string LegendSvg();
// One board at (x, y): its frame, then each row's shapes; a row that does not decode is crossed out.
std::string BoardSvg(const LayoutImage& layout, long level, int x, int y);

// Whether a name ends in .svg, in any case: only such a name is written to.
bool EndsWithSvg(const std::string& name);
// Writes the picture to `out` ("-": the standard output); false, said on stderr, when it cannot.
bool WritePicture(const char* command, const std::string& out, const std::string& svg);

}  // namespace batch
