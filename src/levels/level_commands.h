// The commands that change a level set: Create, Modify, Swap.
#pragma once

namespace levels {

void CreateLevel();
void ModifyLevel();
void SwapLevels();

// The commands' state and its reset: levels_state.h.

}  // namespace levels
