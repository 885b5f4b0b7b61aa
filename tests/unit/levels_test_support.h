// Shared by the level commands' tests: file bytes, the main screen read back as text, the two sound
// cues, and a step of the program run in a child process.
#pragma once
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "levels/level_commands.h"
#include "levels/levels_state.h"
#include "platform/fake/fake_platform.h"
#include "support/child.h"
#include "support/level_screen.h"
#include "support/level_set_dir.h"
#include "support/screen_picture.h"
#include "screen/screen_state.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "shell/main_screen.h"
#include "support/cue_tones.h"

namespace {

using Rows = std::vector<std::string>;

using support::CueCount;
using support::ErrorCueTones;
using support::SuccessCueTones;

// A fresh directory for each test, the current directory while it runs.
using ScratchDirectory = setdir::TempSetDir;

inline std::string FileBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void PutFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline bool Exists(const std::string& name) { return access(name.c_str(), F_OK) == 0; }

using setdir::LayoutOf;
using setdir::RecordOf;

// A level of seven distinct valid rows, told apart by `colour` (0 to 9) in the first square.
inline Rows SampleLevel(int colour) {
    const std::string c = "0" + std::to_string(colour);
    return {c + "212223",     c + "010203040506", c + "34350910", c + "242526",
            "3132" + c + "1112", c + "090807060504", "2122" + c + "0102"};
}

// Text in the main window's coordinates: (x, y) is screen column x + 1, row y + 1.
inline std::string MainText(int column, int row, int width) {
    std::string text;
    for (int i = 0; i < width; ++i) text += static_cast<char>(screen::ScreenBuffer[row * 160 + (column + i) * 2]);
    return text;
}
inline uint8_t MainAttr(int column, int row) { return screen::ScreenBuffer[row * 160 + column * 2 + 1]; }

using picture::ScreenRows;

using support::ChildEnd;

// Runs a step of the program in a child: its exit status (that of the program's end, 0 when the step
// returned, 250 and up when something else went wrong) and the lines kept for after the end.
inline ChildEnd RunInChild(const std::function<void()>& step) {
    return support::RunChild([&](std::string& report) {
        int status = 0;
        try {
            step();
        } catch (const fake::ProgramEnded& end) {
            status = end.status;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            status = 251;
        } catch (...) {
            status = 252;
        }
        for (const auto& line : fake::ReportedLines) report += line + "\n";
        return status;
    });
}

// Drops root's right to write any file, so that a read-only file is read-only here too.
inline bool BecomeNobody(const std::string& directory) {
    if (geteuid() != 0) return true;
    if (chown(directory.c_str(), support::OrdinaryUser, support::OrdinaryUser) != 0) return false;
    return support::BecomeOrdinaryUser();
}

// The start of every level test: fresh state, the main window open with its boards drawn.
class LevelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.Ok()) << "cannot make and enter a scratch folder";
        support::StartLevelScreen();
        fake::Tones.clear();
    }
    void TearDown() override { levels::ResetState(); }

    // Runs `command`, failing the test with the screen if it waited for a key the script lacks.
    void Run(const std::function<void()>& command) {
        try {
            command();
        } catch (const fake::ScriptExhausted& e) {
            ADD_FAILURE() << e.what();
        }
        EXPECT_EQ(fake::StepsLeft(), 0u) << "keys left over";
    }

    ScratchDirectory scratch;
};

}  // namespace
