// What a stranger can leave in a set's folder, through the real binary: planted journals (as root
// and as the ordinary user), control characters in everything kbm repeats, readers while a writer is
// held at each of its file operations, and the sets import refuses to make.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "batch/demo_set_test.h"
#include "batch/kbm_batch_run.h"
#include "levels/journal.h"
#include "support/child.h"
#include "support/level_set_dir.h"

namespace {

using batchrun::Kbm;
using setdir::Snapshot;

// The demo set, and beside it a folder of bait files that no command may touch.
struct StrangerTest : batchrun::DemoSetTest {
    void SetUp() override {
        batchrun::DemoSetTest::SetUp();
        char folder[] = "/tmp/kbm-bait-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        bait = folder;
        ASSERT_TRUE(setdir::WriteBytes(bait + "/victim.txt", "months of someone's work"));
        ASSERT_TRUE(setdir::WriteBytes(bait + "/.profile", "PATH=/usr/bin"));
        baitBefore = setdir::TakeSnapshot(bait);
    }
    void TearDown() override {
        for (const auto& entry : setdir::TakeSnapshot(bait)) unlink((bait + "/" + entry.first).c_str());
        rmdir(bait.c_str());
    }
    // A journal of a change of KBSTART.DAT's first row, as kbm writes one, with `name` for the file.
    std::string JournalNaming(const std::string& name, const std::string& what = "swap of levels 1 and 2") {
        levels::Journal journal;
        journal.what = what;
        journal.files.push_back({name, 630, false, 0, 0, {{name, 0, before_.at("KBSTART.DAT").substr(0, 15)}}});
        return levels::EncodeJournal(journal);
    }
    std::string bait;
    Snapshot baitBefore;
};

// As the ordinary user when the tests run as root, with the folder and the files open to that user.
batchrun::Result AsOrdinaryUser(const std::vector<std::string>& args) {
    chmod(".", 0777);
    for (const auto& [name, bytes] : setdir::TakeSnapshot())
        if (name != levels::JournalName) chmod(name.c_str(), 0666);
    batchrun::Result result;
    const std::string answer = setdir::AsOrdinaryUser([&] {
        const batchrun::Result r = Kbm(args);
        return std::to_string(r.status) + "\n" + r.err;
    });
    result.status = std::atoi(answer.c_str());
    result.err = answer.substr(answer.find('\n') + 1);
    chmod(".", 0755);
    return result;
}

TEST_F(StrangerTest, APlantedJournalIsLeftAloneByRootAndByTheOrdinaryUser) {
    struct Case {
        const char* name;
        std::function<void(StrangerTest&)> plant;
        const char* reason;
        bool asRootOnly = false;
    };
    const Case Cases[] = {
        {"an absolute name",
         [](StrangerTest& t) { setdir::WriteBytes(levels::JournalName, t.JournalNaming(t.bait + "/victim.txt")); },
         "which is not an entry of this folder"},
        {"a name with ../",
         [](StrangerTest& t) {
             const std::string name = "../" + t.bait.substr(t.bait.rfind('/') + 1) + "/victim.txt";
             setdir::WriteBytes(levels::JournalName, t.JournalNaming(name));
         },
         "which is not an entry of this folder"},
        {"writable by others",
         [](StrangerTest& t) {
             setdir::WriteBytes(levels::JournalName, t.JournalNaming("KBSTART.DAT"));
             chmod(levels::JournalName, 0666);
         },
         "other users than its owner may write it"},
        {"a FIFO", [](StrangerTest&) { mkfifo(levels::JournalName, 0644); }, "is not a plain file"},
        {"64 MiB, sparse",
         [](StrangerTest& t) {
             setdir::WriteBytes(levels::JournalName, t.JournalNaming("KBSTART.DAT"));
             ASSERT_EQ(truncate(levels::JournalName, 64LL << 20), 0);
         },
         "larger than any journal of kbm"},
        {"written by another user into a folder anyone may write",
         [](StrangerTest& t) {
             setdir::WriteBytes(levels::JournalName, t.JournalNaming("KBSTART.DAT"));
             ASSERT_EQ(chown(levels::JournalName, support::OrdinaryUser, support::OrdinaryUser), 0);
             ASSERT_EQ(chmod(".", 01777), 0);
         },
         "belongs to another user", true},
    };
    for (const Case& c : Cases) {
        for (const bool ordinary : {false, true}) {
            if (geteuid() != 0 && (ordinary || c.asRootOnly)) continue;
            if (ordinary && c.asRootOnly) continue;
            SCOPED_TRACE(std::string(c.name) + (ordinary ? ", as the ordinary user" : ", as root"));
            for (const auto& entry : setdir::TakeSnapshot())
                if (before_.count(entry.first) == 0) unlink(entry.first.c_str());
            c.plant(*this);
            const Snapshot planted = setdir::TakeSnapshot();
            const batchrun::Result r = ordinary ? AsOrdinaryUser({"swap", "1", "2"}) : Kbm({"swap", "1", "2"});
            chmod(".", 0755);
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("is left alone"), std::string::npos) << r.err;
            EXPECT_TRUE(setdir::TakeSnapshot() == planted) << "the set changed";
            EXPECT_TRUE(setdir::TakeSnapshot(bait) == baitBefore) << "a file outside the set changed";
            const batchrun::Result check = Kbm({"check"});
            EXPECT_EQ(check.status, 1);
            EXPECT_NE(check.out.find(c.reason), std::string::npos) << check.out;
        }
    }
}

// No byte of a control character, C0, DEL or C1, raw or in UTF-8, but the newlines of the lines.
::testing::AssertionResult OnlyText(const std::string& output) {
    for (std::size_t i = 0; i < output.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(output[i]);
        const bool c1 = (c >= 0x80 && c < 0xA0) ||
                        (c == 0xC2 && i + 1 < output.size() && static_cast<unsigned char>(output[i + 1]) >= 0x80 &&
                         static_cast<unsigned char>(output[i + 1]) < 0xA0);
        if ((c < 0x20 && c != '\n') || c == 0x7F || c1)
            return ::testing::AssertionFailure() << "byte " << static_cast<int>(c) << " at " << i << " of: " << output;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(StrangerTest, WhatKbmRepeatsReachesTheTerminalAsText) {
    const std::string controls = std::string("\x1b]0;title\x07\x1b]52;c;cHduZWQ=\x07\x1b[2J\x9b" "1m\xc2\x9b" "2J") +
                                 std::string(1, '\0') + "\r\b\x7f end";
    // A journal's description, in the line of the recovery that puts the set back.
    setdir::WriteBytes(levels::JournalName, JournalNaming("KBSTART.DAT", "swap " + controls));
    const batchrun::Result recovered = Kbm({"swap", "1", "2"});
    EXPECT_EQ(recovered.status, 0) << recovered.err;
    EXPECT_NE(recovered.err.find("kbm: the swap \\e]0;title\\x07\\e]52;c;cHduZWQ=\\x07\\e[2J\\x9B1m\\u009B2J\\0\\r\\b\\x7F "
                                 "end was interrupted"),
              std::string::npos)
        << recovered.err;
    // A file name, an import line and a reorder line; check's findings, in text and in JSON.
    setdir::WriteBytes("set.txt", "kbm layouts 1\nstart\nlevel 1\n" + controls + "\nend\n");
    setdir::WriteBytes("order.txt", "3" + controls + "\n");
    const std::vector<std::vector<std::string>> Commands = {
        {"swap", "--start", "A" + controls, "1", "2"},
        {"import", "set.txt"},
        {"import", "set" + controls + ".txt"},
        {"reorder", "--file", "order.txt"},
        {"check", "--start", controls},
        {"check", "--json", "--finish", controls},
        {"export", "--start", controls},
        {"show", "--finish", controls},
        {"atlas", "--start", controls, "-"},
        {"diff", "--finish", controls, ".", "."},
        {"diff", "set.txt", "set" + controls + ".txt"},
        {"move", controls, "2"},
    };
    for (const auto& args : Commands) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const batchrun::Result r = Kbm(args);
        EXPECT_NE(r.status, 0);
        EXPECT_FALSE(r.err.empty());
        EXPECT_TRUE(OnlyText(r.out));
        EXPECT_TRUE(OnlyText(r.err));
    }
    // A layout file whose name holds them, with a finding to tell.
    std::string name = "L" + controls + ".DAT";
    name.erase(name.find('\0'), 1);
    setdir::WriteBytes(name, before_.at("KBSTART.DAT") + "xyz");
    for (const char* form : {"--strict", "--json"}) {
        const batchrun::Result r = Kbm({"check", "--strict", form, "--start", name});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("the size, 633 bytes"), std::string::npos) << r.out;
        EXPECT_TRUE(OnlyText(r.out));
        EXPECT_TRUE(OnlyText(r.err));
    }
    unlink(name.c_str());
    EXPECT_TRUE(setdir::TakeSnapshot(bait) == baitBefore);
}

TEST_F(StrangerTest, ImportKeepsTheSetOneThatSwapsCanOrder) {
    auto levelsText = [](int count) {
        std::string text = "kbm layouts 1\n";
        for (const char* section : {"start", "end"}) {
            text += std::string(section) + "\n";
            for (int level = 1; level <= count; ++level) {
                text += "level " + std::to_string(level) + "\n";
                for (int row = 0; row < 7; ++row) text += "BKBLGRCYMAREBR SSSSSSS\n";
            }
        }
        return text;
    };
    setdir::WriteBytes("big.txt", levelsText(100));
    setdir::WriteBytes("none.txt", levelsText(0));
    const Snapshot set = setdir::TakeSnapshot();
    const batchrun::Result big = Kbm({"import", "big.txt"});
    EXPECT_EQ(big.status, 1);
    EXPECT_EQ(big.err.substr(0, 70), "big.txt:795: level 100: the set has 6 levels and would have 100; a set");
    const batchrun::Result none = Kbm({"import", "none.txt"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "none.txt:3: the text holds no level; it would empty both layout files (--empty does that)\n"
                        "kbm import: nothing written\n");
    EXPECT_TRUE(setdir::TakeSnapshot() == set);
    const batchrun::Result emptied = Kbm({"import", "--empty", "none.txt"});
    EXPECT_EQ(emptied.status, 0) << emptied.err;
    EXPECT_EQ(setdir::ReadBytes("KBSTART.DAT"), "");
    EXPECT_EQ(setdir::ReadBytes("KBEND.DAT"), "");

    // A set that has more than 99 levels already, as Create can make, goes out and comes back whole,
    // and check tells of each level no swap can reach.
    setdir::WriteBytes("KBSTART.DAT", setdir::LayoutBytes(101, 1));
    setdir::WriteBytes("KBEND.DAT", setdir::LayoutBytes(101, 2));
    const Snapshot longSet = setdir::TakeSnapshot();
    setdir::WriteBytes("long.txt", Kbm({"export"}).out);
    EXPECT_EQ(Kbm({"import", "long.txt"}).status, 0);
    EXPECT_EQ(setdir::ReadBytes("KBSTART.DAT"), longSet.at("KBSTART.DAT"));
    EXPECT_EQ(setdir::ReadBytes("KBEND.DAT"), longSet.at("KBEND.DAT"));
    const std::string found = Kbm({"check"}).out;
    EXPECT_NE(found.find("KBSTART.DAT:100: warning: level 100 lies past level 99: no swap, move or reorder can reach it"),
              std::string::npos)
        << found;
    EXPECT_NE(found.find("KBEND.DAT:101: warning: level 101 lies past level 99"), std::string::npos) << found;
}

// A replaced layout file keeps its owner where kbm may give it one; where not, it is written in
// place, and keeps its inode.
TEST_F(StrangerTest, ImportKeepsEachLayoutFilesOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to give the files another owner";
    std::string text = Kbm({"export"}).out;
    const std::size_t row = text.find("level 1\n") + 8;
    text.replace(row, text.find('\n', row) - row, "BKBLGRCY SRRR");
    setdir::WriteBytes("set.txt", text);
    ASSERT_EQ(chown("KBSTART.DAT", support::OrdinaryUser, support::OrdinaryUser), 0);
    ASSERT_EQ(chmod("KBSTART.DAT", 0664), 0);
    ASSERT_EQ(Kbm({"import", "set.txt"}).status, 0);
    struct stat st;
    ASSERT_EQ(stat("KBSTART.DAT", &st), 0);
    EXPECT_EQ(st.st_uid, support::OrdinaryUser);
    EXPECT_EQ(st.st_gid, support::OrdinaryUser);
    EXPECT_EQ(st.st_mode & 07777, 0664u);

    // The ordinary user cannot give a new file root's name: the file is written where it is.
    text.replace(row, text.find('\n', row) - row, "WHBLGRCY SRRR");
    setdir::WriteBytes("set.txt", text);
    ASSERT_EQ(chown("KBSTART.DAT", 0, 0), 0);
    ASSERT_EQ(chmod("KBSTART.DAT", 0666), 0);
    ASSERT_EQ(stat("KBSTART.DAT", &st), 0);
    const ino_t inode = st.st_ino;
    // The history root's import left is root's: the ordinary user's change is refused, with the reason.
    const batchrun::Result refused = AsOrdinaryUser({"import", "set.txt"});
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_NE(refused.err.find("the history of changes cannot be kept: KBMHIST cannot be read"), std::string::npos)
        << refused.err;
    setdir::RemoveHistory();
    const batchrun::Result r = AsOrdinaryUser({"import", "set.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(stat("KBSTART.DAT", &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_ino, inode);
    EXPECT_EQ(Kbm({"export"}).out, text);
}

// A set on a FAT disk: the mount gives every entry one owner and one mode (here 0777), and a journal
// there is obeyed all the same. Needs root and a kernel that mounts FAT.
TEST_F(StrangerTest, AJournalOnAFatDiskIsObeyed) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to mount a FAT image";
    const std::string image = bait + "/fat.img", disk = bait + "/disk";
    const std::string make = "dd if=/dev/zero of=" + image + " bs=1M count=4 2>/dev/null && mkfs.vfat " + image +
                             " >/dev/null 2>&1 && mkdir " + disk + " && mount -o loop,umask=000 " + image + " " + disk +
                             " 2>/dev/null";
    if (std::system(make.c_str()) != 0) {
        rmdir(disk.c_str());
        unlink(image.c_str());
        GTEST_SKIP() << "no FAT image could be mounted here (mkfs.vfat missing, or no FAT in this kernel)";
    }
    for (const auto& [name, bytes] : before_) setdir::WriteBytes(disk + "/" + name, bytes);
    setdir::WriteBytes(disk + "/KBSTART.DAT", "XXXX" + before_.at("KBSTART.DAT").substr(4));
    levels::Journal journal;
    journal.what = "swap of levels 1 and 2";
    journal.files.push_back({"KBSTART.DAT", 630, false, 0, 0, {{"KBSTART.DAT", 0, before_.at("KBSTART.DAT").substr(0, 4)}}});
    setdir::WriteBytes(disk + "/" + levels::JournalName, levels::EncodeJournal(journal));
    const batchrun::Result r = Kbm({"check", disk});
    const batchrun::Result swapped = Kbm({"swap", "1", "1", disk});
    const std::string restored = setdir::ReadBytes(disk + "/KBSTART.DAT");
    EXPECT_EQ(std::system(("umount " + disk).c_str()), 0);
    rmdir(disk.c_str());
    unlink(image.c_str());
    EXPECT_NE(r.out.find("kbm puts the set back"), std::string::npos) << r.out;
    EXPECT_EQ(swapped.status, 0) << swapped.err;
    EXPECT_EQ(swapped.err, "kbm: the swap of levels 1 and 2 was interrupted; the level set was put back as it was before it\n");
    EXPECT_EQ(restored, before_.at("KBSTART.DAT"));
}

#ifdef KBM_STOP_SHIM
// A writer started with the shim, held before its Nth file operation until `release` goes; `mark`
// appears once it is held there.
pid_t StartHeldWriter(const std::vector<std::string>& args, long at, const std::string& release, const std::string& mark) {
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        setenv("LD_PRELOAD", KBM_STOP_SHIM, 1);
        // A sanitizer build's kbm must let the shim come before its runtime.
        const char* asan = std::getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", (std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0").c_str(), 1);
        setenv("KBM_PAUSE_AT", std::to_string(at).c_str(), 1);
        setenv("KBM_PAUSE_FILE", release.c_str(), 1);
        setenv("KBM_PAUSED_MARK", mark.c_str(), 1);
        std::vector<char*> argv;
        const std::string& program = batchrun::KbmPath();
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return child;
}

// The reader started while the writer is held at each of its file operations in turn: it waits, and
// what it reads is the whole set after the change, never a mix and never a file missing.
TEST_F(StrangerTest, AReaderDuringAWriterReadsTheWholeSetAfterIt) {
    const std::string release = bait + "/release", mark = bait + "/held";
    ASSERT_EQ(Kbm({"reorder", "6-1"}).status, 0);
    const std::string exportAfter = Kbm({"export"}).out, checkAfter = Kbm({"check"}).out;
    int held = 0;
    for (long at = 1; at < 100; ++at) {
        SCOPED_TRACE("the writer held before its operation " + std::to_string(at));
        for (const auto& [name, bytes] : setdir::TakeSnapshot()) unlink(name.c_str());
        for (const auto& [name, bytes] : before_) setdir::WriteBytes(name, bytes);
        setdir::WriteBytes(release, "");
        unlink(mark.c_str());
        const pid_t writer = StartHeldWriter({"reorder", "6-1"}, at, release, mark);
        bool reached = false;
        for (int tries = 0; tries < 400 && !reached; ++tries) {
            reached = access(mark.c_str(), F_OK) == 0;
            int status;
            if (!reached && waitpid(writer, &status, WNOHANG) == writer) break;  // it ended before `at`
            if (!reached) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!reached) {
            unlink(release.c_str());
            waitpid(writer, nullptr, 0);
            break;
        }
        ++held;
        const batchrun::Result busy = Kbm({"export", "--no-wait"});
        EXPECT_EQ(busy.status, 1);
        EXPECT_EQ(busy.out, "");
        std::thread letGo([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            unlink(release.c_str());
        });
        const batchrun::Result exported = Kbm({"export"});
        const batchrun::Result checked = Kbm({"check"});
        letGo.join();
        int status = 0;
        waitpid(writer, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(exported.out, exportAfter);
        EXPECT_EQ(checked.out, checkAfter);
        EXPECT_EQ(checked.err.find("No such file"), std::string::npos) << checked.err;
    }
    EXPECT_GT(held, 10);
    std::printf("[ measured ] a reader during a reorder held at each of its %d file operations: each read the whole "
                "new set\n",
                held);
}

// Two kbm: an undo started while a swap is in the act of being made waits for it, and then takes
// that very swap back; with --no-wait it says the change is under way.
TEST_F(StrangerTest, AnUndoWaitsForAChangeUnderWayAndThenTakesItBack) {
    const std::string release = bait + "/release", mark = bait + "/held";
    setdir::WriteBytes(release, "");
    const pid_t writer = StartHeldWriter({"swap", "1", "2"}, 6, release, mark);
    bool reached = false;
    for (int tries = 0; tries < 400 && !reached; ++tries) {
        reached = access(mark.c_str(), F_OK) == 0;
        if (!reached) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(reached) << "the swap was not held";
    const batchrun::Result busy = Kbm({"undo", "--no-wait"});
    EXPECT_EQ(busy.status, 1);
    EXPECT_NE(busy.err.find("another kbm is working on the set"), std::string::npos) << busy.err;
    std::thread letGo([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        unlink(release.c_str());
    });
    const batchrun::Result undo = Kbm({"undo"});
    letGo.join();
    int status = 0;
    waitpid(writer, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_NE(undo.err.find("waiting for it to finish"), std::string::npos) << undo.err;
    EXPECT_NE(undo.err.find("undo of entry 1 (swap of levels 1 and 2)"), std::string::npos) << undo.err;
    EXPECT_EQ(setdir::TakeSnapshot(), before_);
}
#endif

}  // namespace
