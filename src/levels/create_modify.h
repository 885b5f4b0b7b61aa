// Create and Modify: what they share beyond the command entry points.
#pragma once
#include "levels/layout_file.h"
#include "levels/levels_state.h"
#include "screen/text.h"

namespace levels {

// What Modify says at the board when the file holds no complete level.
extern const char NoLevelMessage[];

}  // namespace levels
