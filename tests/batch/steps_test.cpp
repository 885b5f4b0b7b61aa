// What the runner does before each command's work, as the table of commands says: the folder it
// enters, the lock it takes (shared for readers, whole for changers) and the recovery first.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "batch/demo_set_test.h"
#include "batch/kbm_batch_run.h"
#include "support/level_set_dir.h"

namespace {

using batchrun::Kbm;
using StepsDemoSet = batchrun::DemoSetTest;

// Checks the kbm program through tables of runs, each row holding the arguments, the exit status
// and the stderr to expect. Every table is walked in order by ExpectRun, and its rows share the
// files on disk, so what one run changes the next one meets. Around the tables the tests set the
// scene by hand, with a held lock, a stub of a journal or a change of folder, and afterwards they
// compare the set with a snapshot or look for a single file.
struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // the whole of stderr, or with `start` its beginning
    bool start = false;
};

// Stdout is not compared, so a row with an empty err asks only for the status and a silent stderr.
// The trace names a failing row by its arguments, as "swap 1 2 ".
void ExpectRun(const Case& c) {
    const batchrun::Result r = Kbm(c.args);
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    EXPECT_EQ(r.status, c.status);
    // A stderr shorter than the expected beginning fails too: substr then gives back all there is,
    // and the two strings differ.
    if (c.start)
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
    else
        EXPECT_EQ(r.err, c.err);
}

std::string UnderWay(const std::string& command) {
    return "kbm " + command + ": a change is under way in this level set; nothing was read (without --no-wait, kbm "
           "waits for it)\n";
}

std::string Busy(const std::string& command) {
    return "kbm " + command + ": another kbm is working on the set in this folder; nothing changed\n";
}

TEST_F(StepsDemoSet, WhileAnotherKbmChangesTheSetChangersRefuseAndReadersSaySo) {
    const batchrun::Result exported = Kbm({"export"});
    ASSERT_EQ(exported.status, 0);
    ASSERT_TRUE(setdir::WriteBytes("set.txt", exported.out));
    ASSERT_TRUE(setdir::WriteBytes("bad.txt", "kbm layouts 1\nstart\nlevel 2\n"));
    ASSERT_EQ(mkdir("other", 0755), 0);
    ASSERT_TRUE(setdir::WriteBytes("other/KBSTART.DAT", setdir::ReadBytes("KBSTART.DAT")));
    // Taken once the helper files are written, so that the comparison at the end shows only what
    // the runs did.
    const setdir::Snapshot before = setdir::TakeSnapshot();
    // A flock lock belongs to the open file and lasts until its descriptors are closed; O_CLOEXEC
    // keeps a program started by exec from inheriting this one.
    const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);  // as another kbm in the middle of a change
    // The readers of this folder need --no-wait here: without it they would wait for a lock that
    // this same test lets go only after the loop.
    const Case cases[] = {
        {{"swap", "1", "2"}, 1, Busy("swap")},
        {{"swap", "--dry-run", "1", "2"}, 1, Busy("swap")},
        {{"move", "1", "2"}, 1, Busy("move")},
        {{"reorder", "6-1"}, 1, Busy("reorder")},
        {{"import", "set.txt"}, 1, Busy("import")},
        {{"import", "--dry-run", "set.txt"}, 1, Busy("import")},
        // The text is read and told before the lock is asked for.
        {{"import", "bad.txt"}, 1,
         "bad.txt:3: \"level 2\": level 1 expected here\nbad.txt:3: level 1 has 0 rows, not 7\n"
         "bad.txt:3: no \"end\" section\nkbm import: nothing written\n"},
        {{"check", "--no-wait"}, 1, UnderWay("check")},
        {{"show", "--no-wait"}, 1, UnderWay("show")},
        {{"atlas", "--no-wait", "a.svg"}, 1, UnderWay("atlas")},
        {{"export", "--no-wait"}, 1, UnderWay("export")},
        {{"export", "--no-wait", "KBSTART.DAT"}, 1, UnderWay("export")},
        // One file exported is read under the lock of its own folder.
        {{"export", "--no-wait", "other/KBSTART.DAT"}, 0, ""},
    };
    for (const Case& c : cases) ExpectRun(c);
    close(fd);
    EXPECT_TRUE(setdir::TakeSnapshot() == before);
}

TEST_F(StepsDemoSet, ChangersPutTheSetBackFirstButNotOnADryRunAndReadersNever) {
    const batchrun::Result exported = Kbm({"export"});
    ASSERT_EQ(exported.status, 0);
    ASSERT_TRUE(setdir::WriteBytes("set.txt", exported.out));
    // A journal cut short before its end: the change had not begun, and recovery removes it.
    ASSERT_TRUE(setdir::WriteBytes("KBMJOURN.JNL", "KBMJOURN"));
    const std::string dryRun = ": KBMJOURN.JNL: a change of the set did not finish; run a command without --dry-run";
    // These rows must all leave the journal where it is, so that each meets the same unfinished
    // change; the run that recovers comes after the loop.
    const Case cases[] = {
        {{"swap", "--dry-run", "1", "2"}, 1, "kbm swap" + dryRun, true},
        {{"move", "--dry-run", "1", "2"}, 1, "kbm move" + dryRun, true},
        {{"reorder", "--dry-run", "6-1"}, 1, "kbm reorder" + dryRun, true},
        {{"import", "--dry-run", "set.txt"}, 1, "kbm import" + dryRun, true},
        {{"export"}, 1, "kbm export: KBMJOURN.JNL: a change of the set did not finish; any kbm command", true},
        {{"check"}, 1, "", false},
        {{"show", "1"}, 0, "", false},
    };
    for (const Case& c : cases) ExpectRun(c);
    EXPECT_EQ(setdir::ReadBytes("KBMJOURN.JNL"), "KBMJOURN") << "neither a dry run nor a reader puts the set back";

    const batchrun::Result swapped = Kbm({"swap", "1", "2"});
    EXPECT_EQ(swapped.status, 0) << swapped.err;
    EXPECT_NE(swapped.err, "") << "the recovery is told";
    EXPECT_EQ(access("KBMJOURN.JNL", F_OK), -1) << "put back before the swap";
}

TEST_F(StepsDemoSet, EachCommandEntersTheFolderItIsGiven) {
    const std::string missing = ": nosuch: No such file or directory\n";
    const Case cases[] = {
        {{"check", "nosuch"}, 2, "kbm check" + missing},
        {{"show", "--dir", "nosuch"}, 2, "kbm show" + missing},
        {{"atlas", "--dir", "nosuch", "a.svg"}, 2, "kbm atlas" + missing},
        {{"swap", "1", "2", "nosuch"}, 2, "kbm swap" + missing},
        {{"move", "1", "2", "nosuch"}, 2, "kbm move" + missing},
        {{"reorder", "6-1", "nosuch"}, 2, "kbm reorder" + missing},
        {{"export", "nosuch"}, 2, "kbm export" + missing},
    };
    // These runs start inside a good set, so a command that ignored the folder it was given would
    // find levels to work on instead of ending with status 2.
    for (const Case& c : cases) ExpectRun(c);
    // From a folder beside the set, each command works on the one it is given.
    ASSERT_EQ(mkdir("elsewhere", 0755), 0);
    // Programs started from here inherit this folder, which makes ".." the set; the relative paths
    // further down need the change back first.
    ASSERT_EQ(chdir("elsewhere"), 0);
    // The order matters: levels A B become B A by the swap, and moving level 2 to place 1 makes
    // them A B again.
    const Case there[] = {
        {{"check", ".."}, 0, ""},
        {{"show", "--dir", "..", "1"}, 0, ""},
        {{"swap", "1", "2", ".."}, 0, "kbm swap: swap of levels 1 and 2: 6 files changed\n"},
        {{"move", "-q", "2", "1", ".."}, 0, ""},
    };
    for (const Case& c : there) ExpectRun(c);
    const batchrun::Result exported = Kbm({"export", ".."});
    EXPECT_EQ(exported.status, 0);
    // Searching backwards from position 0 can match only there, so this tests how the text begins.
    EXPECT_EQ(exported.out.rfind("kbm layouts 1\nstart\n", 0), 0u);
    ASSERT_EQ(chdir(".."), 0);
    EXPECT_EQ(access("elsewhere/KBSTART.DAT", F_OK), -1) << "nothing made where kbm was started";
    // rmdir removes only an empty folder, so this also fails if a run left anything in it.
    ASSERT_EQ(rmdir("elsewhere"), 0);
    EXPECT_TRUE(setdir::TakeSnapshot() == before_) << "the swap and the move back leave the set as it was";
}

}  // namespace
