// The one reset of the tests: every subsystem back at its start values, as a fresh program has them.
#pragma once
#include "levels/level_commands.h"
#include "levels/levels_state.h"
#include "platform/fake/fake_platform.h"
#include "screen/screen_state.h"
#include "shell/main_screen.h"

namespace support {

// The fake platform (keys, clock, tones, files), the screen library, the shell and the level commands.
inline void FreshProgram() {
    fake::Reset();
    screen::ResetState();
    shell::ResetState();
    levels::ResetState();
}

}  // namespace support
