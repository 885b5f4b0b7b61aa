// kbm reorder and kbm import killed at every file operation, with and without a power cut: after
// the next start's recovery the set is the old one or the new one, never a mixture. An error at any
// operation leaves the old set, or the new one with the command's success.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "batch/layout_text.h"
#include "batch/set_order.h"
#include "support/arguments.h"
#include "support/level_set_dir.h"
#include "levels/set_change.h"
#include "platform/fake/fake_files.h"
#include "platform/fake/fake_platform.h"

namespace {

using setdir::Snapshot;

// Runs a batch command in this process, as `kbm` would with these arguments.
int RunCommand(int (*command)(int, char**), std::vector<std::string> args) {
    return support::RunWithArguments(command, std::move(args));
}

struct SetOrderCrashTest : ::testing::Test {
    void SetUp() override {
        fake::Reset();
        fake::ResetFiles();
        ASSERT_TRUE(dir.Ok());
    }
    void TearDown() override { fake::ResetFiles(); }

    void WriteSet(const Snapshot& files) {
        for (const auto& [name, bytes] : setdir::TakeSnapshot()) std::remove(name.c_str());
        setdir::RemoveHistory();
        for (const auto& [name, bytes] : files) setdir::WriteBytes(name, bytes);
    }

    // What export writes for `other`: the text the import tests bring into another set.
    std::string ExportOf(const Snapshot& other) {
        WriteSet(other);
        testing::internal::CaptureStdout();
        const int status = RunCommand(batch::RunExport, {"export"});
        const std::string text = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 0);
        return text;
    }

    void ResetFaults() {
        fake::ResetFiles();
        fake::FileFaults.noLinks = noLinks;
    }

    // Every crash point of `run` on `before`: once recovered the set is `before` or `after`. Each
    // file of `whole` is, even before the recovery, its old content or its new one (absent when it was).
    void CrashEverywhere(const Snapshot& before, const std::function<int()>& run,
                         const std::vector<std::string>& whole = {}) {
        WriteSet(before);
        ResetFaults();
        ASSERT_EQ(run(), 0);
        const long operations = fake::FileOperations;
        const Snapshot after = setdir::TakeSnapshot();
        ASSERT_NE(after, before);
        auto oldOrNew = [&](const Snapshot& now, const std::string& name) {
            auto same = [&](const Snapshot& set) {
                return set.count(name) == now.count(name) && (now.count(name) == 0 || set.at(name) == now.at(name));
            };
            return same(before) || same(after);
        };
        int mixed = 0, tried = 0, half = 0;
        for (fake::PowerCut cut : {fake::PowerCut::None, fake::PowerCut::DropUnflushed, fake::PowerCut::TearLast})
            for (long at = 1; at <= operations; ++at) {
                SCOPED_TRACE("crash (" + std::to_string(int(cut)) + ") before operation " + std::to_string(at));
                WriteSet(before);
                ResetFaults();
                fake::FileFaults.crashAt = at;
                fake::FileFaults.power = cut;
                bool crashed = false;
                try {
                    run();
                } catch (const fake::Crashed&) {
                    crashed = true;
                }
                EXPECT_TRUE(crashed);
                fake::ResetFiles();
                const Snapshot crashedSet = setdir::TakeSnapshot();
                for (const std::string& name : whole)
                    if (!oldOrNew(crashedSet, name)) {
                        ADD_FAILURE() << name << " is neither old nor new before the recovery";
                        ++half;
                    }
                levels::RecoverSet();
                const Snapshot now = setdir::TakeSnapshot();
                ++tried;
                if (now != before && now != after) ++mixed;
            }
        EXPECT_EQ(mixed, 0);
        std::printf("%ld file operations, each a crash point three ways: %d tried, %d left a mixed set, %d a file of %zu "
                    "neither old nor new before the recovery\n",
                    operations, tried, mixed, half, whole.size());
        // A failing disk instead: the command puts back what it changed, or the change stands and it says so.
        for (long at = 1; at <= operations; ++at) {
            SCOPED_TRACE("error at operation " + std::to_string(at));
            WriteSet(before);
            ResetFaults();
            fake::FileFaults.failAt = at;
            const int status = run();
            fake::ResetFiles();
            const Snapshot now = setdir::TakeSnapshot();
            auto names = [&](const Snapshot& set) {
                std::string d;
                for (const auto& [n, b] : set)
                    d += " " + n + (before.count(n) && before.at(n) == b ? "=old" : after.count(n) && after.at(n) == b ? "=new" : "=?");
                return d;
            };
            // A backup that could not be removed once the change stood is litter the next start removes.
            levels::RecoverSet();
            const Snapshot recovered = setdir::TakeSnapshot();
            if (status == 0) {
                EXPECT_TRUE(recovered == after) << names(recovered);
            } else {
                EXPECT_TRUE(now == before) << "status " << status << names(now);
                EXPECT_TRUE(recovered == now) << "a recovery changed what the command left";
            }
        }
    }

    setdir::TempSetDir dir;
    bool noLinks = false;
};

Snapshot Set(int levels) {
    return {{"KBSTART.DAT", setdir::LayoutBytes(levels, 1)},
            {"KBEND.DAT", setdir::LayoutBytes(levels, 2)},
            {"KBSCR.DAT", setdir::ScoreboardBytes(1980)},
            {"KBBEST.DAT", setdir::BestScoresBytes()}};
}

TEST_F(SetOrderCrashTest, ReorderIsWholeOrNotAtAll) {
    Snapshot before = Set(12);
    // A cycle of three move files, a chain into a free name, and one that stays.
    before["KBMOVE01.DAT"] = "m1";
    before["KBMOVE02.DAT"] = "m2";
    before["KBMOVE03.DAT"] = "m3";
    before["KBMOVE05.DAT"] = "m5";
    before["KBMOVE12.DAT"] = "m12";
    CrashEverywhere(before, [] { return RunCommand(batch::RunReorder, {"reorder", "2,3,1,4,6,5,7-11,12"}); });
}

TEST_F(SetOrderCrashTest, ImportChangesBothLayoutFilesAsOne) {
    struct Case {
        const char* name;
        int levelsBefore, levelsText;
        bool startThere;
    } const Cases[] = {
        {"more levels", 4, 6, true},
        {"fewer levels, a starting file not there yet", 6, 3, false},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        // The text, made by export on another set.
        Snapshot other = Set(c.levelsText);
        other["KBSTART.DAT"] = setdir::LayoutBytes(c.levelsText, 3);
        Snapshot before = Set(c.levelsBefore);
        before["set.txt"] = ExportOf(other);
        if (!c.startThere) before.erase("KBSTART.DAT");
        CrashEverywhere(before, [] { return RunCommand(batch::RunImport, {"import", "set.txt"}); },
                        {"KBSTART.DAT", "KBEND.DAT"});
        // Without hard links the files are written in place: still one change once recovered.
        noLinks = true;
        CrashEverywhere(before, [] { return RunCommand(batch::RunImport, {"import", "set.txt"}); });
        noLinks = false;
    }
}

TEST_F(SetOrderCrashTest, AnInterruptedChangeIsPutBackFirstAndADryRunLeavesItAlone) {
    Snapshot before = Set(6);
    before["set.txt"] = batch::SetLayoutText(batch::LayoutSectionText(before["KBSTART.DAT"], false).text,
                                             batch::LayoutSectionText(before["KBEND.DAT"], false).text);
    WriteSet(before);
    fake::ResetFiles();
    ASSERT_EQ(RunCommand(batch::RunSwap, {"swap", "1", "6"}), 0);
    const Snapshot swapped = setdir::TakeSnapshot();
    // Killed half-way through a reorder: its journal stays.
    WriteSet(before);
    fake::ResetFiles();
    fake::FileFaults.crashAt = 7;
    EXPECT_THROW(RunCommand(batch::RunReorder, {"reorder", "6-1"}), fake::Crashed);
    fake::ResetFiles();
    const Snapshot interrupted = setdir::TakeSnapshot();
    ASSERT_EQ(interrupted.count(levels::JournalName), 1u);

    for (const auto& dryRun : std::vector<std::vector<std::string>>{{"swap", "--dry-run", "1", "6"},
                                                                   {"import", "--dry-run", "set.txt"}}) {
        SCOPED_TRACE(dryRun[0]);
        EXPECT_EQ(RunCommand(dryRun[0] == "swap" ? batch::RunSwap : batch::RunImport, dryRun), 1);
        EXPECT_TRUE(setdir::TakeSnapshot() == interrupted);
    }
    EXPECT_EQ(RunCommand(batch::RunSwap, {"swap", "1", "6"}), 0);
    EXPECT_TRUE(setdir::TakeSnapshot() == swapped) << "the reorder taken back, then the swap made";
}

TEST_F(SetOrderCrashTest, AReorderTakesAsManyFileOperationsForTwoLevelsAsForAll) {
    long operations[2];
    const std::string orders[2] = {"2,1,3-99", "99-1"};
    for (int i = 0; i < 2; ++i) {
        WriteSet(Set(99));
        fake::ResetFiles();
        ASSERT_EQ(RunCommand(batch::RunReorder, {"reorder", orders[i]}), 0);
        operations[i] = fake::FileOperations;
    }
    std::printf("file operations: a swap of two levels %ld, all 99 reversed %ld\n", operations[0], operations[1]);
    EXPECT_EQ(operations[0], operations[1]);
}

}  // namespace

// Once the change stands (its journal marked so), the recovery finishes it rather than taking it back.
TEST_F(SetOrderCrashTest, AnImportsRecoveryKilledAtEveryOperationLeavesTheOldSetOrTheNew) {
    Snapshot before = Set(3);
    before["set.txt"] = ExportOf(Set(5));
    auto import = [] { return RunCommand(batch::RunImport, {"import", "set.txt"}); };
    WriteSet(before);
    fake::ResetFiles();
    ASSERT_EQ(import(), 0);
    const Snapshot after = setdir::TakeSnapshot();
    const long operations = fake::FileOperations;
    int tried = 0, wrong = 0;
    for (long at = 1; at <= operations; ++at) {
        // A second crash, while the first one's recovery runs, at each of its operations.
        for (long again = 1;; ++again) {
            SCOPED_TRACE("import killed before operation " + std::to_string(at) + ", its recovery before " +
                         std::to_string(again));
            WriteSet(before);
            fake::ResetFiles();
            fake::FileFaults.crashAt = at;
            EXPECT_THROW(import(), fake::Crashed);
            if (!setdir::TakeSnapshot().count(levels::JournalName)) break;  // nothing left to take back
            fake::ResetFiles();
            fake::FileFaults.crashAt = again;
            bool crashed = false;
            try {
                levels::RecoverSet();
            } catch (const fake::Crashed&) {
                crashed = true;
            }
            fake::ResetFiles();
            levels::RecoverSet();
            ++tried;
            const Snapshot now = setdir::TakeSnapshot();
            if (now != before && now != after) ++wrong;
            if (!crashed) break;
        }
    }
    EXPECT_GT(tried, 0);
    EXPECT_EQ(wrong, 0);
    std::printf("import's recovery killed at each operation: %d points tried, %d left a set neither old nor new\n",
                tried, wrong);
}

TEST_F(SetOrderCrashTest, AnImportsJournalFromANewerKbmIsLeftAlone) {
    Snapshot before = Set(3);
    before["set.txt"] = ExportOf(Set(5));
    WriteSet(before);
    // Killed with the backups made and the first file replaced: the journal names them all.
    long at = 1;
    for (;; ++at) {
        WriteSet(before);
        fake::ResetFiles();
        fake::FileFaults.crashAt = at;
        ASSERT_THROW(RunCommand(batch::RunImport, {"import", "set.txt"}), fake::Crashed);
        const Snapshot now = setdir::TakeSnapshot();
        if (now.count(levels::JournalName) && now.at("KBSTART.DAT") != before.at("KBSTART.DAT")) break;
        ASSERT_LT(at, 100);
    }
    fake::ResetFiles();
    Snapshot interrupted = setdir::TakeSnapshot();
    std::string journal = interrupted[levels::JournalName];
    ASSERT_GT(journal.size(), 12u);
    journal[8] = static_cast<char>(journal[8] + 1);  // the version, one past this kbm's
    setdir::WriteBytes(levels::JournalName, journal);
    interrupted[levels::JournalName] = journal;
    EXPECT_EQ(levels::RecoverSet().kind, levels::Recovery::Kind::Refused);
    EXPECT_TRUE(setdir::TakeSnapshot() == interrupted);
    // This kbm's own version is put back.
    journal[8] = static_cast<char>(journal[8] - 1);
    setdir::WriteBytes(levels::JournalName, journal);
    EXPECT_EQ(levels::RecoverSet().kind, levels::Recovery::Kind::Restored);
    EXPECT_TRUE(setdir::TakeSnapshot() == before);
}

TEST_F(SetOrderCrashTest, ALayoutFileThatIsASymbolicLinkIsWrittenWhereItLeads) {
    const Snapshot other = Set(5);
    Snapshot before = Set(3);
    before["set.txt"] = ExportOf(other);
    before["LAYOUT.BIN"] = before["KBSTART.DAT"];
    before.erase("KBSTART.DAT");
    WriteSet(before);
    ASSERT_EQ(symlink("LAYOUT.BIN", "KBSTART.DAT"), 0);
    fake::ResetFiles();
    ASSERT_EQ(RunCommand(batch::RunImport, {"import", "set.txt"}), 0);
    struct stat st;
    ASSERT_EQ(lstat("KBSTART.DAT", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(setdir::ReadBytes("LAYOUT.BIN"), other.at("KBSTART.DAT"));
    EXPECT_EQ(setdir::ReadBytes("KBEND.DAT"), other.at("KBEND.DAT"));
    unlink("KBSTART.DAT");
}
