// A change of several files through the journal: whole or not at all, under kills, power cuts and
// failing operations at every point.
#include <gtest/gtest.h>

#include <string>

#include "support/level_set_dir.h"
#include "levels/set_change.h"
#include "platform/fake/fake_files.h"
#include "platform/fake/fake_platform.h"

namespace {

using setdir::Snapshot;

struct SetChangeTest : ::testing::Test {
    void SetUp() override {
        fake::Reset();
        ASSERT_TRUE(dir.Ok());
        // Two files written in several places, one of them past its end, and a cycle of renames
        // through a temporary name.
        ASSERT_TRUE(setdir::WriteBytes("A.DAT", std::string(60, 'a')));
        ASSERT_TRUE(setdir::WriteBytes("B.DAT", std::string(30, 'b')));
        ASSERT_TRUE(setdir::WriteBytes("KBMOVE1.DAT", "moves of 1"));
        ASSERT_TRUE(setdir::WriteBytes("KBMOVE2.DAT", "moves of 2"));
        change.what = "test change";
        change.writes = {{"A.DAT", 0, "AAAAA"}, {"B.DAT", 10, "BBBB"}, {"A.DAT", 40, "xxxxx"},
                         {"A.DAT", 3, "yy"},    {"B.DAT", 28, "tail past the end"}};
        change.renames = {{"KBMOVE1.DAT", "MOVES.TMP"}, {"KBMOVE2.DAT", "KBMOVE1.DAT"}, {"MOVES.TMP", "KBMOVE2.DAT"}};
        before = setdir::TakeSnapshot();
    }
    void TearDown() override { fake::ResetFiles(); }

    // The set as the whole change leaves it.
    Snapshot After() {
        Snapshot s = before;
        std::swap(s["KBMOVE1.DAT"], s["KBMOVE2.DAT"]);
        for (const auto& w : change.writes) {
            std::string& bytes = s[w.file];
            if (bytes.size() < w.offset + w.bytes.size()) bytes.resize(w.offset + w.bytes.size());
            bytes.replace(static_cast<std::size_t>(w.offset), w.bytes.size(), w.bytes);
        }
        return s;
    }

    setdir::TempSetDir dir;
    levels::SetChange change;
    Snapshot before;
};

TEST_F(SetChangeTest, MadeWholeWithOneFlushPerFileAndNoJournalLeft) {
    const levels::ChangeResult result = levels::ApplyChange(change);
    EXPECT_EQ(result.error, 0) << result.operation << " of " << result.file;
    EXPECT_EQ(setdir::TakeSnapshot(), After());
    // The history's folder made; journal: create, write, flush, folder flush; writes; a flush for
    // each of the two files; the renames and a folder flush; the journal moved into the history,
    // and both folders flushed.
    EXPECT_EQ(fake::FileOperations, 1 + 4 + long(change.writes.size()) + 2 + long(change.renames.size()) + 1 + 3);
    EXPECT_EQ(levels::RecoverSet().kind, levels::Recovery::Kind::None);
}

TEST_F(SetChangeTest, FailureAtAnyOperationLeavesTheSetAsItWas) {
    levels::ApplyChange(change);
    const long operations = fake::FileOperations;
    ASSERT_TRUE(dir.Ok());
    for (long at = 1; at <= operations; ++at) {
        SCOPED_TRACE("error at operation " + std::to_string(at));
        for (const auto& [name, bytes] : setdir::TakeSnapshot()) std::remove(name.c_str());
        setdir::RemoveHistory();
        for (const auto& [name, bytes] : before) setdir::WriteBytes(name, bytes);
        ASSERT_EQ(setdir::TakeSnapshot(), before);
        fake::ResetFiles();
        fake::FileFaults.failAt = at;
        const levels::ChangeResult result = levels::ApplyChange(change);
        if (at >= operations - 1) {
            // The folders' last flushes, after the journal is gone: the change stands.
            EXPECT_EQ(result.error, 0);
            EXPECT_EQ(setdir::TakeSnapshot(), After());
            continue;
        }
        EXPECT_NE(result.error, 0);
        // Only a failure in the last steps (the journal's removal) leaves the journal behind.
        if (result.restored) {
            EXPECT_EQ(setdir::TakeSnapshot(), before);
        } else {
            fake::ResetFiles();
            EXPECT_EQ(levels::RecoverSet().kind, levels::Recovery::Kind::Restored);
            EXPECT_EQ(setdir::TakeSnapshot(), before);
        }
    }
}

TEST_F(SetChangeTest, CrashAtAnyOperationIsRecoveredWholeOrNotAtAll) {
    levels::ApplyChange(change);
    const long operations = fake::FileOperations;
    const Snapshot after = After();
    const fake::PowerCut Cuts[] = {fake::PowerCut::None, fake::PowerCut::DropUnflushed, fake::PowerCut::TearLast};
    int points = 0, mixed = 0;
    for (fake::PowerCut cut : Cuts)
        for (long at = 1; at <= operations + 1; ++at) {
            SCOPED_TRACE("crash (" + std::to_string(int(cut)) + ") before operation " + std::to_string(at));
            for (const auto& [name, bytes] : setdir::TakeSnapshot()) std::remove(name.c_str());
            setdir::RemoveHistory();
            for (const auto& [name, bytes] : before) setdir::WriteBytes(name, bytes);
            fake::ResetFiles();
            fake::FileFaults.crashAt = at;
            fake::FileFaults.power = cut;
            bool crashed = false;
            try {
                levels::ApplyChange(change);
            } catch (const fake::Crashed&) {
                crashed = true;
            }
            EXPECT_EQ(crashed, at <= operations);
            fake::ResetFiles();
            levels::RecoverSet();
            const Snapshot now = setdir::TakeSnapshot();
            ++points;
            if (now != before && now != after) ++mixed;
            EXPECT_TRUE(now == before || now == after);
            // A kill after the journal is gone leaves the change made.
            EXPECT_EQ(levels::RecoverSet().kind, levels::Recovery::Kind::None);
        }
    std::printf("[ measured ] crash points tried: %d, mixed sets left: %d\n", points, mixed);
}

}  // namespace

namespace {

void PutBack(const Snapshot& set) {
    for (const auto& entry : setdir::TakeSnapshot()) std::remove(entry.first.c_str());
    setdir::RemoveHistory();
    for (const auto& [name, bytes] : set) setdir::WriteBytes(name, bytes);
}

// Runs the change with a crash planned at `at`; false when it ran to its end.
bool CrashedAt(const levels::SetChange& change, long at) {
    fake::ResetFiles();
    fake::FileFaults.crashAt = at;
    try {
        levels::ApplyChange(change);
    } catch (const fake::Crashed&) {
        return true;
    }
    return false;
}

}  // namespace

// A kill while a start puts the set back is put right by the next start.
TEST_F(SetChangeTest, ACrashDuringRecoveryIsRecoveredAtTheNextStart) {
    const Snapshot after = After();
    int points = 0;
    for (long at = 5; CrashedAt(change, at); ++at) {  // from the first write of the change on
        const Snapshot interrupted = setdir::TakeSnapshot();
        if (interrupted.count(levels::JournalName) == 0) break;  // cut after the journal's removal
        fake::ResetFiles();
        levels::RecoverSet();
        const long recoveryOperations = fake::FileOperations;
        for (long during = 1; during <= recoveryOperations; ++during) {
            SCOPED_TRACE("change cut at " + std::to_string(at) + ", recovery at " + std::to_string(during));
            PutBack(interrupted);
            fake::ResetFiles();
            fake::FileFaults.crashAt = during;
            EXPECT_THROW(levels::RecoverSet(), fake::Crashed);
            fake::ResetFiles();
            levels::RecoverSet();
            const Snapshot now = setdir::TakeSnapshot();
            EXPECT_TRUE(now == before || now == after);
            ++points;
        }
        PutBack(before);
    }
    EXPECT_GT(points, 20);
    std::printf("[ measured ] crashes during recovery: %d points\n", points);
}

// When putting back fails too, the journal stays and says so; the next start restores the set.
TEST_F(SetChangeTest, WhenTheRollbackFailsTooTheJournalStaysForTheNextStart) {
    fake::FileFaults.failAt = 7;  // a write of the change, and everything after it
    fake::FileFaults.failCount = 1000;
    const levels::ChangeResult result = levels::ApplyChange(change);
    EXPECT_EQ(result.error, 5);
    EXPECT_EQ(result.operation, "write");
    EXPECT_FALSE(result.restored);
    EXPECT_EQ(setdir::TakeSnapshot().count(levels::JournalName), 1u);
    fake::ResetFiles();
    const levels::Recovery recovery = levels::RecoverSet();
    EXPECT_EQ(recovery.kind, levels::Recovery::Kind::Restored);
    EXPECT_EQ(recovery.message, "kbm: the test change was interrupted; the level set was put back as it was before it");
    EXPECT_EQ(setdir::TakeSnapshot(), before);
}

// What a start does with a journal it finds, by how the journal stands.
TEST_F(SetChangeTest, AStartRestoresAWholeJournalDiscardsATornOneAndLeavesAForeignOne) {
    ASSERT_TRUE(CrashedAt(change, 7));  // after the first write: the set half-changed
    const std::string journal = setdir::ReadBytes(levels::JournalName);
    Snapshot half = setdir::TakeSnapshot();
    half.erase(levels::JournalName);
    ASSERT_NE(half.at("A.DAT"), before.at("A.DAT"));
    struct Case {
        const char* name;
        std::string bytes;
        levels::Recovery::Kind kind;
        bool journalStays;
    };
    std::string flipped = journal;
    flipped[flipped.size() - 3] ^= 0x40;
    const Case Cases[] = {
        {"whole", journal, levels::Recovery::Kind::Restored, false},
        {"cut short", journal.substr(0, journal.size() - 10), levels::Recovery::Kind::Discarded, false},
        {"cut in its header", journal.substr(0, 12), levels::Recovery::Kind::Discarded, false},
        {"empty", "", levels::Recovery::Kind::Discarded, false},
        {"a byte changed", flipped, levels::Recovery::Kind::Discarded, false},
        {"someone else's file", "notes of the designer", levels::Recovery::Kind::Refused, true},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        Snapshot set = half;
        set[levels::JournalName] = c.bytes;
        PutBack(set);
        fake::ResetFiles();
        const levels::Recovery recovery = levels::RecoverSet();
        EXPECT_EQ(recovery.kind, c.kind);
        EXPECT_FALSE(recovery.message.empty());
        Snapshot expected = c.kind == levels::Recovery::Kind::Restored ? before : half;
        if (c.journalStays) expected[levels::JournalName] = c.bytes;
        EXPECT_EQ(setdir::TakeSnapshot(), expected);
    }
    // A journal that stays stops every change before it begins.
    const levels::ChangeResult refused = levels::ApplyChange(change);
    EXPECT_EQ(refused.error, EEXIST);
    EXPECT_TRUE(refused.restored);
}
