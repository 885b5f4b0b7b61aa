// Create and Modify: what they share beyond the command entry points.
#pragma once
#include "levels/layout_file.h"
#include "levels/levels_state.h"
#include "screen/text.h"

namespace levels {

// A stored row in the user's terms: two capitals per shape and one shape letter each.
struct DecodedRow {
    screen::Text<14> codes;
    screen::Text<7> shapes;
};
// Stops at the first pair that is no shape, at the row's length, or after the pair that fills 7 cells,
// so a damaged row gives what could be read and never more than one record.
DecodedRow DecodeRow(const LayoutRow& row);

// What Modify says at the board when the file holds no complete level.
extern const char NoLevelMessage[];

}  // namespace levels
