// kbm swap, move, reorder, export and import through the real binary, on the demo set.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "batch/demo_set_test.h"
#include "batch/kbm_batch_run.h"
#include "support/level_set_dir.h"

namespace {

using batchrun::Kbm;
using setdir::Snapshot;

using OrderDemoSet = batchrun::DemoSetTest;

// Every case runs on the same untouched demo set: what a case needs is put there just before the
// run and removed before the comparison with before_.
TEST_F(OrderDemoSet, RefusedChangesLeaveTheSetAlone) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        // 2 stands for a word that cannot be read as a level or range, 1 for a request that is
        // readable but does not fit the set or its files, and 0 for the dry run.
        int status;
        const char* err;  // the start of stderr
    } const Cases[] = {
        {"a level past the end", {"swap", "2", "7"}, 1,
         "kbm swap: level 7 is not in both layout files (KBSTART.DAT has 6 levels, KBEND.DAT 6); nothing changed\n"},
        {"two spellings", {"swap", "1", "3"}, 1,
         "kbm swap: level 1 has two move files, KBMOVE01.DAT and KBMOVE1.DAT: keep the one the game uses"},
        {"not a level", {"move", "0", "3"}, 2, "kbm move: \"0\" is not a level from 1 to 99\n"},
        {"not a whole order", {"reorder", "3,2,1"}, 1, "kbm reorder: the order has 3 levels; the set has 6"},
        {"a level twice", {"reorder", "1-5,5"}, 1, "kbm reorder: level 5 is given twice, at places 5 and 6"},
        {"a bad range", {"reorder", "1-x"}, 2, "kbm reorder: \"1-x\" is not a level from 1 to 99 or a range"},
        {"dry run", {"reorder", "--dry-run", "6-1"}, 0, ""},
        {"one file for both layouts", {"move", "--finish", "kbstart.dat", "1", "2"}, 1,
         "kbm move: KBSTART.DAT is named for two files of the set (KBSTART.DAT and kbstart.dat); nothing changed\n"},
        {"a move file that is a folder", {"swap", "3", "5"}, 1, "kbm swap: KBMOVE03.DAT is not a plain file; nothing changed\n"},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        // The two set-ups hang on the exact text of the case names, so a case renamed above must
        // be renamed here too. KBMOVE01.DAT means level 1 just as KBMOVE1.DAT does, which is the
        // clash wanted.
        if (std::string(c.name) == "two spellings") setdir::WriteBytes("KBMOVE01.DAT", "another spelling");
        // Level 3 has no move file in the demo set, so its name is free for a folder.
        if (std::string(c.name) == "a move file that is a folder") mkdir("KBMOVE03.DAT", 0755);
        const batchrun::Result r = Kbm(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err.substr(0, std::string(c.err).size()), c.err);
        // Both removals run in every round and simply fail when there is nothing to remove.
        std::remove("KBMOVE01.DAT");
        rmdir("KBMOVE03.DAT");
        EXPECT_TRUE(setdir::TakeSnapshot() == before_);
    }
}

TEST_F(OrderDemoSet, ASetInUseIsLeftAlone) {
    // The lock sits on the folder itself, so a read-only descriptor is enough. It belongs to this
    // open of the folder, and a kbm that opens the folder for itself meets it as a stranger's.
    const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);  // as another kbm holds it
    for (const char* command : {"swap", "move"}) {
        const batchrun::Result r = Kbm({command, "1", "2"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("another kbm is working on the set"), std::string::npos) << r.err;
    }
    // Closing the only descriptor lets the lock go, so the swap at the end can succeed.
    close(fd);
    EXPECT_TRUE(setdir::TakeSnapshot() == before_);
    EXPECT_EQ(Kbm({"swap", "1", "2"}).status, 0) << "once let go";
}

TEST_F(OrderDemoSet, AnOrderAndItsInverseGiveTheSetBack) {
    const batchrun::Result dry = Kbm({"reorder", "--dry-run", "6-1"});
    EXPECT_EQ(dry.out.substr(0, 52), "reorder of 6 levels (dry run: nothing changed)\n  wri");
    // 6-1 counts down, so level 1 goes to place 6 and its move file must follow it.
    EXPECT_NE(dry.out.find("rename KBMOVE1.DAT to KBMOVE6.DAT"), std::string::npos) << dry.out;

    // The comment and the blank line are skipped; the rest reads 3,1,6,2,5,4, the level for each
    // place in turn. The inverse used below lists where levels 1 to 6 went: level 1 to place 2,
    // level 2 to place 4, and so on, giving 2,4,1,6,5,3.
    setdir::WriteBytes("order.txt", "# hardest first\n3\n1\n\n6\n2\n5\n4\n");
    ASSERT_EQ(Kbm({"reorder", "--file", "order.txt"}).status, 0);
    const Snapshot moved = setdir::TakeSnapshot();
    EXPECT_EQ(moved.at("KBMOVE2.DAT"), before_.at("KBMOVE1.DAT"));  // level 1 is now at place 2
    EXPECT_EQ(moved.count("KBMOVE1.DAT"), 0u);                      // level 3 had none
    EXPECT_NE(moved.at("KBSTART.DAT"), before_.at("KBSTART.DAT"));
    // The inverse of 3,1,6,2,5,4.
    ASSERT_EQ(Kbm({"reorder", "2,4,1,6,5,3"}).status, 0);
    // before_ was taken without this file, so it has to go before the comparison.
    std::remove("order.txt");
    EXPECT_TRUE(setdir::TakeSnapshot() == before_);
    // A move and the move back.
    ASSERT_EQ(Kbm({"move", "1", "6"}).status, 0);
    ASSERT_EQ(Kbm({"move", "6", "1"}).status, 0);
    EXPECT_TRUE(setdir::TakeSnapshot() == before_);
}

TEST_F(OrderDemoSet, ExportImportGivesTheLayoutFilesBackByteForByte) {
    const batchrun::Result first = Kbm({"export"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out.substr(0, 28), "kbm layouts 1\nstart\nlevel 1\n");
    EXPECT_EQ(Kbm({"export"}).out, first.out) << "the same every time";
    setdir::WriteBytes("set.txt", first.out);
    // One layout file is missing and the other is empty, so import can take nothing from them and
    // must build both from the text alone.
    std::remove("KBSTART.DAT");
    setdir::WriteBytes("KBEND.DAT", "");
    const batchrun::Result imported = Kbm({"import", "set.txt"});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_NE(imported.err.find("the set had 0 levels and has 6"), std::string::npos) << imported.err;
    std::remove("set.txt");
    EXPECT_TRUE(setdir::TakeSnapshot() == before_);
    EXPECT_EQ(Kbm({"export"}).out, first.out);

    // One file, as git's textconv asks for it.
    const batchrun::Result one = Kbm({"export", "KBEND.DAT"});
    EXPECT_EQ(one.out.substr(0, 29), "kbm layouts 1\nlayout\nlevel 1\n");
    // The heading lines "kbm layouts 1" and "layout" take 14 + 7 = 21 characters. What follows
    // must equal the part of the full export after its "end" line, since KBEND.DAT is the finish
    // layout.
    EXPECT_EQ(one.out.substr(21), first.out.substr(first.out.find("\nend\n") + 5));
}

TEST_F(OrderDemoSet, ADamagedRowIsRefusedWithCheckFindingUnlessRaw) {
    std::string start = before_.at("KBSTART.DAT");
    // A level is 7 rows of 15 bytes, so this row starts at 9 * 15 = 135, and its first byte is the
    // length.
    start[(7 + 2) * 15] = '\x0f';  // level 2, row 3: an odd length
    setdir::WriteBytes("KBSTART.DAT", start);
    const batchrun::Result refused = Kbm({"export"});
    EXPECT_EQ(refused.status, 1);
    // Nothing at all is printed, although the rows before the damaged one would decode.
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err,
              "KBSTART.DAT:2:3: row does not decode: length byte 15 is not an even number from 8 to 14\n"
              "kbm export: rows that do not decode; --raw keeps them as they are\n");
    const batchrun::Result raw = Kbm({"export", "--raw"});
    ASSERT_EQ(raw.status, 0);
    setdir::WriteBytes("raw.txt", raw.out);
    // Emptied, so that the damaged row can come back only from the raw text.
    setdir::WriteBytes("KBSTART.DAT", "");
    ASSERT_EQ(Kbm({"import", "raw.txt"}).status, 0);
    EXPECT_EQ(setdir::ReadBytes("KBSTART.DAT"), start);
}

TEST_F(OrderDemoSet, AReadOnlyLayoutFileIsNotReplaced) {
    std::string text = Kbm({"export"}).out;
    const std::size_t row1 = text.find("level 1\n") + 8;
    text.replace(row1, text.find('\n', row1) - row1, "BKBLGRCY SRRR");  // a changed first row
    setdir::WriteBytes("set.txt", text);
    // The folder and KBEND.DAT are open to everyone, which leaves the mode of KBSTART.DAT as the
    // one reason to refuse. An open folder would let a user replace even a read-only file by
    // renaming another over it.
    ASSERT_EQ(chmod(".", 0777), 0);
    ASSERT_EQ(chmod("KBSTART.DAT", 0444), 0);
    ASSERT_EQ(chmod("KBEND.DAT", 0666), 0);
    const Snapshot before = setdir::TakeSnapshot();
    // Root passes over file modes, so kbm has to run as an ordinary user here. Status and message
    // come back joined in one string.
    const std::string answer = setdir::AsOrdinaryUser([] {
        const batchrun::Result r = Kbm({"import", "set.txt"});
        return std::to_string(r.status) + " " + r.err;
    });
    EXPECT_EQ(answer, "2 kbm import: KBSTART.DAT: Permission denied; nothing written\n");
    EXPECT_TRUE(setdir::TakeSnapshot() == before);
}

TEST_F(OrderDemoSet, ImportKeepsEachFilesPermissions) {
    std::string text = Kbm({"export"}).out;
    // Both positions in the list below are worked out before any text is replaced. Changing the
    // later row first keeps the earlier position right even if the new row differs in length.
    const std::size_t end = text.find("\nend\n") + 5;
    // Both files changed: the first row of each file's first level, the later one first.
    for (const std::size_t from : {text.find("level 1\n", end) + 8, text.find("level 1\n") + 8})
        text.replace(from, text.find('\n', from) - from, "BKBLGRCY SRRR");
    setdir::WriteBytes("set.txt", text);
    // Two unlike modes, so that a single default given to every written file could not pass for
    // both.
    const struct {
        const char* file;
        mode_t mode;
    } Files[] = {{"KBSTART.DAT", 0604}, {"KBEND.DAT", 0660}};
    for (const auto& f : Files) ASSERT_EQ(chmod(f.file, f.mode), 0);
    const batchrun::Result r = Kbm({"import", "set.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const auto& f : Files) {
        SCOPED_TRACE(f.file);
        struct stat st;
        ASSERT_EQ(stat(f.file, &st), 0);
        EXPECT_EQ(st.st_mode & 07777, f.mode);
        // Shows that the file was really written; an untouched one would keep its mode anyway.
        EXPECT_NE(setdir::ReadBytes(f.file), before_.at(f.file));
    }
}

TEST_F(OrderDemoSet, AReadOnlySetIsReadAsAWritableOne) {
    setdir::WriteBytes("set.txt", Kbm({"export"}).out);
    const std::vector<std::vector<std::string>> Commands = {
        {"check"},           {"show", "--plain", "2"},       {"atlas", "-"},
        {"export"},          {"swap", "--dry-run", "2", "4"}, {"move", "--dry-run", "1", "6"},
        {"reorder", "--dry-run", "6-1"}, {"import", "--dry-run", "set.txt"},
    };
    // Puts status, output and messages of all the commands into one string, so that the two runs
    // can be compared as a whole.
    auto runAll = [&Commands] {
        std::string answers;
        for (const auto& args : Commands) {
            const batchrun::Result r = Kbm(args);
            answers += args[0] + " " + std::to_string(r.status) + "\n" + r.out + r.err + "\n";
        }
        return answers;
    };
    const std::string writable = runAll();
    // Status 2 would mean a command did not work even on the writable set, and two runs failing
    // alike would then look like success.
    for (const auto& args : Commands) EXPECT_EQ(writable.find(args[0] + " 2\n"), std::string::npos) << args[0];
    // Neither the files nor the folder writable, as package data or a read-only disk.
    for (const auto& [name, bytes] : setdir::TakeSnapshot()) ASSERT_EQ(chmod(name.c_str(), 0444), 0);
    ASSERT_EQ(chmod(".", 0555), 0);
    const Snapshot before = setdir::TakeSnapshot();
    EXPECT_EQ(setdir::AsOrdinaryUser(runAll), writable);
    EXPECT_TRUE(setdir::TakeSnapshot() == before);
    // Without write permission on the folder, a user other than root could not delete the files in
    // it.
    ASSERT_EQ(chmod(".", 0755), 0);
}

TEST_F(OrderDemoSet, BadLinesAreToldByNumberAndNothingIsWritten) {
    std::string text = Kbm({"export"}).out;
    // Line 4 is level 1's first row; break it and another further on.
    const std::size_t row1 = text.find('\n', text.find("level 1\n")) + 1;
    // X is no shape, while the rest of the row is in order, so the message can only be about that
    // letter.
    text.replace(row1, text.find('\n', row1) - row1, "BKBLGRCY SRRX");
    text += "level 7\n";
    setdir::WriteBytes("bad.txt", text);
    // The text ends in a newline, so the number of newlines is also the number of its last line,
    // the added "level 7".
    const long lines = static_cast<long>(std::count(text.begin(), text.end(), '\n'));
    const batchrun::Result r = Kbm({"import", "bad.txt"});
    EXPECT_EQ(r.status, 1);
    // Both faults are told in one run, so import reads on after the first, and even the good rows
    // are not written.
    EXPECT_EQ(r.err, "bad.txt:4: \"X\" is not a shape: S for a square, R for a rectangle\n"
                     "bad.txt:" + std::to_string(lines) + ": level 7 has 0 rows, not 7\n"
                     "kbm import: nothing written\n");
    std::remove("bad.txt");
    EXPECT_TRUE(setdir::TakeSnapshot() == before_);
}

}  // namespace
