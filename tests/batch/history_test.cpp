// kbm history, undo, redo and diff DIR@N through the real binary, on the demo set: every kind of
// change taken back to the bytes before it and made again to the bytes after it; refusals; check.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "batch/demo_set_test.h"
#include "batch/kbm_batch_run.h"
#include "support/level_set_dir.h"

namespace {

using batchrun::Kbm;
using setdir::Snapshot;

using HistoryDemoSet = batchrun::DemoSetTest;

// Each kind of batch change, then undo and redo: the set's every file as before, then as after.
TEST_F(HistoryDemoSet, UndoGivesTheBytesBeforeEachKindOfChangeAndRedoTheBytesAfter) {
    // The first "level 1" line of the export lies in its start half, and 8 is the length of that
    // line with its newline, so row points at the first row of the start layout. The new row names
    // four colours and the shapes S, R, R, R, which fill 1 + 2 + 2 + 2 = 7 cells, a full row.
    std::string text = Kbm({"export"}).out;
    const std::size_t row = text.find("level 1\n") + 8;
    text.replace(row, text.find('\n', row) - row, "BKBLGRCY SRRR");
    setdir::WriteBytes("set.txt", text);
    // before_ is taken again with set.txt in the folder, since that file stays there to the end
    // and must not count as a difference in the last comparison.
    before_ = setdir::TakeSnapshot();
    // Each change starts from what the one before it left, because redo makes that change stand
    // again. The import brings back the exported order with one row changed, so it still has
    // something to write after the reorder.
    const std::vector<std::vector<std::string>> Changes = {
        {"swap", "1", "4"}, {"move", "2", "6"}, {"reorder", "6-1"}, {"import", "set.txt"}};
    for (const auto& change : Changes) {
        SCOPED_TRACE(change[0]);
        const Snapshot start = setdir::TakeSnapshot();
        const batchrun::Result made = Kbm(change);
        ASSERT_EQ(made.status, 0) << made.err;
        const Snapshot after = setdir::TakeSnapshot();
        // A change that altered nothing would let the undo and redo checks below pass without
        // proving anything.
        ASSERT_NE(after, start);
        const batchrun::Result undo = Kbm({"undo"});
        EXPECT_EQ(undo.status, 0) << undo.err;
        EXPECT_EQ(setdir::TakeSnapshot(), start);
        const batchrun::Result redo = Kbm({"redo"});
        EXPECT_EQ(redo.status, 0) << redo.err;
        EXPECT_EQ(setdir::TakeSnapshot(), after);
    }
    // Back through all of them, undo after undo.
    for (std::size_t i = 0; i < Changes.size(); ++i) ASSERT_EQ(Kbm({"undo"}).status, 0) << i;
    // Each round also undid and redid its change, yet one plain undo for each of the four is
    // enough: undo goes to the newest change that still stands.
    EXPECT_EQ(setdir::TakeSnapshot(), before_);
    const batchrun::Result none = Kbm({"undo"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "kbm undo: nothing to undo: every change in the history is taken back already\n");
}

// The swap becomes entry 1, the move entry 2 and the undo entry 3, because an undo is recorded as
// an entry of its own. From there redo reaches the move and undo reaches the swap.
TEST_F(HistoryDemoSet, HistoryListsNewestFirstAndMarksWhatUndoAndRedoReach) {
    EXPECT_EQ(Kbm({"history"}).out, "no change of this set is recorded\n");
    ASSERT_EQ(Kbm({"swap", "1", "2"}).status, 0);
    ASSERT_EQ(Kbm({"move", "3", "5"}).status, 0);
    ASSERT_EQ(Kbm({"undo"}).status, 0);
    const batchrun::Result r = Kbm({"history"});
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(r.out.substr(at, end - at));
    ASSERT_EQ(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[0].substr(0, 6), "   3  ");
    EXPECT_NE(lines[0].find("  undo of entry 2 (move of level 3 to 5)  ("), std::string::npos) << lines[0];
    // The redo mark stands on the undo entry, which is what redo would take back, and not on the
    // move itself.
    EXPECT_EQ(lines[0].substr(lines[0].size() - 8), "  [redo]");
    EXPECT_NE(lines[1].find("  move of level 3 to 5  (KBSTART.DAT KBEND.DAT KBSCR.DAT KBBEST.DAT KBMOVE4.DAT)"),
              std::string::npos)
        << lines[1];
    EXPECT_EQ(lines[1].find('['), std::string::npos) << "taken back: neither undo's nor redo's";
    EXPECT_EQ(lines[2].substr(lines[2].size() - 8), "  [undo]");
    const std::string json = Kbm({"history", "--json"}).out;
    EXPECT_NE(json.find("\"number\": 3, \"time\": "), std::string::npos) << json;
    // targets holds the numbers of the entries taken back, here the move.
    EXPECT_NE(json.find("\"kind\": \"undo\", \"targets\": [2]"), std::string::npos) << json;
    EXPECT_NE(json.find("\"what\": \"swap of levels 1 and 2\", \"kind\": \"change\""), std::string::npos) << json;
}

TEST_F(HistoryDemoSet, AFileChangedByHandStopsUndoWhichForceOverrides) {
    ASSERT_EQ(Kbm({"swap", "1", "2"}).status, 0);
    std::string end = setdir::ReadBytes("KBEND.DAT");
    // Whatever byte 20 held, it now differs: x becomes y, anything else becomes x. The length
    // stays the same, so only the content can give the edit away.
    end[20] = end[20] == 'x' ? 'y' : 'x';
    setdir::WriteBytes("KBEND.DAT", end);
    const Snapshot edited = setdir::TakeSnapshot();
    const batchrun::Result refused = Kbm({"undo"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "kbm undo: KBEND.DAT has changed since entry 1 (swap of levels 1 and 2) left it; nothing "
                           "changed (--force takes the entry back all the same)\n");
    EXPECT_EQ(setdir::TakeSnapshot(), edited);
    const batchrun::Result dry = Kbm({"undo", "--dry-run"});
    EXPECT_EQ(dry.status, 1) << "a dry run is refused as the undo would be";
    const batchrun::Result forced = Kbm({"undo", "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_NE(forced.err.find("kbm undo: --force: writes over bytes "), std::string::npos) << forced.err;
    EXPECT_NE(forced.err.find(" of KBEND.DAT, changed since\n"), std::string::npos) << forced.err;
    // Undo writes the recorded bytes back into a layout file, so the forced one wipes out the edit
    // made by hand as well.
    EXPECT_EQ(setdir::TakeSnapshot(), before_);

    // A move file the game wrote since: undo refuses its rename back; --force makes it as the file is now.
    ASSERT_EQ(Kbm({"swap", "1", "2"}).status, 0);
    // The swap had renamed KBMOVE2.DAT to KBMOVE1.DAT. A rename is taken back by name alone, so
    // the bytes added here must survive the forced undo and turn up under the old name.
    std::string moves = setdir::ReadBytes("KBMOVE1.DAT") + "a move more";
    setdir::WriteBytes("KBMOVE1.DAT", moves);
    EXPECT_EQ(Kbm({"undo"}).status, 1);
    const batchrun::Result renamed = Kbm({"undo", "--force"});
    EXPECT_EQ(renamed.status, 0) << renamed.err;
    EXPECT_NE(renamed.err.find("kbm undo: --force: renames KBMOVE1.DAT back to KBMOVE2.DAT as it is now, changed since\n"),
              std::string::npos)
        << renamed.err;
    EXPECT_EQ(setdir::ReadBytes("KBMOVE2.DAT"), moves);
}

TEST_F(HistoryDemoSet, UndoToNAndItsDryRunAndTheHistoryPointsOfDiff) {
    ASSERT_EQ(Kbm({"swap", "1", "2"}).status, 0);
    const Snapshot afterSwap = setdir::TakeSnapshot();
    ASSERT_EQ(Kbm({"reorder", "6-1"}).status, 0);
    ASSERT_EQ(Kbm({"move", "1", "3"}).status, 0);
    // DIR@N: the set before entry N; DIR@N+ after it.
    struct Case {
        const char* a;
        const char* b;
        // diff answers 0 for equal sets, 1 for different ones and 2 when it cannot compare. The
        // state before entry 2 is the state after entry 1, hence the 0 for .@2 against .@1+.
        int status;
        const char* out;  // the start of it
    } const Cases[] = {
        {".@1", ".@1+", 1, "--- .@1 (6 levels)\n+++ .@1+ (6 levels)\nlevel 1 is now level 2\nlevel 2 is now level 1\n"},
        {".@2", ".@1+", 0, ""},
        {".@3+", ".", 0, ""},
        {".@1", "/dev/null", 1, "--- .@1 (6 levels)\n+++ /dev/null (0 levels)\n"},
    };
    for (const Case& c : Cases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.b);
        const batchrun::Result r = Kbm({"diff", "--plain", c.a, c.b});
        EXPECT_EQ(r.status, c.status) << r.err;
        // Only as much of the output is compared as the case gives; where that is empty, the
        // status decides.
        EXPECT_EQ(r.out.substr(0, std::string(c.out).size()), c.out);
    }
    const batchrun::Result missing = Kbm({"diff", ".@7", "."});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "kbm diff: .@7: the history of the set has no entry 7 (kbm history lists them)\n");

    const Snapshot now = setdir::TakeSnapshot();
    // --to 1 keeps entry 1 and takes back entries 2 and 3. The 72 characters compared below are
    // the heading line, 62 with its newline, and the first 10 of the diff.
    const batchrun::Result dry = Kbm({"undo", "--to", "1", "--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out.substr(0, 72), "undo of every change after entry 1 (dry run: nothing changed)\n--- now (6");
    EXPECT_EQ(setdir::TakeSnapshot(), now);
    // The whole way back is recorded as one entry, number 4, so .@4+ names the state after it and
    // a single redo brings both changes back.
    ASSERT_EQ(Kbm({"undo", "--to", "1"}).status, 0);
    EXPECT_EQ(setdir::TakeSnapshot(), afterSwap);
    EXPECT_EQ(Kbm({"diff", ".@4+", ".@1+"}).status, 0) << "after the undo, the set after entry 1";
    ASSERT_EQ(Kbm({"redo"}).status, 0);
    EXPECT_EQ(setdir::TakeSnapshot(), now);
}

// check tells a history folder that refuses every change, and an entry that cannot be used.
TEST_F(HistoryDemoSet, CheckKnowsTheHistoryFolder) {
    ASSERT_EQ(Kbm({"swap", "1", "2"}).status, 0);
    EXPECT_EQ(Kbm({"check"}).status, 0) << Kbm({"check"}).out;
    // The swap filled entry 1, so this file takes the place of entry 2. A bad entry only earns a
    // warning, and check still ends with 0.
    setdir::WriteBytes("KBMHIST/00000002.KBH", "KBMJOURN garbage");
    batchrun::Result r = Kbm({"check"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("KBMHIST/00000002.KBH: warning: a history entry that cannot be used"), std::string::npos)
        << r.out;
    // A stranger's file in the folder weighs more than a bad entry: check ends with 1, and swap
    // must refuse before it touches the set.
    setdir::WriteBytes("KBMHIST/notes.txt", "mine");
    r = Kbm({"check"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("KBMHIST: error: KBMHIST holds notes.txt, which kbm did not put there; every change"),
              std::string::npos)
        << r.out;
    const Snapshot before = setdir::TakeSnapshot();
    const batchrun::Result refused = Kbm({"swap", "1", "2"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "kbm swap: the history of changes cannot be kept: KBMHIST holds notes.txt, which kbm did "
                           "not put there; nothing changed\n");
    EXPECT_EQ(setdir::TakeSnapshot(), before);
    // export and diff do not see it.
    EXPECT_EQ(Kbm({"export"}).status, 0);
}

}  // namespace
