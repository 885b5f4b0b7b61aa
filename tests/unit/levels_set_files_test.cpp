/*
 * Checks the arithmetic and naming that tie a level to its place in the set's files, then the
 * opening of the scoreboard and best-scores files. The first tests call plain functions on
 * numbers, strings and records in memory. The later ones create files by bare name in the current
 * folder and look at what an opening leaves in the record file, on the screen and in
 * fake::ReportedLines. An opening that gives up leaves by the exception fake::ProgramEnded, which
 * the fixture turns into a status the tests can compare.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/level_set_dir.h"
#include "levels/level_commands.h"
#include "levels/levels_state.h"
#include "levels/record_file.h"
#include "levels/set_files.h"
#include "platform/fake/fake_platform.h"
#include "screen/console.h"
#include "screen/screen_state.h"
#include "screen/video.h"
#include "support/screen_picture.h"
#include "support/fresh_program.h"

namespace {

using picture::Lines;

class LevelsSetFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        support::FreshProgram();
        levels::ResetState();
        // A fatal failure here makes the test framework skip the test body, so no test writes its
        // files without a good folder.
        ASSERT_TRUE(dir.Ok());
    }
    void TearDown() override {
        // Reached also by tests that never open the file, so dropping has to accept a record file
        // in its initial state.
        levels::DropRecordFile(file);
        levels::ResetState();
    }

    // Runs an opening that may end the program; the exit status, or -1 when it returned.
    template <typename Open>
    int Ending(Open open) {
        try {
            open();
            // -1 keeps a normal return apart from status 0, which is what a missing file ends
            // with.
            return -1;
        } catch (const fake::ProgramEnded& e) {
            return e.status;
        }
    }

    setdir::TempSetDir dir;
    levels::RecordFile file;
};

// Records count from 0 and levels lie ten records apart, with block 2 following the 99 levels of
// block 1. Level 47 of block 2 is therefore at 990 + 46 * 10 = 1450.
TEST_F(LevelsSetFilesTest, AddressesBothScoreboardBlocksAndTheBestScores) {
    struct Case {
        const char* name;
        int level, block;
        long record;
    };
    const Case Cases[] = {
        {"first level, block 1", 1, 1, 0},     {"level 7, block 1", 7, 1, 60},
        {"last level, block 1", 99, 1, 980},   {"first level, block 2", 1, 2, 990},
        {"level 47, block 2", 47, 2, 1450},    {"last level, block 2", 99, 2, 1970},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(levels::ScoreboardLevelRecord(c.level, c.block), c.record);
    }
    // The last level's entries must end exactly where the scoreboard does, so a change to one of
    // these constants alone fails here.
    EXPECT_EQ(levels::ScoreboardLevelRecord(99, 2) + levels::ScoreboardEntries, levels::ScoreboardRecords);
    EXPECT_EQ(levels::BestScoreOffset(1), 0);
    // Two bytes a level, counted from level 1: (50 - 1) * 2 = 98.
    EXPECT_EQ(levels::BestScoreOffset(50), 98);
    EXPECT_EQ(levels::BestScoreOffset(99), 196);
}

TEST_F(LevelsSetFilesTest, BestScoresAreLittleEndianSixteenBitValues) {
    levels::BestScoresRecord record = {};
    record.bytes[0] = 0x34;
    record.bytes[1] = 0x12;
    record.bytes[196] = 0xFF;
    // The high byte has its top bit set, so a value read as signed would come out negative and not
    // match 0x80FF.
    record.bytes[197] = 0x80;
    EXPECT_EQ(levels::BestScore(record, 1), 0x1234);
    EXPECT_EQ(levels::BestScore(record, 99), 0x80FF);
    levels::SetBestScore(record, 2, 0xABCD);
    EXPECT_EQ(record.bytes[2], 0xCD);
    EXPECT_EQ(record.bytes[3], 0xAB);
    // The bytes on both sides, belonging to levels 1 and 3, show that the write stays within its
    // own two.
    EXPECT_EQ(record.bytes[0], 0x34);
    EXPECT_EQ(record.bytes[4], 0x00);
}

// In block 2, level 47 gives 47 + 99 = 146 and so "14". Levels 1 to 10 give 100 to 109 and all
// read "10", so the field alone does not identify a level there.
TEST_F(LevelsSetFilesTest, LevelFieldIsTwoDigitsInBlockOneAndTheFirstTwoOfLPlus99InBlockTwo) {
    struct Case {
        const char* name;
        int level, block;
        const char* field;
    };
    const Case Cases[] = {
        {"7, block 1", 7, 1, "07"},   {"10, block 1", 10, 1, "10"}, {"99, block 1", 99, 1, "99"},
        {"1, block 2", 1, 2, "10"},   {"10, block 2", 10, 2, "10"}, {"11, block 2", 11, 2, "11"},
        {"47, block 2", 47, 2, "14"}, {"91, block 2", 91, 2, "19"}, {"99, block 2", 99, 2, "19"},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        levels::ScoreboardRecord record;
        // The filler makes a stray write visible, and shows that the length byte is really set.
        std::memset(&record, 'x', sizeof record);
        levels::SetLevelField(record, c.level, c.block);
        EXPECT_EQ(record.levelLength, 2);
        EXPECT_EQ(std::string(record.level, 2), c.field);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data), 22), std::string(22, 'x'));
    }
}

// The name is built from text, not a number: converting "07" would lose its zero and point to
// another level file.
TEST_F(LevelsSetFilesTest, MoveFileNameKeepsTheLevelAsTyped) {
    EXPECT_EQ(levels::MoveFileName("7"), "KBMOVE7.DAT");
    EXPECT_EQ(levels::MoveFileName("07"), "KBMOVE07.DAT");
    EXPECT_EQ(levels::MoveFileName("99"), "KBMOVE99.DAT");
}

// A move file is there when its entry is, readable or not: it must move with its level.
TEST_F(LevelsSetFilesTest, MoveFileExistsWhenItsEntryIsThere) {
    ASSERT_TRUE(setdir::WriteBytes("KBMOVE3.DAT", "moves"));
    ASSERT_TRUE(setdir::WriteBytes("kbmove4.dat", "moves"));
    ASSERT_EQ(mkdir("KBMOVE5.DAT", 0755), 0);
    ASSERT_TRUE(setdir::WriteBytes("KBMOVE7.DAT", "unreadable"));
    // Mode 0 keeps an ordinary user from opening the file while its entry stays, the case that a
    // check made by opening would get wrong.
    ASSERT_EQ(chmod("KBMOVE7.DAT", 0), 0);
    struct Case {
        const char* name;
        bool exists;
    };
    const Case Cases[] = {
        {"KBMOVE3.DAT", true},   // as named
        {"KBMOVE4.DAT", true},   // found in another case
        {"KBMOVE5.DAT", true},   // a folder holds the name (the swap refuses it)
        {"KBMOVE6.DAT", false},  // nothing there
        {"KBMOVE7.DAT", true},   // cannot be opened
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(levels::MoveFileExists(c.name), c.exists);
    }
    const setdir::Snapshot before = setdir::TakeSnapshot();
    // The four are the three files and the folder made above. A fifth would mean that asking for
    // KBMOVE6.DAT had created it.
    EXPECT_EQ(before.size(), 4u);  // nothing made
}

TEST_F(LevelsSetFilesTest, ScoreboardOpensTheEntryFoundInAnyCase) {
    ASSERT_TRUE(setdir::WriteBytes("kbscr.dat", setdir::ScoreboardBytes(3)));
    levels::OpenScoreboard(file, "KBSCR.DAT");
    EXPECT_GE(file.descriptor, 0);
    // The record file keeps the spelling found on disk, not the one asked for.
    EXPECT_EQ(file.name, "kbscr.dat");
    // Opening does not demand a complete scoreboard; three records are accepted here.
    EXPECT_EQ(levels::RecordCount(file), 3);
    EXPECT_TRUE(fake::ReportedLines.empty());
}

// "Scoreboard file KBSCR.DAT missing. Program terminated." at column 1, row 2 of the current window,
// light red blinking on blue; the message is kept for after the end and the status is 0.
TEST_F(LevelsSetFilesTest, MissingFilesEndTheProgramWithTheirMessageAndStatusZero) {
    struct Case {
        const char* name;
        std::function<void(levels::RecordFile&)> open;
        const char* message;
        const char* advice;  // the second line of the copy after the end, before and after the folder
        const char* adviceEnd;
    };
    const Case Cases[] = {
        {"scoreboard", [](levels::RecordFile& f) { levels::OpenScoreboard(f, "MySet.Scr"); },
         "Scoreboard file MySet.Scr missing. Program terminated.", "kbm: MySet.Scr in ",
         ": No such file or directory; put the level set's scoreboard file there, and run kbm again"},
        {"best scores", [](levels::RecordFile& f) { levels::OpenBestScores(f); },
         "Best scores file KBBEST.DAT missing. Program terminated.", "kbm: KBBEST.DAT in ",
         ": No such file or directory; put the level set's best scores file there, and run kbm again"},
    };
    char folder[4096];
    ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        // The whole list of reported lines is compared below, so lines left by the previous case
        // would fail this one.
        support::FreshProgram();
        screen::SetWindow(2, 2, 79, 24);  // the main window's inside
        // A colour other than the message's, so the attribute check fails if the opening writes in
        // the current one.
        screen::SetTextColour(14);
        EXPECT_EQ(Ending([&] { c.open(file); }), 0);
        const std::string message = c.message;
        EXPECT_EQ(fake::ReportedLines, (std::vector<std::string>{message, c.advice + std::string(folder) + c.adviceEnd}));
        // Column 1, row 2 of a window that starts at 2, 2 is column 2, row 3 of the screen.
        const auto row = picture::ScreenRows(2, 3, 1 + static_cast<int>(message.size()), 3);
        EXPECT_EQ(row[0], message);
        // 0x9C is blink (0x80), blue background (0x10) and light red text (0x0C).
        for (int i = 0; i < static_cast<int>(message.size()); ++i) EXPECT_EQ(picture::AttrAt(2 + i, 3), 0x9C);
    }
}

TEST_F(LevelsSetFilesTest, ReadOnlyScoreboardCountsAsMissing) {
    ASSERT_TRUE(setdir::WriteBytes("KBSCR.DAT", setdir::ScoreboardBytes(1980)));
    ASSERT_EQ(chmod("KBSCR.DAT", 0444), 0);
    ASSERT_EQ(chmod(".", 0777), 0);
    // The opening runs in a child process, whose reported lines do not reach this one, so
    // everything to be checked comes back in one string.
    const std::string answer = setdir::AsOrdinaryUser([&] {
        const int status = Ending([&] { levels::OpenScoreboard(file, "KBSCR.DAT"); });
        std::string lines;
        for (const auto& line : fake::ReportedLines) lines += "|" + line;
        return std::to_string(status) + lines;
    });
    char folder[4096];
    ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
    EXPECT_EQ(answer, "0|Scoreboard file KBSCR.DAT missing. Program terminated.|kbm: KBSCR.DAT in " + std::string(folder) +
                          ": Permission denied; make the file readable and writable, and run kbm again");
}

// Attempts stop at eleven: with 10 busy ones the eleventh opens the file, with 11 the program ends
// with status 0.
TEST_F(LevelsSetFilesTest, BestScoresFileThatOpensAtALaterAttemptIsUsedWithoutAMessage) {
    ASSERT_TRUE(setdir::WriteBytes("KBBEST.DAT", setdir::BestScoresBytes()));
    struct Case {
        const char* name;
        int busy;
        int status;  // -1: opened
        int attempts;
    };
    const Case Cases[] = {
        {"at once", 0, -1, 1},
        {"second attempt", 1, -1, 2},
        {"eleventh attempt", 10, -1, 11},
        {"never", 11, 0, 11},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        fake::Reset();
        // Lets go of the file the previous case opened before the same object is used again.
        levels::DropRecordFile(file);
        levels::BestScoresBusy = c.busy;
        EXPECT_EQ(Ending([&] { levels::OpenBestScores(file); }), c.status);
        EXPECT_EQ(levels::BestScoresAttempts, c.attempts);
        EXPECT_EQ(fake::ReportedLines.empty(), c.status == -1);
        if (c.status == -1) {
            EXPECT_EQ(levels::RecordCount(file), 1);
        }
    }
}

TEST_F(LevelsSetFilesTest, BestScoresFileIsFoundInAnyCase) {
    ASSERT_TRUE(setdir::WriteBytes("kbbest.dat", setdir::BestScoresBytes()));
    levels::OpenBestScores(file);
    EXPECT_EQ(file.name, "kbbest.dat");
    // One attempt is enough, so the search for another spelling belongs to the first attempt and
    // does not wait for the others to fail.
    EXPECT_EQ(levels::BestScoresAttempts, 1);
}

}  // namespace
