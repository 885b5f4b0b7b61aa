// The Swap command's own state (the command itself is declared with the others in level_commands.h).
#pragma once

namespace levels {

// Start values of the Swap command's state, for start-up and test fixtures; a file a test left
// open when the program "ended" is closed.
void ResetSwapState();

}  // namespace levels
