#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/level_set_dir.h"
#include "batch/set_order.h"
#include "levels/level_commands.h"
#include "levels/levels_state.h"
#include "levels/set_change.h"
#include "levels/set_files.h"
#include "platform/fake/fake_files.h"
#include "platform/fake/fake_platform.h"
#include "screen/screen_state.h"
#include "support/screen_picture.h"
#include "shell/main_screen.h"
#include "support/fresh_program.h"
#include "support/swap_model.h"
#include "support/answer_field.h"
#include "support/cue_tones.h"

namespace {

using setdir::Snapshot;


class LevelsSwapTest : public ::testing::Test {
protected:
    void SetUp() override {
        support::FreshProgram();
        ASSERT_TRUE(dir.Ok());
    }
    void TearDown() override { levels::ResetState(); }

    setdir::TempSetDir dir;
};

// A set of 99 levels in both layout files, a complete scoreboard and the best scores.
void WriteSet(int startLevels = 99, int endLevels = 99, long scoreboardRecords = 1980) {
    setdir::WriteBytes("KBSTART.DAT", setdir::LayoutBytes(startLevels, 1));
    setdir::WriteBytes("KBEND.DAT", setdir::LayoutBytes(endLevels, 2));
    setdir::WriteBytes("KBSCR.DAT", setdir::ScoreboardBytes(scoreboardRecords));
    setdir::WriteBytes("KBBEST.DAT", setdir::BestScoresBytes());
}

using support::AnswerField;

// S at the command prompt, the offered names (or others), the two levels, then Finish.
std::vector<fake::Step> SwapScript(const std::vector<std::string>& levelAnswers,
                                   const std::vector<std::string>& names = {}) {
    std::vector<fake::Step> steps;
    AnswerField(steps, "S", 1);
    for (int i = 0; i < 3; ++i) {
        if (i < static_cast<int>(names.size()))
            AnswerField(steps, names[i], 12);
        else
            steps.push_back(fake::Enter);
    }
    for (const std::string& level : levelAnswers) {
        if (level == "Enter")
            steps.push_back(fake::Enter);  // the offered 99
        else
            AnswerField(steps, level, 2);
    }
    steps.push_back(fake::Enter);  // the command field offers F after a command
    return steps;
}

int RunKbm(const std::vector<fake::Step>& steps) {
    fake::Push(steps);
    try {
        return shell::RunProgram();
    } catch (const fake::ProgramEnded& e) {
        return e.status;
    }
}

struct Fields {
    const char* from1;
    const char* to1;
    const char* from2;
    const char* to2;
};

// The set as a correct swap leaves it (rows, entries with their level fields, values exchanged),
// with the level fields the model writes checked against those written out here.
Snapshot Swapped(const Snapshot& set, int from, int to, const Fields& f) {
    EXPECT_EQ(support::ScoreboardLevelField(from, 1), f.from1);
    EXPECT_EQ(support::ScoreboardLevelField(to, 1), f.to1);
    EXPECT_EQ(support::ScoreboardLevelField(from, 2), f.from2);
    EXPECT_EQ(support::ScoreboardLevelField(to, 2), f.to2);
    return support::Swapped(set, from, to);
}

TEST_F(LevelsSwapTest, ExchangesTheTwoLevelsInEveryFileOfTheSet) {
    struct Case {
        const char* name;
        int from, to;
        Fields fields;
    };
    const Case Cases[] = {
        {"3 and 9", 3, 9, {"03", "09", "10", "10"}},
        {"12 and 47", 12, 47, {"12", "47", "11", "14"}},
        {"1 and 99", 1, 99, {"01", "99", "10", "19"}},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        setdir::TempSetDir caseDir;
        ASSERT_TRUE(caseDir.Ok());
        support::FreshProgram();
        WriteSet();
        const std::string f = levels::MoveFileName(std::to_string(c.from));
        const std::string t = levels::MoveFileName(std::to_string(c.to));
        setdir::WriteBytes(f, "moves of the from level");
        setdir::WriteBytes(t, "moves of the to level");
        Snapshot expected = Swapped(setdir::TakeSnapshot(), c.from, c.to, c.fields);
        expected[f] = "moves of the to level";
        expected[t] = "moves of the from level";

        EXPECT_EQ(RunKbm(SwapScript({std::to_string(c.from), std::to_string(c.to)})), 0);
        EXPECT_TRUE(setdir::TakeSnapshot() == expected);  // byte for byte, and no MOVES.TMP
        EXPECT_TRUE(fake::Tones.empty());                 // no message, no sound
        EXPECT_EQ(fake::SignalHolds, (std::vector<bool>{true, false}));
        EXPECT_EQ(fake::StepsLeft(), 0u);
    }
}

TEST_F(LevelsSwapTest, SwappingInEitherOrderLeavesTheSameFiles) {
    Snapshot results[2];
    const std::vector<std::string> Orders[2] = {{"3", "9"}, {"9", "3"}};
    for (int i = 0; i < 2; ++i) {
        setdir::TempSetDir orderDir;
        ASSERT_TRUE(orderDir.Ok());
        fake::Reset();
        levels::ResetState();
        WriteSet();
        setdir::WriteBytes("KBMOVE3.DAT", "three");
        setdir::WriteBytes("KBMOVE9.DAT", "nine");
        EXPECT_EQ(RunKbm(SwapScript(Orders[i])), 0);
        results[i] = setdir::TakeSnapshot();
    }
    EXPECT_TRUE(results[0] == results[1]);
    EXPECT_EQ(results[0]["KBMOVE3.DAT"], "nine");
}

// Only the move files of a set, by name.
Snapshot MoveFiles() {
    Snapshot moves;
    for (const auto& [name, bytes] : setdir::TakeSnapshot())
        if (name.rfind("KBSTART", 0) != 0 && name.rfind("KBEND", 0) != 0 && name.rfind("KBSCR", 0) != 0 &&
            name.rfind("KBBEST", 0) != 0)
            moves[name] = bytes;
    return moves;
}

TEST_F(LevelsSwapTest, MoveFilesChangeNamesAsTheLevelsDo) {
    struct Case {
        const char* name;
        Snapshot before;
        std::string from, to;
        Snapshot after;
    };
    const Case Cases[] = {
        {"both", {{"KBMOVE3.DAT", "m3"}, {"KBMOVE9.DAT", "m9"}}, "3", "9",
         {{"KBMOVE3.DAT", "m9"}, {"KBMOVE9.DAT", "m3"}}},
        {"only from", {{"KBMOVE3.DAT", "m3"}}, "3", "9", {{"KBMOVE9.DAT", "m3"}}},
        {"only to", {{"KBMOVE9.DAT", "m9"}}, "3", "9", {{"KBMOVE3.DAT", "m9"}}},
        {"neither", {{"KBMOVE4.DAT", "m4"}}, "3", "9", {{"KBMOVE4.DAT", "m4"}}},
        {"names in another case keep their spelling", {{"kbmove3.dat", "m3"}, {"KBMOVE9.DAT", "m9"}}, "3", "9",
         {{"kbmove3.dat", "m9"}, {"KBMOVE9.DAT", "m3"}}},
        {"one level with itself", {{"KBMOVE5.DAT", "m5"}}, "5", "5", {{"KBMOVE5.DAT", "m5"}}},
        {"7 and 07 are two files", {{"KBMOVE7.DAT", "a"}, {"KBMOVE07.DAT", "b"}}, "7", "07",
         {{"KBMOVE7.DAT", "b"}, {"KBMOVE07.DAT", "a"}}},
        {"07 names its own file", {{"KBMOVE7.DAT", "a"}, {"KBMOVE07.DAT", "b"}, {"KBMOVE3.DAT", "c"}}, "07", "3",
         {{"KBMOVE7.DAT", "a"}, {"KBMOVE07.DAT", "c"}, {"KBMOVE3.DAT", "b"}}},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        setdir::TempSetDir caseDir;
        ASSERT_TRUE(caseDir.Ok());
        fake::Reset();
        levels::ResetState();
        WriteSet();
        for (const auto& [name, bytes] : c.before) setdir::WriteBytes(name, bytes);
        EXPECT_EQ(RunKbm(SwapScript({c.from, c.to})), 0);
        EXPECT_TRUE(MoveFiles() == c.after);
    }
}

TEST_F(LevelsSwapTest, SevenAndOhSevenNameDifferentMoveFilesButWriteTheSameLevelField) {
    Snapshot results[2];
    const char* const Typed[2] = {"7", "07"};
    for (int i = 0; i < 2; ++i) {
        setdir::TempSetDir typedDir;
        ASSERT_TRUE(typedDir.Ok());
        fake::Reset();
        levels::ResetState();
        WriteSet();
        setdir::WriteBytes(levels::MoveFileName(Typed[i]), "moves of 7");
        EXPECT_EQ(RunKbm(SwapScript({Typed[i], "3"})), 0);
        results[i] = setdir::TakeSnapshot();
        EXPECT_EQ(results[i]["KBMOVE3.DAT"], "moves of 7");
        EXPECT_EQ(results[i].count(levels::MoveFileName(Typed[i])), 0u);
    }
    EXPECT_EQ(results[0]["KBSCR.DAT"], results[1]["KBSCR.DAT"]);
    EXPECT_EQ(results[0]["KBSCR.DAT"].substr(levels::ScoreboardLevelRecord(7, 1) * 25, 3), "\x02" "07");
    EXPECT_EQ(results[0]["KBSCR.DAT"].substr(levels::ScoreboardLevelRecord(7, 2) * 25, 3), "\x02" "10");
}

// From is asked again while it lies beyond the finishing file too, as To is beyond the starting one.
TEST_F(LevelsSwapTest, LevelBeyondEitherLayoutFileIsAskedForAgainSilently) {
    WriteSet(10, 5);
    const Snapshot expected = Swapped(setdir::TakeSnapshot(), 2, 4, {"02", "04", "10", "10"});
    // from: 8 (in the starting file only), the offered 99, then 2; to: 6, then 4
    EXPECT_EQ(RunKbm(SwapScript({"8", "Enter", "2", "6", "4"})), 0);
    EXPECT_TRUE(setdir::TakeSnapshot() == expected);
    EXPECT_TRUE(fake::Tones.empty());
    EXPECT_EQ(fake::StepsLeft(), 0u);
}

// Answers of a run in a child process: status, the kept line, the message row of the screen, and
// whether the set is as it was.
std::string RunAndDescribe(const std::vector<fake::Step>& steps, const Snapshot& before) {
    const int status = RunKbm(steps);
    std::string answer = std::to_string(status) + "|";
    answer += fake::ReportedLines.empty() ? "(none)" : fake::ReportedLines[0];
    answer += setdir::TakeSnapshot() == before ? "|unchanged" : "|changed";
    answer += fake::SignalHolds.empty() ? "|nothing held" : "|held";
    return answer;
}

// The set with a move file for level 3; every file and the folder writable by the ordinary user
// a case then runs as, until the case spoils one of them.
void WriteSetAnyoneMayChange() {
    WriteSet();
    setdir::WriteBytes("KBMOVE3.DAT", "three");
    for (const char* name : {"KBSTART.DAT", "KBEND.DAT", "KBSCR.DAT", "KBBEST.DAT", "KBMOVE3.DAT"}) chmod(name, 0666);
    chmod(".", 0777);
}

TEST_F(LevelsSwapTest, MissingFilesEndTheProgramWithTheirMessageAndLeaveTheSetAsItWas) {
    struct Case {
        const char* name;
        std::function<void()> spoil;
        std::string message;
    };
    const Case Cases[] = {
        {"read-only scoreboard", [] { chmod("KBSCR.DAT", 0444); },
         "Scoreboard file KBSCR.DAT missing. Program terminated."},
        {"no best-scores file", [] { unlink("KBBEST.DAT"); },
         "Best scores file KBBEST.DAT missing. Program terminated."},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        setdir::TempSetDir caseDir;
        ASSERT_TRUE(caseDir.Ok());
        fake::Reset();
        levels::ResetState();
        WriteSetAnyoneMayChange();
        c.spoil();
        const Snapshot before = setdir::TakeSnapshot();
        const std::string answer = setdir::AsOrdinaryUser([&] {
            std::string a = RunAndDescribe(SwapScript({"3", "9"}), before);
            // The message stands at column 1, row 2 inside the main window, light red blinking on blue.
            a += "|" + picture::ScreenRows(2, 3, 1 + static_cast<int>(c.message.size()), 3)[0];
            for (std::size_t i = 0; i < c.message.size(); ++i)
                if (picture::AttrAt(2 + static_cast<int>(i), 3) != 0x9C) return a + "|wrong colours";
            return a;
        });
        EXPECT_EQ(answer, "0|" + c.message + "|unchanged|nothing held|" + c.message);
    }
}

TEST_F(LevelsSwapTest, BestScoresFileFoundAtALaterAttemptServesTheSwap) {
    WriteSet();
    const Snapshot expected = Swapped(setdir::TakeSnapshot(), 3, 9, {"03", "09", "10", "10"});
    levels::BestScoresBusy = 4;
    EXPECT_EQ(RunKbm(SwapScript({"3", "9"})), 0);
    EXPECT_EQ(levels::BestScoresAttempts, 5);
    EXPECT_TRUE(fake::ReportedLines.empty());
    EXPECT_TRUE(setdir::TakeSnapshot() == expected);
}

// Whatever stops a swap is found before the first byte changes: the run-time error report ends the
// program and every file of the set is as it was.
TEST_F(LevelsSwapTest, AFaultFoundByTheChecksLeavesEveryFileUnchanged) {
    struct Case {
        const char* name;
        std::function<void()> spoil;
        std::string from, to;
        int status;
        std::string report;
    };
    const Case Cases[] = {
        {"short scoreboard", [] { setdir::WriteBytes("KBSCR.DAT", setdir::ScoreboardBytes(1000)); }, "3", "9", 100,
         "Runtime error 100 at read of KBSCR.DAT."},
        {"scoreboard one record short", [] { setdir::WriteBytes("KBSCR.DAT", setdir::ScoreboardBytes(1979)); },
         "3", "99", 100, "Runtime error 100 at read of KBSCR.DAT."},
        {"short best-scores file", [] { setdir::WriteBytes("KBBEST.DAT", setdir::BestScoresBytes().substr(1)); },
         "3", "9", 100, "Runtime error 100 at read of KBBEST.DAT."},
        {"MOVES.TMP already there",
         [] {
             setdir::WriteBytes("KBMOVE9.DAT", "nine");
             setdir::WriteBytes("MOVES.TMP", "someone's");
         },
         "3", "9", 17, "Runtime error 17 at rename of MOVES.TMP."},
        {"moves.tmp in another case",
         [] {
             setdir::WriteBytes("KBMOVE9.DAT", "nine");
             setdir::WriteBytes("moves.tmp", "someone's");
         },
         "3", "9", 17, "Runtime error 17 at rename of moves.tmp."},
        // A move file must be a plain file; a FIFO is never opened (it would wait for a writer). The
        // number is the one the system gives.
        {"a folder under a move file's name", [] { mkdir("KBMOVE9.DAT", 0755); }, "3", "9", EISDIR,
         "Runtime error 21 at check of KBMOVE9.DAT."},
        {"a link that leads nowhere", [] { ASSERT_EQ(symlink("GONE.DAT", "KBMOVE9.DAT"), 0); }, "3", "9", ENOENT,
         "Runtime error 2 at check of KBMOVE9.DAT."},
        {"a FIFO under a move file's name", [] { mkfifo("kbmove9.dat", 0644); }, "3", "9", 22,
         "Runtime error 22 at check of kbmove9.dat."},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        setdir::TempSetDir caseDir;
        ASSERT_TRUE(caseDir.Ok());
        fake::Reset();
        levels::ResetState();
        WriteSet();
        setdir::WriteBytes("KBMOVE3.DAT", "three");
        c.spoil();
        const Snapshot before = setdir::TakeSnapshot();
        EXPECT_EQ(RunAndDescribe(SwapScript({c.from, c.to}), before),
                  std::to_string(c.status) + "|" + c.report + "|unchanged|nothing held");
    }
}

// Faults that only an ordinary user meets (root writes where the modes say no).
TEST_F(LevelsSwapTest, AFileOrFolderThatRefusesWritingLeavesEveryFileUnchanged) {
    struct Case {
        const char* name;
        const char* readOnly;  // this one gets mode 0555 or 0444
        std::string answer;
    };
    const Case Cases[] = {
        {"names cannot change in the folder", ".",
         "13|Runtime error 13 at rename of KBMOVE3.DAT.|unchanged|nothing held"},
        {"read-only finishing layout", "KBEND.DAT", "13|Runtime error 13 at open of KBEND.DAT.|unchanged|nothing held"},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        setdir::TempSetDir caseDir;
        ASSERT_TRUE(caseDir.Ok());
        fake::Reset();
        levels::ResetState();
        WriteSetAnyoneMayChange();
        chmod(c.readOnly, std::string(c.readOnly) == "." ? 0555 : 0444);
        const Snapshot before = setdir::TakeSnapshot();
        const std::string answer =
            setdir::AsOrdinaryUser([&] { return RunAndDescribe(SwapScript({"3", "9"}), before); });
        chmod(".", 0700);
        EXPECT_EQ(answer, c.answer);
    }
}

}  // namespace

// kbm swap must leave the set byte for byte as the S command does when the levels are typed as the
// move files spell them.
TEST_F(LevelsSwapTest, TheBatchSwapLeavesWhatTheSwapCommandLeaves) {
    struct Case {
        const char* name;
        Snapshot moveFiles;
        std::string typedFrom, typedTo;  // at the S command's prompts
        std::string from, to;            // to kbm swap
    };
    const Case Cases[] = {
        {"both move files", {{"KBMOVE03.DAT", "m3"}, {"KBMOVE12.DAT", "m12"}}, "03", "12", "3", "12"},
        {"only from", {{"KBMOVE03.DAT", "m3"}}, "03", "12", "3", "12"},
        {"only to", {{"KBMOVE12.DAT", "m12"}}, "03", "12", "03", "12"},
        {"neither", {{"KBMOVE4.DAT", "m4"}}, "3", "12", "3", "12"},
        {"7 spelt 7, given as 07", {{"KBMOVE7.DAT", "m7"}, {"KBMOVE2.DAT", "m2"}}, "7", "2", "07", "2"},
        {"07 spelt 07, given as 7", {{"KBMOVE07.DAT", "m7"}}, "07", "04", "7", "4"},
        {"7 spelt 7, to 12", {{"KBMOVE7.DAT", "m7"}}, "7", "12", "7", "12"},
        {"a level with itself", {{"KBMOVE05.DAT", "m5"}}, "05", "05", "5", "5"},
        {"first and last", {{"KBMOVE01.DAT", "m1"}, {"KBMOVE99.DAT", "m99"}}, "01", "99", "99", "1"},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        Snapshot results[2];
        for (int run = 0; run < 2; ++run) {
            setdir::TempSetDir caseDir;
            ASSERT_TRUE(caseDir.Ok());
            fake::Reset();
            levels::ResetState();
            WriteSet();
            for (const auto& [name, bytes] : c.moveFiles) setdir::WriteBytes(name, bytes);
            if (run == 0) {
                EXPECT_EQ(RunKbm(SwapScript({c.typedFrom, c.typedTo})), 0);
            } else {
                std::string args[] = {"swap", c.from, c.to};
                char* argv[] = {args[0].data(), args[1].data(), args[2].data(), nullptr};
                EXPECT_EQ(batch::RunSwap(3, argv), 0);
            }
            results[run] = setdir::TakeSnapshot();
        }
        EXPECT_TRUE(results[0] == results[1]);
        for (const auto& [name, bytes] : results[0])
            EXPECT_EQ(results[1].count(name) ? results[1][name] == bytes : false, true) << name;
    }
}

namespace {

void PutBack(const Snapshot& set) {
    for (const auto& entry : setdir::TakeSnapshot()) std::remove(entry.first.c_str());
    setdir::RemoveHistory();
    for (const auto& [name, bytes] : set) setdir::WriteBytes(name, bytes);
}

void FreshState() {
    support::FreshProgram();
}

// Runs a swap of 3 and 9 that may be cut short by a crash; then a start recovers the set.
long SwapOperations = 0;  // the file operations of the last swap
bool CrashedSwap() {
    bool crashed = false;
    fake::Push(SwapScript({"3", "9"}));
    try {
        shell::RunProgram();
    } catch (const fake::Crashed&) {
        crashed = true;
    } catch (const fake::ProgramEnded&) {
    }
    SwapOperations = fake::FileOperations;
    FreshState();
    levels::RecoverSet();
    return crashed;
}

}  // namespace

// For each way the move files can stand: a kill, a power cut (unflushed writes dropped, or the last
// one torn) or a failing operation at every file operation of the swap, journal included. A start
// afterwards finds the set byte for byte as it was or as the whole swap leaves it, nothing left over.
TEST_F(LevelsSwapTest, AKillPowerCutOrFailureAtAnyFileOperationLeavesTheSetAsItWasOrSwapped) {
    struct Case {
        const char* name;
        bool from, to;  // move files of levels 3 and 9
    };
    const Case Cases[] = {{"both move files", true, true},
                          {"only from's", true, false},
                          {"only to's", false, true},
                          {"neither", false, false}};
    const fake::PowerCut Cuts[] = {fake::PowerCut::None, fake::PowerCut::DropUnflushed, fake::PowerCut::TearLast};
    const char* const CutNames[] = {"kill", "power cut", "torn write"};
    int points = 0, mixed = 0, errorPoints = 0;
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        setdir::TempSetDir caseDir;
        ASSERT_TRUE(caseDir.Ok());
        FreshState();
        WriteSet();
        if (c.from) setdir::WriteBytes("KBMOVE3.DAT", "three");
        if (c.to) setdir::WriteBytes("KBMOVE9.DAT", "nine");
        const Snapshot before = setdir::TakeSnapshot();
        Snapshot after = Swapped(before, 3, 9, {"03", "09", "10", "10"});
        after.erase("KBMOVE3.DAT");
        after.erase("KBMOVE9.DAT");
        if (c.from) after["KBMOVE9.DAT"] = "three";
        if (c.to) after["KBMOVE3.DAT"] = "nine";

        EXPECT_FALSE(CrashedSwap());
        const long operations = SwapOperations;
        ASSERT_TRUE(setdir::TakeSnapshot() == after);
        ASSERT_GT(operations, 8);
        for (int cut = 0; cut < 3; ++cut)
            for (long at = 1; at <= operations; ++at) {
                SCOPED_TRACE(std::string(CutNames[cut]) + " before operation " + std::to_string(at));
                PutBack(before);
                FreshState();
                fake::FileFaults.crashAt = at;
                fake::FileFaults.power = Cuts[cut];
                EXPECT_TRUE(CrashedSwap());
                const Snapshot now = setdir::TakeSnapshot();
                ++points;
                if (now != before && now != after) ++mixed;
                EXPECT_TRUE(now == before || now == after);
            }
        for (long at = 1; at <= operations; ++at) {
            SCOPED_TRACE("failure at operation " + std::to_string(at));
            PutBack(before);
            FreshState();
            fake::FileFaults.failAt = at;
            fake::FileFaults.failError = at % 2 ? EIO : ENOSPC;
            fake::Push(SwapScript({"3", "9"}));
            int status = 0;
            try {
                status = shell::RunProgram();
            } catch (const fake::ProgramEnded& e) {
                status = e.status;
            }
            ++errorPoints;
            const Snapshot now = setdir::TakeSnapshot();
            if (at >= operations - 1) {
                // The folders' last flushes, once the journal is in the history: the swap stands.
                EXPECT_EQ(status, 0);
                EXPECT_TRUE(now == after);
                continue;
            }
            EXPECT_NE(status, 0);
            EXPECT_TRUE(now == before);
            ASSERT_EQ(fake::ReportedLines.size(), 2u);
            EXPECT_NE(fake::ReportedLines[1].find("the level set is as it was"), std::string::npos)
                << fake::ReportedLines[1];
        }
    }
    std::printf("[ measured ] swap: %d crash points (kill, power cut, torn write), %d left a mixed set; %d error "
                "points\n",
                points, mixed, errorPoints);
}

// No level could pass the prompt: the Swap says so as Modify does and ends, instead of asking for ever.
TEST_F(LevelsSwapTest, ALayoutFileWithoutAFullLevelEndsTheSwapWithNoFullLevel) {
    for (const char* empty : {"KBSTART.DAT", "KBEND.DAT"}) {
        SCOPED_TRACE(empty);
        setdir::TempSetDir caseDir;
        ASSERT_TRUE(caseDir.Ok());
        FreshState();
        WriteSet();
        setdir::WriteBytes(empty, setdir::LayoutBytes(1, 1).substr(0, 6 * 15));
        const Snapshot before = setdir::TakeSnapshot();
        std::vector<fake::Step> steps;
        AnswerField(steps, "S", 1);
        // the three names as offered, then a key for the message
        steps.insert(steps.end(), {fake::Enter, fake::Enter, fake::Enter, fake::Key(' ')});
        fake::Push(steps);
        bool waited = false;
        try {
            shell::RunProgram();
        } catch (const fake::ScriptExhausted&) {
            waited = true;  // for the next command
        }
        EXPECT_TRUE(waited);
        EXPECT_NE(picture::ScreenRows(1, 4, 80, 4)[0].find("Choose action. F"), std::string::npos);
        EXPECT_EQ(fake::Tones, support::ErrorCueTones);
        EXPECT_TRUE(setdir::TakeSnapshot() == before);
    }
}

// The finishing layout must be another file than the starting one: the same entry in another case,
// or another name of the same file, is refused with the error cue and asked for again.
TEST_F(LevelsSwapTest, TheStartingLayoutNamedAgainForTheFinishingOneIsRefused) {
    for (const char* second : {"kbstart.dat", "LINKED.DAT"}) {
        SCOPED_TRACE(second);
        setdir::TempSetDir caseDir;
        ASSERT_TRUE(caseDir.Ok());
        FreshState();
        WriteSet();
        ASSERT_EQ(link("KBSTART.DAT", "LINKED.DAT"), 0);
        Snapshot expected = Swapped(setdir::TakeSnapshot(), 3, 9, {"03", "09", "10", "10"});
        expected["LINKED.DAT"] = expected["KBSTART.DAT"];
        std::vector<fake::Step> steps;
        AnswerField(steps, "S", 1);
        steps.push_back(fake::Enter);
        AnswerField(steps, second, 12);
        const std::vector<fake::Step> rest = SwapScript({"3", "9"});
        steps.insert(steps.end(), rest.begin() + 3, rest.end());  // KBEND.DAT as offered, and on
        EXPECT_EQ(RunKbm(steps), 0);
        EXPECT_EQ(fake::Tones, support::ErrorCueTones);
        EXPECT_TRUE(setdir::TakeSnapshot() == expected);
    }
}

// The folder is read only for a name not found as typed, and at most once for each: a layout file
// typed in another case is found once at its prompt, and an absent move file once.
TEST_F(LevelsSwapTest, TheFolderIsReadAtMostOnceForEachNameNotFoundAsTyped) {
    struct Case {
        const char* name;
        std::vector<std::string> names;
        bool moveFiles;
        long reads;
    };
    const Case Cases[] = {
        {"names as stored, both move files", {}, true, 1},                // MOVES.TMP
        {"names as stored, no move files", {}, false, 2},                 // KBMOVE3.DAT, KBMOVE9.DAT
        {"layouts in small letters", {"kbstart.dat", "kbend.dat"}, true, 3},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        setdir::TempSetDir caseDir;
        ASSERT_TRUE(caseDir.Ok());
        FreshState();
        WriteSet();
        if (c.moveFiles) {
            setdir::WriteBytes("KBMOVE3.DAT", "three");
            setdir::WriteBytes("KBMOVE9.DAT", "nine");
        }
        Snapshot expected = Swapped(setdir::TakeSnapshot(), 3, 9, {"03", "09", "10", "10"});
        if (c.moveFiles) std::swap(expected["KBMOVE3.DAT"], expected["KBMOVE9.DAT"]);
        EXPECT_EQ(RunKbm(SwapScript({"3", "9"}, c.names)), 0);
        EXPECT_TRUE(setdir::TakeSnapshot() == expected);
        EXPECT_EQ(fake::FolderReads, c.reads);
    }
    // No best-scores file: eleven attempts to open it, one look into the folder.
    setdir::TempSetDir caseDir;
    ASSERT_TRUE(caseDir.Ok());
    FreshState();
    WriteSet();
    std::remove("KBBEST.DAT");
    EXPECT_EQ(RunKbm(SwapScript({"3", "9"})), 0);
    EXPECT_EQ(levels::BestScoresAttempts, 11);
    EXPECT_EQ(fake::FolderReads, 1);
}

// A disk that fails the swap and then every attempt to put it back: the report says that the next
// start restores the set (and never to run the swap again over it), and the next start does.
TEST_F(LevelsSwapTest, ASwapThatCannotBePutBackIsRestoredByTheNextStart) {
    WriteSet();
    setdir::WriteBytes("KBMOVE3.DAT", "three");
    const Snapshot before = setdir::TakeSnapshot();
    fake::FileFaults.failAt = 7;  // after the history folder is made: the second write of the swap (the finishing file's), and everything after it
    fake::FileFaults.failCount = 1000;
    EXPECT_EQ(RunKbm(SwapScript({"3", "9"})), EIO);
    ASSERT_EQ(fake::ReportedLines.size(), 2u);
    EXPECT_EQ(fake::ReportedLines[0], "Runtime error 5 at write of KBEND.DAT.");
    EXPECT_EQ(fake::ReportedLines[1],
              "kbm: KBEND.DAT: Input/output error; the level set is half-changed and could not be put back; check "
              "the file and the disk, and the next start of kbm puts it back as it was");
    FreshState();
    const levels::Recovery recovery = levels::RecoverSet();
    EXPECT_EQ(recovery.kind, levels::Recovery::Kind::Restored);
    EXPECT_EQ(recovery.message, "kbm: the swap of levels 3 and 9 was interrupted; the level set was put back as it "
                                "was before it");
    EXPECT_TRUE(setdir::TakeSnapshot() == before);
}
