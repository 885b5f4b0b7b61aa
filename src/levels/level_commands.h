// The commands that change a level set: Create, Modify, Swap.
#pragma once

namespace levels {

void CreateLevel();
void ModifyLevel();
void SwapLevels();

// Start values of the level commands' state, for start-up and test fixtures.
void ResetState();

}  // namespace levels
