// The batch commands open a set's files by their names as given and read the folder only for a
// name not found so, as the prompts do: a set named as given costs no folder read, however many
// other files the folder holds; check, which must see every spelling and leftover, reads it once.
// A name found only in another case still works, at the cost of that one read.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "batch/inspect.h"
#include "batch/layout_text.h"
#include "batch/set_order.h"
#include "platform/fake/fake_files.h"
#include "platform/fake/fake_platform.h"
#include "support/arguments.h"
#include "support/level_set_dir.h"

namespace {

using setdir::Snapshot;

// Runs a batch command in this process, as `kbm` would with these arguments.
int RunCommand(int (*command)(int, char**), std::vector<std::string> args) {
    return support::RunWithArguments(command, std::move(args));
}

// Six levels, every file named as kbm names it, move files of levels 1, 2 and 4, and the set's export.
Snapshot NamedSet() {
    Snapshot set = {{"KBSTART.DAT", setdir::LayoutBytes(6, 1)},
                    {"KBEND.DAT", setdir::LayoutBytes(6, 2)},
                    {"KBSCR.DAT", setdir::ScoreboardBytes(1980)},
                    {"KBBEST.DAT", setdir::BestScoresBytes()},
                    {"KBMOVE1.DAT", "m1"},
                    {"KBMOVE2.DAT", "m2"},
                    {"KBMOVE4.DAT", "m4"}};
    set["set.txt"] = batch::SetLayoutText(batch::LayoutSectionText(set["KBSTART.DAT"], false).text,
                                          batch::LayoutSectionText(set["KBEND.DAT"], false).text);
    return set;
}

// The same set with one file's name in small letters.
Snapshot Renamed(Snapshot set, const std::string& from, const std::string& to) {
    set[to] = set[from];
    set.erase(from);
    return set;
}

struct BatchFolderReadsTest : ::testing::Test {
    void SetUp() override {
        fake::Reset();
        fake::ResetFiles();
        ASSERT_TRUE(dir.Ok());
    }
    void TearDown() override { fake::ResetFiles(); }

    void WriteSet(const Snapshot& files) {
        for (const auto& [name, bytes] : setdir::TakeSnapshot()) std::remove(name.c_str());
        for (const auto& [name, bytes] : files) ASSERT_TRUE(setdir::WriteBytes(name, bytes));
    }

    // The command run on `files`: its status, its stdout, the folder reads it made, the files after.
    struct Run {
        int status;
        std::string out;
        long reads;
        Snapshot after;
    };
    Run RunOn(const Snapshot& files, int (*command)(int, char**), const std::vector<std::string>& args) {
        WriteSet(files);
        fake::ResetFiles();
        testing::internal::CaptureStdout();
        Run run;
        run.status = RunCommand(command, args);
        run.out = testing::internal::GetCapturedStdout();
        run.reads = fake::FolderReads;
        run.after = setdir::TakeSnapshot();
        return run;
    }

    setdir::TempSetDir dir;
};

struct Case {
    const char* name;
    int (*command)(int, char**);
    std::vector<std::string> args;
    long reads;  // on the set named as given
};

const Case Cases[] = {
    {"show", batch::RunShow, {"show", "1", "2"}, 0},
    {"atlas", batch::RunAtlas, {"atlas", "-"}, 0},
    {"export", batch::RunExport, {"export"}, 0},
    {"export of one file", batch::RunExport, {"export", "KBSTART.DAT"}, 0},
    {"swap", batch::RunSwap, {"swap", "1", "2"}, 0},
    {"swap, two digits", batch::RunSwap, {"swap", "02", "04"}, 0},
    {"swap, dry run", batch::RunSwap, {"swap", "--dry-run", "1", "4"}, 0},
    {"move", batch::RunMove, {"move", "2", "1"}, 0},
    {"reorder", batch::RunReorder, {"reorder", "2,1,3-6"}, 0},
    {"import", batch::RunImport, {"import", "set.txt"}, 0},
    {"check", batch::RunCheck, {"check"}, 1},
    {"check, JSON", batch::RunCheck, {"check", "--json"}, 1},
};

TEST_F(BatchFolderReadsTest, ASetNamedAsGivenIsReadWithoutReadingTheFolderButByCheck) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        const Run run = RunOn(NamedSet(), c.command, c.args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.reads, c.reads);
    }
}

// Whatever is not there as given is looked for in the folder, once, and found as before: the same
// output, or the same files after the change (under the names the folder has).
TEST_F(BatchFolderReadsTest, ANameFoundOnlyInAnotherCaseStillWorksAtOneFolderRead) {
    const Snapshot named = NamedSet();
    const Snapshot small = Renamed(Renamed(named, "KBSTART.DAT", "kbstart.dat"), "KBEND.DAT", "kbend.dat");
    const Run swapped = RunOn(named, batch::RunSwap, {"swap", "1", "2"});
    ASSERT_EQ(swapped.status, 0);
    struct Alike {
        const char* name;
        Snapshot files;
        int (*command)(int, char**);
        std::vector<std::string> args;
        std::vector<std::string> namedArgs;  // the same command on the set named as given
        Snapshot after;                      // empty: the output is compared
    } const Cases[] = {
        {"show, layouts in small letters", small, batch::RunShow, {"show", "1", "2"}, {"show", "1", "2"}, {}},
        {"export, layouts in small letters", small, batch::RunExport, {"export"}, {"export"}, {}},
        {"export, --start in small letters", named, batch::RunExport, {"export", "--start", "kbstart.dat"}, {"export"}, {}},
        {"swap, a scoreboard in small letters", Renamed(named, "KBSCR.DAT", "kbscr.dat"), batch::RunSwap,
         {"swap", "1", "2"}, {}, Renamed(swapped.after, "KBSCR.DAT", "kbscr.dat")},
        {"swap, best scores in small letters", Renamed(named, "KBBEST.DAT", "kbbest.dat"), batch::RunSwap,
         {"swap", "1", "2"}, {}, Renamed(swapped.after, "KBBEST.DAT", "kbbest.dat")},
        // The move file takes the other level's name as kbm spells it, as before.
        {"swap, a move file in small letters", Renamed(named, "KBMOVE1.DAT", "kbmove1.dat"), batch::RunSwap,
         {"swap", "1", "2"}, {}, swapped.after},
    };
    for (const Alike& c : Cases) {
        SCOPED_TRACE(c.name);
        const Run run = RunOn(c.files, c.command, c.args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.reads, 1);
        if (c.after.empty())
            EXPECT_EQ(run.out, RunOn(named, c.command, c.namedArgs).out);
        else
            EXPECT_TRUE(run.after == c.after);
    }
}

// A level without a move file under either spelling may have one in another case: only the folder
// tells, so a swap or a move of such levels reads it, once.
TEST_F(BatchFolderReadsTest, ALevelWithoutAMoveFileIsLookedForInTheFolderOnce) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"swap", "3", "5"}, {"swap", "1", "3"}, {"move", "1", "3"}, {"reorder", "6-1"}}) {
        SCOPED_TRACE(args[0] + " " + args[1] + (args.size() > 2 ? " " + args[2] : ""));
        const Run run = RunOn(NamedSet(), args[0] == "swap" ? batch::RunSwap : args[0] == "move" ? batch::RunMove
                                                                                                 : batch::RunReorder,
                              args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.reads, 1);
    }
}

}  // namespace

// Found by name, a layout file named again in other letters is the same file on a disk that ignores
// case (here a link of that name stands for it): refused as one file named for two, nothing changed.
TEST_F(BatchFolderReadsTest, OneFileNamedTwiceInOtherLettersIsRefused) {
    WriteSet(NamedSet());
    ASSERT_EQ(symlink("KBSTART.DAT", "kbstart.dat"), 0);
    const Snapshot before = setdir::TakeSnapshot();
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"swap", "--finish", "kbstart.dat", "1", "2"}, {"import", "--finish", "kbstart.dat", "set.txt"}}) {
        SCOPED_TRACE(args[0]);
        fake::ResetFiles();
        EXPECT_EQ(RunCommand(args[0] == "swap" ? batch::RunSwap : batch::RunImport, args), 1);
        EXPECT_EQ(fake::FolderReads, 0);
        EXPECT_TRUE(setdir::TakeSnapshot() == before);
    }
}
