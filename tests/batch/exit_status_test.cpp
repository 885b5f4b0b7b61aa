// One exit-status table for every batch command, case by case: 0 done, 1 findings or a refusal (a
// level the set does not have, a change under way or one that did not finish), 2 wrong arguments
// or trouble (a file or folder that cannot be read). The man page's EXIT STATUS says the same.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "batch/kbm_batch_run.h"
#include "support/level_set_dir.h"

namespace {

using batchrun::Kbm;

// What the folder holds besides the demo set as made.
enum class Fixture {
    Demo,           // the demo set, with set.txt (its export), bad.txt, order.txt (a bad line)
    Damaged,        // a start row whose length byte is no even number from 8 to 14
    Empty,          // no file of a set, only set.txt
    Busy,           // another kbm holds the set's lock in the middle of a change
    Interrupted,    // a journal cut short: a change that did not finish
    StrangeJournal, // a journal kbm will not obey (a symbolic link)
    NoScoreboard,   // KBSCR.DAT missing
    LayoutFolder,   // KBSTART.DAT is a folder: there, and unreadable
    Swapped,        // levels 1 and 2 swapped: one entry in the history
    EditedSince,    // swapped, then KBEND.DAT changed by hand
    StrangeHistory, // swapped, then a file kbm never writes put into KBMHIST
};

struct Case {
    std::vector<std::string> args;
    Fixture fixture;
    int status;
};

const Case Cases[] = {
    // check
    {{"check"}, Fixture::Demo, 0},
    {{"check", "."}, Fixture::Demo, 0},
    {{"check", "--dir", "."}, Fixture::Demo, 0},
    {{"check", "--help"}, Fixture::Demo, 0},
    {{"check"}, Fixture::Damaged, 1},
    {{"check"}, Fixture::NoScoreboard, 1},
    {{"check"}, Fixture::Interrupted, 1},
    {{"check"}, Fixture::StrangeJournal, 1},
    {{"check", "--no-wait"}, Fixture::Busy, 1},
    {{"check"}, Fixture::Empty, 2},
    {{"check"}, Fixture::LayoutFolder, 2},
    {{"check", "nosuch"}, Fixture::Demo, 2},
    {{"check", ".", "."}, Fixture::Demo, 2},
    {{"check", "--dir", ".", "."}, Fixture::Demo, 2},
    {{"check", "--bogus"}, Fixture::Demo, 2},
    // show
    {{"show", "1"}, Fixture::Demo, 0},
    {{"show", "1", "."}, Fixture::Demo, 0},
    {{"show", "--dir", ".", "1"}, Fixture::Demo, 0},
    {{"show"}, Fixture::Damaged, 0},
    {{"show"}, Fixture::Interrupted, 0},
    {{"show", "7"}, Fixture::Demo, 1},
    {{"show", "--no-wait"}, Fixture::Busy, 1},
    {{"show", "0"}, Fixture::Demo, 2},
    {{"show"}, Fixture::Empty, 2},
    {{"show"}, Fixture::LayoutFolder, 2},
    {{"show", "1", "nosuch"}, Fixture::Demo, 2},
    {{"show", "--dir", ".", "1", "."}, Fixture::Demo, 2},
    {{"show", "--color", "sometimes"}, Fixture::Demo, 2},
    // atlas
    {{"atlas", "a.svg"}, Fixture::Demo, 0},
    {{"atlas", "a.svg", "."}, Fixture::Demo, 0},
    {{"atlas", "--dir", ".", "a.svg"}, Fixture::Demo, 0},
    {{"atlas", "--no-wait", "a.svg"}, Fixture::Busy, 1},
    {{"atlas", "a.svg"}, Fixture::Empty, 2},
    {{"atlas", "a.png"}, Fixture::Demo, 2},
    {{"atlas"}, Fixture::Demo, 2},
    {{"atlas", "nosuch/a.svg"}, Fixture::Demo, 2},
    {{"atlas", "--dir", ".", "a.svg", "."}, Fixture::Demo, 2},
    // diff: two sides, its 1 says that they differ (a change under way is then 2)
    {{"diff", ".", "."}, Fixture::Demo, 0},
    {{"diff", ".", "set.txt"}, Fixture::Demo, 0},
    {{"diff", ".", "/dev/null"}, Fixture::Demo, 1},
    {{"diff", "--no-wait", ".", "/dev/null"}, Fixture::Busy, 2},
    {{"diff", ".", "bad.txt"}, Fixture::Demo, 2},
    {{"diff", ".", "nosuch"}, Fixture::Demo, 2},
    {{"diff", "."}, Fixture::Demo, 2},
    // swap
    {{"swap", "1", "2"}, Fixture::Demo, 0},
    {{"swap", "--dry-run", "1", "2", "."}, Fixture::Demo, 0},
    {{"swap", "--dir", ".", "1", "2"}, Fixture::Demo, 0},
    {{"swap", "1", "2"}, Fixture::Interrupted, 0},  // put back first, then swapped
    {{"swap", "1", "7"}, Fixture::Demo, 1},
    {{"swap", "1", "2"}, Fixture::Busy, 1},
    {{"swap", "--dry-run", "1", "2"}, Fixture::Interrupted, 1},
    {{"swap", "1", "2"}, Fixture::StrangeJournal, 1},
    {{"swap", "1", "2"}, Fixture::NoScoreboard, 2},
    {{"swap", "1", "2"}, Fixture::Empty, 2},
    {{"swap", "1", "2"}, Fixture::LayoutFolder, 2},
    {{"swap", "1", "100"}, Fixture::Demo, 2},
    {{"swap", "1"}, Fixture::Demo, 2},
    {{"swap", "1", "2", "nosuch"}, Fixture::Demo, 2},
    {{"swap", "1", "2", ".", "."}, Fixture::Demo, 2},
    {{"swap", "--dir", ".", "1", "2", "."}, Fixture::Demo, 2},
    {{"swap", "1", "2", "3"}, Fixture::Demo, 2},  // a third level, not a folder (one named 3: ./3 or --dir 3)
    // move
    {{"move", "1", "3"}, Fixture::Demo, 0},
    {{"move", "1", "3", "."}, Fixture::Demo, 0},
    {{"move", "1", "9"}, Fixture::Demo, 1},
    {{"move", "1", "3"}, Fixture::Busy, 1},
    {{"move", "--dry-run", "1", "3"}, Fixture::Interrupted, 1},
    {{"move", "1", "3"}, Fixture::NoScoreboard, 2},
    {{"move", "x", "3"}, Fixture::Demo, 2},
    {{"move", "1", "3", "4"}, Fixture::Demo, 2},
    // reorder
    {{"reorder", "6-1"}, Fixture::Demo, 0},
    {{"reorder", "6-1", "."}, Fixture::Demo, 0},
    {{"reorder", "--dir", ".", "--file", "order.txt"}, Fixture::Damaged, 0},
    {{"reorder", "2,1", "3-6"}, Fixture::Demo, 0},  // the list in pieces
    {{"reorder", "2,1", "3-6", "."}, Fixture::Demo, 0},
    {{"reorder", "2,1", "3-5"}, Fixture::Demo, 1},
    {{"reorder", "1,2"}, Fixture::Demo, 1},
    {{"reorder", "--file", "order.txt"}, Fixture::Demo, 1},  // a line that is no level
    {{"reorder", "6-1"}, Fixture::Busy, 1},
    {{"reorder", "--dry-run", "6-1"}, Fixture::Interrupted, 1},
    {{"reorder", "6-1"}, Fixture::Empty, 2},
    {{"reorder", "a"}, Fixture::Demo, 2},
    {{"reorder", "--file", "nosuch.txt"}, Fixture::Demo, 2},
    {{"reorder", "--file", "order.txt", ".", "."}, Fixture::Demo, 2},
    // export
    {{"export"}, Fixture::Demo, 0},
    {{"export", "."}, Fixture::Demo, 0},
    {{"export", "--dir", "."}, Fixture::Demo, 0},
    {{"export", "KBSTART.DAT"}, Fixture::Demo, 0},
    {{"export", "--raw"}, Fixture::Damaged, 0},
    {{"export"}, Fixture::Damaged, 1},
    {{"export", "KBSTART.DAT"}, Fixture::Damaged, 1},
    {{"export"}, Fixture::Interrupted, 1},
    {{"export", "--no-wait"}, Fixture::Busy, 1},
    {{"export"}, Fixture::Empty, 2},
    {{"export"}, Fixture::LayoutFolder, 2},
    {{"export", "nosuch"}, Fixture::Demo, 2},
    {{"export", ".", "."}, Fixture::Demo, 2},
    {{"export", "--dir", ".", "."}, Fixture::Demo, 2},
    {{"export", "--dir", ".", "KBEND.DAT"}, Fixture::Demo, 2},
    // import
    {{"import", "set.txt"}, Fixture::Demo, 0},
    {{"import", "set.txt", "."}, Fixture::Demo, 0},
    {{"import", "--dir", ".", "set.txt"}, Fixture::Demo, 0},
    {{"import", "set.txt"}, Fixture::Empty, 0},  // makes both layout files
    {{"import", "bad.txt"}, Fixture::Demo, 1},
    {{"import", "set.txt"}, Fixture::Busy, 1},
    {{"import", "--dry-run", "set.txt"}, Fixture::Interrupted, 1},
    {{"import", "set.txt"}, Fixture::StrangeJournal, 1},
    {{"import", "nosuch.txt"}, Fixture::Demo, 2},
    {{"import"}, Fixture::Demo, 2},
    {{"import", "set.txt", "nosuch"}, Fixture::Demo, 2},
    {{"import", "set.txt", ".", "."}, Fixture::Demo, 2},
    // history
    {{"history"}, Fixture::Demo, 0},
    {{"history", "--json", "."}, Fixture::Swapped, 0},
    {{"history", "--dir", "."}, Fixture::StrangeHistory, 0},
    {{"history", "--no-wait"}, Fixture::Busy, 1},
    {{"history", "nosuch"}, Fixture::Demo, 2},
    {{"history", ".", "."}, Fixture::Demo, 2},
    // undo and redo
    {{"undo"}, Fixture::Swapped, 0},
    {{"undo", "--dry-run", "."}, Fixture::Swapped, 0},
    {{"undo", "--force"}, Fixture::EditedSince, 0},
    {{"undo", "--to", "1"}, Fixture::Swapped, 1},  // entry 1 is the newest
    {{"undo"}, Fixture::Demo, 1},                  // nothing to take back
    {{"undo"}, Fixture::EditedSince, 1},
    {{"undo"}, Fixture::StrangeHistory, 1},
    {{"undo", "--no-wait"}, Fixture::Busy, 1},
    {{"undo", "--to", "x"}, Fixture::Swapped, 2},
    {{"undo", "nosuch"}, Fixture::Swapped, 2},
    {{"redo"}, Fixture::Swapped, 1},  // no undo to make again
    {{"redo", "--dry-run"}, Fixture::Demo, 1},
    {{"redo", "--no-wait"}, Fixture::Busy, 1},
    {{"redo", "--to", "1"}, Fixture::Swapped, 2},
    // no such command
    {{"frobnicate"}, Fixture::Demo, 2},
};

// The demo set's export, made once: the text that import and diff read.
const std::string& DemoText() {
    static const std::string text = [] {
        setdir::TempSetDir scratch;
        if (!scratch.Ok() || !batchrun::MakeDemoSet()) return std::string();
        return Kbm({"export"}).out;
    }();
    return text;
}

// The folder for a case; false when it could not be made. `lock` is the descriptor holding the
// set's lock for Busy, else -1.
bool MakeFixture(Fixture fixture, int& lock) {
    lock = -1;
    if (fixture == Fixture::Empty) return setdir::WriteBytes("set.txt", DemoText());
    if (!batchrun::MakeDemoSet() || !setdir::WriteBytes("set.txt", DemoText()) ||
        !setdir::WriteBytes("bad.txt", "kbm layouts 1\nstart\nlevel 2\n") ||
        !setdir::WriteBytes("order.txt", "6\n5\n4\nthree\n2\n1\n"))
        return false;
    switch (fixture) {
    case Fixture::Damaged: {
        std::string start = setdir::ReadBytes("KBSTART.DAT");
        start[15] = 15;  // level 1, row 2
        // reorder --file order.txt reads a good order here: the damage is not what it refuses
        return setdir::WriteBytes("KBSTART.DAT", start) && setdir::WriteBytes("order.txt", "6\n5\n4\n3\n2\n1\n");
    }
    case Fixture::Busy:
        lock = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        return lock >= 0 && flock(lock, LOCK_EX) == 0;
    case Fixture::Interrupted:
        return setdir::WriteBytes("KBMJOURN.JNL", "KBMJOURN");
    case Fixture::StrangeJournal:
        return setdir::WriteBytes("elsewhere", "KBMJOURN") && symlink("elsewhere", "KBMJOURN.JNL") == 0;
    case Fixture::NoScoreboard:
        return unlink("KBSCR.DAT") == 0;
    case Fixture::LayoutFolder:
        return unlink("KBSTART.DAT") == 0 && mkdir("KBSTART.DAT", 0755) == 0;
    case Fixture::Swapped:
        return Kbm({"swap", "-q", "1", "2"}).status == 0;
    case Fixture::EditedSince:
        return Kbm({"swap", "-q", "1", "2"}).status == 0 && setdir::WriteBytes("KBEND.DAT", setdir::ReadBytes("KBEND.DAT") + "x");
    case Fixture::StrangeHistory:
        return Kbm({"swap", "-q", "1", "2"}).status == 0 && setdir::WriteBytes("KBMHIST/notes.txt", "mine");
    default:
        return true;
    }
}

TEST(BatchExitStatus, EveryCommandAndCaseHasItsStatus) {
    ASSERT_NE(DemoText(), "");
    for (const Case& c : Cases) {
        std::string line = "kbm";
        for (const std::string& a : c.args) line += " " + a;
        SCOPED_TRACE(line + " (fixture " + std::to_string(static_cast<int>(c.fixture)) + ")");
        setdir::TempSetDir dir;
        ASSERT_TRUE(dir.Ok());
        int lock = -1;
        ASSERT_TRUE(MakeFixture(c.fixture, lock));
        const batchrun::Result r = Kbm(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        // Findings, a refusal or trouble are always told (findings and differences on stdout).
        if (c.status != 0) {
            EXPECT_NE(r.out + r.err, "");
        }
        if (lock >= 0) close(lock);
    }
}

}  // namespace
