// The program as a level command finds it: fresh, the main window open, its input areas reset.
#pragma once
#include "screen/video.h"
#include "screen/windows.h"
#include "shell/main_screen.h"
#include "support/fresh_program.h"

namespace support {

inline void StartLevelScreen() {
    FreshProgram();
    screen::InitScreenLibrary();
    screen::DefineWindow(shell::MainWindow);
    screen::OpenWindow(shell::MainWindow.n);
    shell::ResetMainAreas();
}

}  // namespace support
