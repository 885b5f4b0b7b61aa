// F10, and Ctrl+\ for terminals that take F10 for their menu, at any field of Create, Modify and Swap:
// the command is abandoned with ErrorCue, no file changes, the main screen is as after any command
// (its areas reset, the command prompt offering F), and the next command works.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/fake/fake_files.h"
#include "platform/fake/fake_platform.h"
#include "screen/video.h"
#include "shell/main_screen.h"
#include "support/answer_field.h"
#include "support/cue_tones.h"
#include "support/fresh_program.h"
#include "support/level_set_dir.h"

namespace {

using Keys = std::vector<fake::Step>;
using setdir::Snapshot;

void Type(Keys& keys, const std::string& text) {
    for (char c : text) keys.push_back(fake::Key(static_cast<uint8_t>(c)));
}

// One row of Create typed into its empty fields: seven white squares, confirmed.
void WhiteRow(Keys& keys) {
    Type(keys, "WHWHWHWHWHWHWH");
    Type(keys, "SSSSSSS");
    keys.push_back(fake::Key(' '));
    keys.push_back(fake::Idle(1));
}

// The program from its start with `keys`, until it waits at a field the script has no key for: the
// screen then, and the tones heard.
struct Stop {
    std::vector<uint8_t> screen;
    std::vector<fake::Tone> tones;
};
Stop RunUntilItWaits(const Keys& keys) {
    support::FreshProgram();
    fake::Tones.clear();
    fake::Push(keys);
    try {
        shell::RunProgram();
    } catch (const fake::ScriptExhausted&) {
    } catch (const fake::ProgramEnded&) {
    }
    Stop stop;
    stop.screen.assign(screen::ScreenBuffer, screen::ScreenBuffer + 4000);
    stop.tones = fake::Tones;
    return stop;
}

struct AbandonTest : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(dir.Ok());
        setdir::WriteBytes("KBSTART.DAT", setdir::LayoutBytes(6, 1));
        setdir::WriteBytes("KBEND.DAT", setdir::LayoutBytes(6, 2));
        setdir::WriteBytes("KBSCR.DAT", setdir::ScoreboardBytes(1980));
        setdir::WriteBytes("KBBEST.DAT", setdir::BestScoresBytes());
        setdir::WriteBytes("KBMOVE1.DAT", "moves of 1");
        before = setdir::TakeSnapshot();
    }
    void TearDown() override { fake::ResetFiles(); }
    setdir::TempSetDir dir;
    Snapshot before;
};

TEST_F(AbandonTest, AtEveryFieldOfCreateModifyAndSwapTheCommandIsLeft) {
    // The screen of a command prompt after a command that ran to its end: Help, left with Esc.
    Keys help;
    support::AnswerField(help, "H", 1);
    help.push_back(fake::Esc);
    const Stop finished = RunUntilItWaits(help);

    struct Place {
        const char* name;
        Keys keys;  // up to the field, where the abandon key comes
    };
    Keys create, createRow3, createShapes, createAgain, modify, modifyLevel, modifyShapes, swap, swapEnd, swapScores,
        swapFrom, swapTo;
    support::AnswerField(create, "C", 1);
    createRow3 = create;
    support::AnswerField(createRow3, "KB", 12);
    createShapes = createRow3;
    createAgain = createRow3;
    WhiteRow(createRow3);
    WhiteRow(createRow3);
    Type(createShapes, "WHWHWHWHWHWHWH");             // the shape window open
    Type(createAgain, "WHWHWHWHWHWHXX");              // a pair that is no code: the field asked again
    support::AnswerField(modify, "M", 1);
    modifyLevel = modify;
    support::AnswerField(modifyLevel, "KBSTART.DAT", 12);
    modifyShapes = modifyLevel;
    support::AnswerField(modifyShapes, "2", 2);
    modifyShapes.push_back(fake::Enter);               // row 1's colours as offered
    support::AnswerField(swap, "S", 1);
    swapEnd = swap;
    swapEnd.push_back(fake::Enter);
    swapScores = swapEnd;
    swapScores.push_back(fake::Enter);
    swapFrom = swapScores;
    swapFrom.push_back(fake::Enter);
    swapTo = swapFrom;
    support::AnswerField(swapTo, "2", 2);
    const Place Places[] = {
        {"Create's file name", create},
        {"Create's third row", createRow3},
        {"Create's shape window", createShapes},
        {"Create's colours asked again", createAgain},
        {"Modify's file name", modify},
        {"Modify's level", modifyLevel},
        {"Modify's shape window", modifyShapes},
        {"Swap's starting file", swap},
        {"Swap's finishing file", swapEnd},
        {"Swap's scoreboard", swapScores},
        {"Swap's level from", swapFrom},
        {"Swap's level to", swapTo},
    };
    const fake::Step AbandonKeys[] = {fake::Ext(68), fake::Key(28)};
    const char* const KeyNames[] = {"F10", "Ctrl+\\"};
    for (const Place& place : Places)
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(std::string(place.name) + ", " + KeyNames[k]);
            Keys keys = place.keys;
            keys.push_back(AbandonKeys[k]);
            const Stop abandoned = RunUntilItWaits(keys);
            EXPECT_TRUE(setdir::TakeSnapshot() == before) << "a file changed";
            // Every cell's character as after a command; the blanked fields keep whatever colour the
            // console last had, as after any command.
            std::string differences;
            for (std::size_t i = 0; i < 4000; i += 2)
                if (abandoned.screen[i] != finished.screen[i])
                    differences += " (" + std::to_string(i / 2 % 80 + 1) + "," + std::to_string(i / 160 + 1) + ") '" +
                                   std::string(1, static_cast<char>(abandoned.screen[i])) + "' for '" +
                                   std::string(1, static_cast<char>(finished.screen[i])) + "'";
            EXPECT_EQ(differences, "") << "the screen is not as after a command";
            EXPECT_EQ(abandoned.screen[(3 - 1) * 160 + (32 - 1) * 2 + 160 + 2], 'F') << "the command prompt offers F";
            const std::vector<fake::Tone>& cue = support::ErrorCueTones;
            ASSERT_GE(abandoned.tones.size(), cue.size());
            EXPECT_TRUE(std::equal(cue.begin(), cue.end(), abandoned.tones.end() - static_cast<long>(cue.size())))
                << "ErrorCue is the last sound";
            // The next command runs: a swap of levels 1 and 2 changes the set.
            Keys next = keys;
            support::AnswerField(next, "S", 1);
            for (int i = 0; i < 3; ++i) next.push_back(fake::Enter);
            support::AnswerField(next, "1", 2);
            support::AnswerField(next, "2", 2);
            RunUntilItWaits(next);
            EXPECT_NE(setdir::ReadBytes("KBSTART.DAT"), before.at("KBSTART.DAT")) << "the next command did not run";
            for (const auto& [name, bytes] : setdir::TakeSnapshot()) std::remove(name.c_str());
            setdir::RemoveHistory();
            for (const auto& [name, bytes] : before) setdir::WriteBytes(name, bytes);
        }
}

// Where no command runs, the two keys are refused with a beep, as on the PC.
TEST_F(AbandonTest, AtTheCommandPromptTheKeysAreRefusedAsBefore) {
    Keys keys = {fake::Ext(68), fake::Key(28)};
    const Stop stop = RunUntilItWaits(keys);
    EXPECT_EQ(stop.tones, (std::vector<fake::Tone>{{800, 50}, {800, 50}}));
}

}  // namespace
