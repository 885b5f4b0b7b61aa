// A board row as `kbm show` draws it, in the terminal's PC colours or as text; `kbm diff` draws
// its boards the same way.
#pragma once
#include <cstddef>
#include <string>

#include "batch/level_set.h"
#include "platform/ground/colours.h"

namespace batch {

// The columns of one board: a separator, then five columns a cell, cell c (0-6) at columns
// 1 + 5c to 4 + 5c whatever the shapes.
constexpr int BoardWidth = 36;

// When to colour, as --color=WHEN says: "auto" (the default: on a terminal, unless NO_COLOR is set
// and not empty), "always" or "never". False for any other word.
bool ColourChoiceKnown(const std::string& when);
// The colour depth to draw in: none with plain, with --color=never, or (auto) when NO_COLOR asks for
// none or the output is no terminal; else what the terminal's terminfo entry gives (always: 16
// colours where that is unknown).
platform::ground::ColourDepth OutputDepth(bool plain, const std::string& when = "auto");

std::string Padded(std::string text, std::size_t width);

// One board row, BoardWidth columns: "|RE S|BL R     |..."; in colour the same columns.
std::string BoardRowText(const DecodedRow& row, platform::ground::ColourDepth depth);

}  // namespace batch
