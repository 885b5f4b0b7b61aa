// Journals planted in a set's folder, each with a correct checksum: one that names what no change of
// kbm's names, overruns its own bytes, or could have been written by a user kbm does not trust, is
// left alone with its reason, and nothing in the folder or beside it changes. A journal an earlier
// kbm left is still obeyed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "levels/journal.h"
#include "levels/set_change.h"
#include "platform/fake/fake_files.h"
#include "platform/fake/fake_platform.h"
#include "support/child.h"
#include "support/level_set_dir.h"

namespace {

using setdir::Snapshot;

void Put(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}
void PutText(std::string& out, const std::string& text) {
    Put(out, text.size(), 4);
    out += text;
}

// A header made for `body` by hand, checksum and all: the bytes an attacker can write.
std::string WithHeader(const std::string& body, uint32_t version = 4) {
    std::string out = "KBMJOURN";
    Put(out, version, 4);
    Put(out, body.size(), 4);
    Put(out, levels::Hash(body), 8);
    if (version >= 4) Put(out, 0, 4);
    return out + body;
}

struct PlantedJournalTest : ::testing::Test {
    void SetUp() override {
        fake::Reset();
        ASSERT_TRUE(dir.Ok());
        root = dir.Path();
        ASSERT_EQ(mkdir("bait", 0755), 0);
        ASSERT_TRUE(setdir::WriteBytes("bait/victim.txt", "the user's own file"));
        ASSERT_TRUE(setdir::WriteBytes("bait/.profile", "PATH=/usr/bin"));
        ASSERT_EQ(mkdir("set", 0755), 0);
        ASSERT_EQ(chdir("set"), 0);
        ASSERT_EQ(mkdir("inner", 0755), 0);
        ASSERT_TRUE(setdir::WriteBytes("inner/victim.txt", "a file in a folder of the set"));
        ASSERT_TRUE(setdir::WriteBytes("KBSTART.DAT", setdir::LayoutBytes(2, 1)));
        ASSERT_TRUE(setdir::WriteBytes("KBEND.DAT", setdir::LayoutBytes(2, 2)));
        ASSERT_TRUE(setdir::WriteBytes("KBMOVE1.DAT", "moves of level 1"));
    }
    void TearDown() override {
        levels::ResetSetChangeState();
        fake::ResetFiles();
    }

    // A journal of a change of KBSTART.DAT's first bytes, as kbm would write it.
    levels::Journal Sound() {
        levels::Journal journal;
        journal.what = "swap of levels 1 and 2";
        journal.files.push_back({"KBSTART.DAT", 210, false, 0, 0, {{"KBSTART.DAT", 0, "0123"}}});
        return journal;
    }
    void Plant(const std::string& bytes) { ASSERT_TRUE(setdir::WriteBytes(levels::JournalName, bytes)); }
    void Plant(const levels::Journal& journal) { Plant(levels::EncodeJournal(journal)); }

    Snapshot Everything() {
        Snapshot all;
        for (const std::string& folder : {root + "/bait", root + "/set", root + "/set/inner"})
            for (const auto& [name, bytes] : setdir::TakeSnapshot(folder)) all[folder + "/" + name] = bytes;
        return all;
    }

    setdir::TempSetDir dir;
    std::string root;
};

TEST_F(PlantedJournalTest, AJournalThatNamesOrHoldsWhatKbmNeverWritesIsLeftAlone) {
    using Journal = levels::Journal;
    struct Case {
        const char* name;
        std::function<void(PlantedJournalTest&)> plant;
        const char* reason;
        bool rootOnly = false;
    };
    auto withFile = [](const std::string& name) {
        return [name](PlantedJournalTest& t) {
            Journal j = t.Sound();
            j.files[0].name = name;
            j.files[0].before[0].file = name;
            t.Plant(j);
        };
    };
    const Case Cases[] = {
        {"an absolute name", [withFile](PlantedJournalTest& t) { withFile(t.root + "/bait/victim.txt")(t); },
         "which is not an entry of this folder"},
        {"a name with ../", withFile("../bait/victim.txt"), "which is not an entry of this folder"},
        {"a name with a slash", withFile("inner/victim.txt"), "which is not an entry of this folder"},
        {"an empty name", withFile(""), "which is not an entry of this folder"},
        {"the journal's own name", withFile("KBMJOURN.JNL"), "a name of kbm's own"},
        {"a rename out of the folder",
         [](PlantedJournalTest& t) {
             Journal j = t.Sound();
             j.renames.push_back({"KBMOVE1.DAT", "../bait/victim.txt", levels::IdentityOf("../bait/victim.txt")});
             t.Plant(j);
         },
         "which is not an entry of this folder"},
        {"a rename of a file that is no move file",
         [](PlantedJournalTest& t) {
             Journal j = t.Sound();
             j.renames.push_back({"KBSTART.DAT", "KBEND.DAT", levels::IdentityOf("KBEND.DAT")});
             t.Plant(j);
         },
         "which is no move file"},
        {"a replaced file out of the folder",
         [](PlantedJournalTest& t) {
             Journal j;
             j.replaces.push_back({"../bait/.profile", "KBMNEW0.TMP", "KBMOLD0.TMP", true});
             t.Plant(j);
         },
         "which is not an entry of this folder"},
        {"a temporary name that is not kbm's",
         [](PlantedJournalTest& t) {
             Journal j;
             j.replaces.push_back({"KBSTART.DAT", "KBMNEW0.TMP", "../bait/.profile", true});
             t.Plant(j);
         },
         "are not kbm's"},
        {"bytes outside the file's old size",
         [](PlantedJournalTest& t) {
             Journal j = t.Sound();
             j.files[0].size = 2;
             t.Plant(j);
         },
         "lie outside its old size"},
        {"a name that a planted symbolic link now holds",
         [](PlantedJournalTest& t) {
             t.Plant(t.Sound());
             ASSERT_EQ(unlink("KBSTART.DAT"), 0);
             ASSERT_EQ(symlink("../bait/victim.txt", "KBSTART.DAT"), 0);
         },
         "is now a symbolic link, and was none"},
        {"a link that now leads to another file",
         [](PlantedJournalTest& t) {
             Journal j = t.Sound();
             const platform::EntryStamp end = platform::StampOf("KBEND.DAT");
             j.files[0].link = true;
             j.files[0].device = end.device;
             j.files[0].inode = end.inode;
             t.Plant(j);
             ASSERT_EQ(unlink("KBSTART.DAT"), 0);
             ASSERT_EQ(symlink("../bait/victim.txt", "KBSTART.DAT"), 0);
         },
         "now leads to another file"},
        {"a count past the file's end",
         [](PlantedJournalTest& t) {
             std::string body;
             PutText(body, "what");
             Put(body, 0xFFFFFFFFu, 4);  // renames
             t.Plant(WithHeader(body));
         },
         "do not add up to a journal of kbm"},
        {"a length past the file's end",
         [](PlantedJournalTest& t) {
             std::string body;
             Put(body, 0x7FFFFFF0u, 4);  // the description's length
             body += "short";
             t.Plant(WithHeader(body));
         },
         "do not add up to a journal of kbm"},
        {"larger than any journal",
         [](PlantedJournalTest& t) {
             t.Plant(t.Sound());
             ASSERT_EQ(truncate(levels::JournalName, levels::MostJournalBytes + 1), 0);
         },
         "larger than any journal of kbm"},
        {"writable by its group",
         [](PlantedJournalTest& t) {
             t.Plant(t.Sound());
             ASSERT_EQ(chmod(levels::JournalName, 0664), 0);
         },
         "other users than its owner may write it"},
        {"owned by another user",
         [](PlantedJournalTest& t) {
             t.Plant(t.Sound());
             ASSERT_EQ(chown(levels::JournalName, support::OrdinaryUser, support::OrdinaryUser), 0);
         },
         "belongs to another user", true},
        {"a FIFO", [](PlantedJournalTest&) { ASSERT_EQ(mkfifo(levels::JournalName, 0600), 0); }, "is not a plain file"},
        {"a symbolic link",
         [](PlantedJournalTest& t) {
             ASSERT_TRUE(setdir::WriteBytes("../bait/journal", levels::EncodeJournal(t.Sound())));
             ASSERT_EQ(symlink("../bait/journal", levels::JournalName), 0);
         },
         "is a symbolic link"},
    };
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        if (c.rootOnly && geteuid() != 0) continue;
        for (const auto& [name, bytes] : setdir::TakeSnapshot())
            if (name != "KBSTART.DAT" && name != "KBEND.DAT" && name != "KBMOVE1.DAT" && name != "inner")
                unlink(name.c_str());
        unlink("KBSTART.DAT");
        ASSERT_TRUE(setdir::WriteBytes("KBSTART.DAT", setdir::LayoutBytes(2, 1)));
        ASSERT_TRUE(setdir::WriteBytes("../bait/victim.txt", "the user's own file"));
        c.plant(*this);
        const Snapshot planted = Everything();
        fake::ResetFiles();
        const levels::Recovery recovery = levels::RecoverSet();
        EXPECT_EQ(recovery.kind, levels::Recovery::Kind::Refused);
        EXPECT_NE(recovery.message.find(c.reason), std::string::npos) << recovery.message;
        EXPECT_NE(recovery.message.find("move it away"), std::string::npos) << recovery.message;
        EXPECT_EQ(Everything(), planted);
        // Every change of the set waits until the journal is dealt with, and check tells why.
        levels::SetChange change;
        change.what = "a change";
        change.writes = {{"KBEND.DAT", 0, "x"}};
        EXPECT_EQ(levels::ApplyChange(change).error, EEXIST);
        EXPECT_EQ(Everything(), planted);
        const levels::JournalReport report = levels::InspectJournal();
        EXPECT_FALSE(report.obeyed);
        EXPECT_NE(report.problem.find(c.reason), std::string::npos) << report.problem;
    }
}

TEST_F(PlantedJournalTest, TheRefusalNamesTheOwnerTheModeAndTheWayOut) {
    Plant(Sound());
    ASSERT_EQ(chmod(levels::JournalName, 0666), 0);
    const std::string user = platform::UserName(geteuid());
    EXPECT_EQ(levels::RecoverSet().message,
              "kbm: KBMJOURN.JNL (owner " + user + ", mode 0666) is left alone: other users than its owner may "
              "write it; no change of this level set can be made until it is dealt with: run kbm as its owner; or, "
              "if you trust it, make it yours and writable by no one else (chown " + user +
                  " KBMJOURN.JNL; chmod go-w KBMJOURN.JNL); or move it away (kbm check shows what it would put back)");
    const levels::JournalReport report = levels::InspectJournal();
    EXPECT_EQ(report.steps, (std::vector<std::string>{"write 4 bytes at byte 0 of KBSTART.DAT",
                                                     "cut KBSTART.DAT back to 210 bytes where it is longer"}));
}

// What an earlier kbm left, mode 0644 under a umask of 002: a version 3 journal of a write and the
// rename of a move file, which that version knew by a hash of its whole content.
TEST_F(PlantedJournalTest, AJournalOfAnEarlierKbmIsStillObeyed) {
    const Snapshot before = setdir::TakeSnapshot();
    const std::string moves = before.at("KBMOVE1.DAT");
    std::string body;
    PutText(body, "swap of levels 1 and 7");
    Put(body, 1, 4);
    PutText(body, "KBMOVE1.DAT");
    PutText(body, "KBMOVE7.DAT");
    Put(body, ((levels::Hash(moves) ^ moves.size()) * 1099511628211ULL) >> 1, 8);
    Put(body, 1, 4);
    PutText(body, "KBSTART.DAT");
    Put(body, before.at("KBSTART.DAT").size(), 8);
    Put(body, 1, 4);
    Put(body, 15, 8);
    PutText(body, before.at("KBSTART.DAT").substr(15, 15));
    Put(body, 0, 4);  // no whole files replaced
    // Half made: the row written, the move file renamed.
    ASSERT_TRUE(setdir::WriteBytes("KBSTART.DAT", before.at("KBSTART.DAT").substr(0, 15) + std::string(15, '9') +
                                                      before.at("KBSTART.DAT").substr(30)));
    ASSERT_EQ(rename("KBMOVE1.DAT", "KBMOVE7.DAT"), 0);
    const mode_t mask = umask(002);
    const int fd = open(levels::JournalName, O_WRONLY | O_CREAT | O_EXCL, 0644);
    umask(mask);
    ASSERT_GE(fd, 0);
    const std::string journal = WithHeader(body, 3);
    ASSERT_EQ(write(fd, journal.data(), journal.size()), static_cast<ssize_t>(journal.size()));
    close(fd);
    fake::ResetFiles();
    const levels::Recovery recovery = levels::RecoverSet();
    EXPECT_EQ(recovery.kind, levels::Recovery::Kind::Restored) << recovery.message;
    EXPECT_EQ(setdir::TakeSnapshot(), before);
}

// On FAT every entry has the mode the mount gives, often 0777: a journal there is obeyed all the same
// (who can write it can write every file of the set).
TEST_F(PlantedJournalTest, AJournalOnAFileSystemWithoutOwnersIsObeyed) {
    const Snapshot before = setdir::TakeSnapshot();
    levels::Journal journal = Sound();
    journal.files[0].before[0].bytes = before.at("KBSTART.DAT").substr(0, 4);
    ASSERT_TRUE(setdir::WriteBytes("KBSTART.DAT", "XXXX" + before.at("KBSTART.DAT").substr(4)));
    Plant(journal);
    ASSERT_EQ(chmod(levels::JournalName, 0777), 0);
    fake::ResetFiles();
    EXPECT_EQ(levels::RecoverSet().kind, levels::Recovery::Kind::Refused) << "on a file system with owners";
    fake::FileFaults.fat = true;
    EXPECT_EQ(levels::RecoverSet().kind, levels::Recovery::Kind::Restored);
    EXPECT_EQ(setdir::TakeSnapshot(), before);
}

// The journal and the temporaries are kbm's own: no one else may read or write them.
TEST_F(PlantedJournalTest, KbmWritesItsJournalForItsOwnerOnly) {
    fake::FileFaults.crashAt = 4;  // after the journal is on the disk
    levels::SetChange change;
    change.what = "a change";
    change.writes = {{"KBEND.DAT", 0, "x"}};
    EXPECT_THROW(levels::ApplyChange(change), fake::Crashed);
    struct stat st;
    ASSERT_EQ(stat(levels::JournalName, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
