// The history of changes: each kind of change, its undo and its redo killed, cut off by a power cut
// or failed at every file operation; once recovered, the set is as before or as after that step, and
// the history agrees with the files. What the history keeps, and what refuses a change.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "batch/commands.h"
#include "batch/set_order.h"
#include "levels/history.h"
#include "levels/history_undo.h"
#include "levels/set_change.h"
#include "platform/fake/fake_files.h"
#include "platform/fake/fake_platform.h"
#include "support/arguments.h"
#include "support/level_set_dir.h"

namespace {

using setdir::Snapshot;

int Kbm(const char* command, std::vector<std::string> args) {
    args.insert(args.begin(), command);
    // The commands' lines on stderr are not what is tested; a crash in the middle ends the capture too.
    struct Quiet {
        Quiet() { testing::internal::CaptureStderr(); }
        ~Quiet() { testing::internal::GetCapturedStderr(); }
    } quiet;
    return support::RunWithArguments([command](int argc, char** argv) { return batch::RunCommand(command, argc, argv); },
                                     std::move(args));
}

// The set's files and the history's entries, as "KBMHIST/<entry>".
Snapshot Everything() {
    Snapshot all = setdir::TakeSnapshot();
    for (const std::string& name : setdir::EntryNames(levels::HistoryFolder))
        all[std::string(levels::HistoryFolder) + "/" + name] = setdir::ReadBytes(std::string(levels::HistoryFolder) + "/" + name);
    return all;
}

void PutEverything(const Snapshot& all) {
    for (const auto& [name, bytes] : setdir::TakeSnapshot()) std::remove(name.c_str());
    setdir::RemoveHistory();
    for (const auto& [name, bytes] : all) {
        if (name.rfind(levels::HistoryFolder, 0) == 0) mkdir(levels::HistoryFolder, 0700);
        setdir::WriteBytes(name, bytes);
    }
}

Snapshot SetOnly(const Snapshot& all) {
    Snapshot set;
    for (const auto& [name, bytes] : all)
        if (name.rfind(levels::HistoryFolder, 0) != 0) set[name] = bytes;
    return set;
}

// The newest entry, if any, left the files as they are; `entries` is how many there are.
::testing::AssertionResult HistoryAgrees(std::size_t entries) {
    std::vector<levels::HistoryEntry> found;
    levels::ReadHistory(found);
    if (found.size() != entries) return ::testing::AssertionFailure() << found.size() << " entries, not " << entries;
    if (found.empty()) return ::testing::AssertionSuccess();
    const levels::HistoryEntry& newest = found.back();
    if (!newest.problem.empty()) return ::testing::AssertionFailure() << "the newest entry: " << newest.problem;
    for (const levels::FileAfter& a : newest.journal.record.after) {
        levels::PlannedFile file;
        levels::ReadPlannedFile(a.name, file);
        const bool same = a.size == levels::Absent ? !file.there
                                                   : file.there && long(file.bytes.size()) == a.size && levels::Hash(file.bytes) == a.hash;
        if (!same) return ::testing::AssertionFailure() << a.name << " is not as entry " << newest.number << " left it";
    }
    return ::testing::AssertionSuccess();
}

struct HistoryTest : ::testing::Test {
    void SetUp() override {
        fake::Reset();
        fake::ResetFiles();
        ASSERT_TRUE(dir.Ok());
    }
    void TearDown() override { fake::ResetFiles(); }

    // Every crash and error point of `step` from `start` (set and history): once recovered, the set
    // is as before the step with `entries` entries, or as after it with one more, and the newest
    // agrees with the files. Returns the set after the step.
    Snapshot EveryPoint(const char* name, const Snapshot& start, std::size_t entries, const std::function<int()>& step) {
        PutEverything(start);
        fake::ResetFiles();
        EXPECT_EQ(step(), 0) << name;
        const long operations = fake::FileOperations;
        const Snapshot afterAll = Everything();
        const Snapshot before = SetOnly(start), after = SetOnly(afterAll);
        const int first = points, firstMixed = mixed;
        EXPECT_NE(before, after) << name;
        EXPECT_TRUE(HistoryAgrees(entries + 1)) << name;
        for (int way = 0; way < 4; ++way)
            for (long at = 1; at <= operations; ++at) {
                SCOPED_TRACE(std::string(name) + ": way " + std::to_string(way) + ", operation " + std::to_string(at));
                PutEverything(start);
                fake::ResetFiles();
                if (way < 3) {
                    fake::FileFaults.crashAt = at;
                    fake::FileFaults.power = way == 0 ? fake::PowerCut::None
                                             : way == 1 ? fake::PowerCut::DropUnflushed
                                                        : fake::PowerCut::TearLast;
                } else {
                    fake::FileFaults.failAt = at;
                }
                try {
                    step();
                } catch (const fake::Crashed&) {
                }
                fake::ResetFiles();
                levels::ResetSetChangeState();
                levels::RecoverSet();
                const Snapshot now = setdir::TakeSnapshot();
                ++points;
                const bool old = now == before, made = now == after;
                if (!old && !made) ++mixed;
                EXPECT_TRUE(old || made);
                EXPECT_TRUE(HistoryAgrees(made ? entries + 1 : entries));
            }
        std::printf("[ measured ] %s: %ld file operations, %d points, %d mixed\n", name, operations, points - first,
                    mixed - firstMixed);
        PutEverything(afterAll);
        return afterAll;
    }

    setdir::TempSetDir dir;
    int points = 0, mixed = 0;
};

Snapshot Set(int levels) {
    return {{"KBSTART.DAT", setdir::LayoutBytes(levels, 1)},
            {"KBEND.DAT", setdir::LayoutBytes(levels, 2)},
            {"KBSCR.DAT", setdir::ScoreboardBytes(1980)},
            {"KBBEST.DAT", setdir::BestScoresBytes()},
            {"KBMOVE2.DAT", "moves of 2"},
            {"KBMOVE5.DAT", "moves of 5"}};
}

// A Create and a Modify make their change as one SetChange, as the screen's commands do.
int CreateIn(const std::string& file, bool creates) {
    levels::SetChange change;
    change.what = "Create of level 1 in " + file;
    if (creates) change.creates = {file};
    change.writes = {{file, 0, setdir::LayoutBytes(1, 7)}};
    return levels::ApplyChange(change).error;
}
int ModifyLevel2() {
    levels::SetChange change;
    change.what = "Modify of level 2 in KBSTART.DAT";
    change.writes = {{"KBSTART.DAT", 105, setdir::LayoutBytes(1, 9)}};
    return levels::ApplyChange(change).error;
}

TEST_F(HistoryTest, EachKindOfChangeItsUndoAndItsRedoAreWholeAndAgreeWithTheHistory) {
    Snapshot other = Set(5);
    other["KBSTART.DAT"] = setdir::LayoutBytes(5, 4);
    struct Case {
        const char* name;
        std::function<int()> change;
    } const Cases[] = {
        {"swap", [] { return Kbm("swap", {"2", "5"}); }},
        {"move", [] { return Kbm("move", {"1", "4"}); }},
        {"reorder", [] { return Kbm("reorder", {"3,1,2,4,6,5"}); }},
        {"import", [] { return Kbm("import", {"set.txt"}); }},
        {"Create of a new file", [] { return CreateIn("NEW.DAT", true); }},
        {"Modify", [] { return ModifyLevel2(); }},
    };
    for (const Case& c : Cases) {
        // The import's text, made by export from another set.
        PutEverything(other);
        testing::internal::CaptureStdout();
        Kbm("export", {});
        const std::string text = testing::internal::GetCapturedStdout();
        Snapshot start = Set(6);
        start["set.txt"] = text;
        const Snapshot changed = EveryPoint(c.name, start, 0, c.change);
        const Snapshot undone = EveryPoint((std::string(c.name) + ", undo").c_str(), changed, 1, [] { return Kbm("undo", {}); });
        EXPECT_EQ(SetOnly(undone), SetOnly(start)) << c.name << ": undo gives the bytes before the change";
        const Snapshot redone = EveryPoint((std::string(c.name) + ", redo").c_str(), undone, 2, [] { return Kbm("redo", {}); });
        EXPECT_EQ(SetOnly(redone), SetOnly(changed)) << c.name << ": redo gives the bytes after it";
    }
    EXPECT_EQ(mixed, 0);
    std::printf("[ measured ] history: %d crash and error points over six kinds of change, their undos and redos; "
                "%d left a mixed set\n", points, mixed);
}

TEST_F(HistoryTest, UndoRefusesAFileChangedSinceAndForceSaysWhatItOverwrites) {
    PutEverything(Set(6));
    ASSERT_EQ(Kbm("swap", {"1", "2"}), 0);
    std::string start = setdir::ReadBytes("KBSTART.DAT");
    start[200] = 'x';  // level 2, by hand
    setdir::WriteBytes("KBSTART.DAT", start);
    const Snapshot edited = Everything();
    EXPECT_EQ(Kbm("undo", {}), 1);
    EXPECT_EQ(Everything(), edited) << "a refused undo changes nothing";
    EXPECT_EQ(Kbm("undo", {"--force"}), 0);
    EXPECT_EQ(setdir::TakeSnapshot(), Set(6)) << "forced, every byte of the swap is taken back";
    EXPECT_TRUE(HistoryAgrees(2));
}

TEST_F(HistoryTest, UndoToAnEntryMakesTheSetAsItWasRightAfterIt) {
    const Snapshot start = Set(6);
    PutEverything(start);
    ASSERT_EQ(Kbm("swap", {"1", "2"}), 0);
    const Snapshot afterFirst = setdir::TakeSnapshot();
    ASSERT_EQ(Kbm("move", {"3", "6"}), 0);
    ASSERT_EQ(ModifyLevel2(), 0);
    ASSERT_EQ(Kbm("undo", {}), 0);  // an undo in between is taken back too
    ASSERT_EQ(Kbm("undo", {"--to", "1"}), 0);
    EXPECT_EQ(setdir::TakeSnapshot(), afterFirst);
    ASSERT_EQ(Kbm("undo", {}), 0);
    EXPECT_EQ(setdir::TakeSnapshot(), start);
    EXPECT_EQ(Kbm("undo", {}), 1) << "nothing older to take back";
    EXPECT_EQ(Kbm("undo", {"--to", "9"}), 1) << "no such entry";
}

TEST_F(HistoryTest, AnyOtherChangeEndsWhatRedoCanMake) {
    PutEverything(Set(6));
    ASSERT_EQ(Kbm("swap", {"1", "2"}), 0);
    ASSERT_EQ(Kbm("undo", {}), 0);
    ASSERT_EQ(Kbm("move", {"3", "4"}), 0);
    EXPECT_EQ(Kbm("redo", {}), 1);
    const levels::HistoryState state = [] {
        std::vector<levels::HistoryEntry> entries;
        levels::ReadHistory(entries);
        return levels::StateOf(entries);
    }();
    EXPECT_EQ(state.done, std::vector<uint32_t>{3});
    EXPECT_TRUE(state.undone.empty());
}

TEST_F(HistoryTest, TheNewest50EntriesAreKeptAndAChangeOfNoByteLeavesNone) {
    PutEverything(Set(6));
    for (int i = 0; i < 53; ++i) ASSERT_EQ(Kbm("swap", {"1", "2"}), 0);
    std::vector<levels::HistoryEntry> entries;
    ASSERT_EQ(levels::ReadHistory(entries), 0);
    ASSERT_EQ(entries.size(), levels::MostHistoryEntries);
    EXPECT_EQ(entries.front().number, 4u);
    EXPECT_EQ(entries.back().number, 53u);
    // The 54th change killed at each of its operations, the pruning's among them: the set as before
    // with its 50 entries, or as after with the new entry newest (and the oldest gone, or still
    // there where the pruning had not come to it).
    const Snapshot full = Everything();
    fake::ResetFiles();
    ASSERT_EQ(Kbm("swap", {"1", "2"}), 0);
    const long operations = fake::FileOperations;
    const Snapshot after = setdir::TakeSnapshot();
    for (long at = 1; at <= operations; ++at) {
        SCOPED_TRACE("kill before operation " + std::to_string(at));
        PutEverything(full);
        fake::ResetFiles();
        fake::FileFaults.crashAt = at;
        fake::FileFaults.power = fake::PowerCut::DropUnflushed;
        try {
            Kbm("swap", {"1", "2"});
        } catch (const fake::Crashed&) {
        }
        fake::ResetFiles();
        levels::ResetSetChangeState();
        levels::RecoverSet();
        const bool made = setdir::TakeSnapshot() == after;
        EXPECT_TRUE(made || SetOnly(Everything()) == SetOnly(full));
        ASSERT_EQ(levels::ReadHistory(entries), 0);
        EXPECT_EQ(entries.back().number, made ? 54u : 53u);
        EXPECT_TRUE(entries.size() == 50 || (made && entries.size() == 51)) << entries.size();
        EXPECT_TRUE(HistoryAgrees(entries.size()));
    }
    PutEverything(full);
    // The same rows written again change nothing, and leave no entry.
    levels::SetChange same;
    same.what = "Modify of level 1 in KBSTART.DAT";
    same.writes = {{"KBSTART.DAT", 0, setdir::ReadBytes("KBSTART.DAT").substr(0, 105)}};
    ASSERT_EQ(levels::ApplyChange(same).error, 0);
    ASSERT_EQ(levels::ReadHistory(entries), 0);
    EXPECT_EQ(entries.back().number, 53u);
}

// A history folder kbm cannot trust or write refuses every change before anything is written.
TEST_F(HistoryTest, AFolderThatCannotHoldAHistoryRefusesTheChange) {
    struct Case {
        const char* name;
        std::function<void()> plant;
        const char* reason;
    } const Cases[] = {
        {"a symbolic link",
         [] {
             mkdir("elsewhere", 0700);
             ASSERT_EQ(symlink("elsewhere", levels::HistoryFolder), 0);
         },
         "is a symbolic link"},
        {"a plain file", [] { setdir::WriteBytes(levels::HistoryFolder, "x"); }, "is not a folder"},
        {"a folder others may write",
         [] {
             mkdir(levels::HistoryFolder, 0700);
             chmod(levels::HistoryFolder, 0777);
         },
         "other users than its owner may write"},
        {"a folder holding what kbm never puts there",
         [] {
             mkdir(levels::HistoryFolder, 0700);
             setdir::WriteBytes(std::string(levels::HistoryFolder) + "/notes.txt", "mine");
         },
         "which kbm did not put there"},
    };
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        PutEverything(Set(6));
        unlink(levels::HistoryFolder);
        c.plant();
        const Snapshot before = setdir::TakeSnapshot();
        fake::ResetFiles();
        const levels::ChangeResult result = [] {
            levels::SetChange change;
            change.what = "Modify of level 2 in KBSTART.DAT";
            change.writes = {{"KBSTART.DAT", 105, setdir::LayoutBytes(1, 9)}};
            return levels::ApplyChange(change);
        }();
        EXPECT_EQ(result.operation, "history");
        EXPECT_NE(levels::HistoryFolderProblem().reason.find(c.reason), std::string::npos)
            << levels::HistoryFolderProblem().reason;
        EXPECT_EQ(fake::FileOperations, 0) << "nothing written";
        EXPECT_EQ(setdir::TakeSnapshot(), before);
        setdir::RemoveHistory();
        EXPECT_TRUE(setdir::EntryNames("elsewhere").empty()) << "nothing written where a link leads";
    }
}

}  // namespace

namespace {

// A folder anyone could have filled is never read whole: the newest entries only, as many as kbm keeps
// and a few more.
TEST_F(HistoryTest, AHistoryFolderOfManyEntriesIsReadOnlyAsFarAsKbmKeepsIt) {
    PutEverything(Set(6));
    mkdir(levels::HistoryFolder, 0700);
    for (uint32_t n = 1; n <= 300; ++n)
        setdir::WriteBytes(std::string(levels::HistoryFolder) + "/" + levels::EntryName(n), "KBMJOURN");
    std::vector<levels::HistoryEntry> entries;
    ASSERT_EQ(levels::ReadHistory(entries), 0);
    ASSERT_EQ(entries.size(), levels::MostHistoryEntries + 14);
    EXPECT_EQ(entries.back().number, 300u);
    EXPECT_EQ(entries.back().problem, "it is damaged");
    EXPECT_EQ(Kbm("undo", {}), 1) << "nothing usable to take back";
}

}  // namespace
