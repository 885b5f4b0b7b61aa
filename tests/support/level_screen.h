// The program as a level command finds it, with fresh state and the main window open.
#pragma once
#include "levels/level_commands.h"
#include "platform/fake/fake_platform.h"
#include "screen/screen_state.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "shell/main_screen.h"

namespace fake {

// Every subsystem back at its start values, the main window open and its input areas reset.
inline void StartLevelScreen() {
    Reset();
    screen::ResetState();
    shell::ResetState();
    levels::ResetState();
    screen::InitScreenLibrary();
    screen::DefineWindow(shell::MainWindow);
    screen::OpenWindow(1);
    shell::ResetMainAreas();
}

}  // namespace fake
