// kbm check on the demo set, damaged one way at a time.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cctype>
#include <functional>
#include <map>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "batch/demo_set_test.h"
#include "batch/kbm_batch_run.h"
#include "support/level_set_dir.h"

namespace {

using batchrun::Kbm;

using DemoSet = batchrun::DemoSetTest;

// Builds one 15-byte record: a length byte, the text, then spaces up to 14 characters.
// Row("0020212223") gives the byte 10, ten characters and four spaces. The text must not be longer
// than 14, or the unsigned subtraction wraps round and the padding cannot be built.
std::string Row(const std::string& text) { return std::string(1, static_cast<char>(text.size())) + text + std::string(14 - text.size(), ' '); }

// The byte at which a row's record begins, with level and row counted from 1. Level 2, row 3 is (7
// + 2) * 15 = 135; the last row of level 6 begins at 615, so six levels end at byte 630.
long RowOffset(int level, int row) { return ((level - 1) * 7L + row - 1) * 15; }

// Overwrites bytes in place and keeps the file's length, so a patched row is damaged in content
// and not in size. A failed ASSERT returns from this helper alone; the caller goes on.
void Patch(const std::string& name, long offset, const std::string& bytes) {
    std::string content = setdir::ReadBytes(name);
    // replace would make the file longer if the bytes ran past its end, and the size would then be
    // damaged too.
    ASSERT_LE(offset + static_cast<long>(bytes.size()), static_cast<long>(content.size()));
    content.replace(static_cast<std::size_t>(offset), bytes.size(), bytes);
    ASSERT_TRUE(setdir::WriteBytes(name, content));
}
// Cuts the file, or grows it with 'x' bytes. Growing by 3 * 15 adds three records that are no rows
// at all, and check is expected to count them as stray without trying to decode them.
void Resize(const std::string& name, long size) {
    std::string content = setdir::ReadBytes(name);
    content.resize(static_cast<std::size_t>(size), 'x');
    ASSERT_TRUE(setdir::WriteBytes(name, content));
}
// Copies the seven records of one level, 105 bytes, over another level of the same file. From
// level 1 to level 5, bytes 0 to 104 land on bytes 420 to 524.
void CopyLevel(const std::string& name, int from, int to) {
    const std::string content = setdir::ReadBytes(name);
    Patch(name, RowOffset(to, 1), content.substr(static_cast<std::size_t>(RowOffset(from, 1)), 7 * 15));
}

struct Case {
    const char* name;
    // Works on the freshly restored set through names relative to the scratch folder, so the test
    // must stay in that folder.
    std::function<void()> damage;
    std::vector<std::string> args;
    // The whole standard output, compared exactly: a second finding caused by the same damage
    // fails the case.
    const char* out;
    // 1 when the finding is an error, 0 when it is a warning. The --strict case repeats the damage
    // of an earlier warning and expects the same text as an error, with status 1.
    int status;
};

// Puts the set back before each case, so a case does not depend on those before it and a new one
// can go anywhere in the table.
TEST_F(DemoSet, EachDamageGivesItsOneFinding) {
    // A pair below 20 fills one cell and a pair above 20 fills two, so six times 00 makes 6 cells
    // and 21222324 makes 8. The block-1 case patches record 21, counted from 0: with ten entries a
    // level, records 20 to 29 belong to level 3, so this is its entry 2, and the level field
    // begins one byte into the 25-byte record.
    const Case Cases[] = {
        {"length byte", [] { Patch("KBSTART.DAT", RowOffset(2, 3), "\x0f"); }, {},
         "KBSTART.DAT:2:3: error: row does not decode: length byte 15 is not an even number from 8 to 14\n", 1},
        {"odd length byte", [] { Patch("KBEND.DAT", RowOffset(6, 1), "\x09"); }, {},
         "KBEND.DAT:6:1: error: row does not decode: length byte 9 is not an even number from 8 to 14\n", 1},
        {"no colour code", [] { Patch("KBEND.DAT", RowOffset(4, 7), Row("00170000000000")); }, {},
         "KBEND.DAT:4:7: error: row does not decode: pair 2 \"17\" is no colour code\n", 1},
        {"no digits", [] { Patch("KBSTART.DAT", RowOffset(1, 1), Row("0000000000 1")); }, {},
         "KBSTART.DAT:1:1: error: row does not decode: pair 6 \" 1\" is no colour code\n", 1},
        {"black rectangle", [] { Patch("KBSTART.DAT", RowOffset(5, 2), Row("0020212223")); }, {},
         "KBSTART.DAT:5:2: error: row does not decode: pair 2 \"20\" is a black rectangle; black is always a square\n", 1},
        {"six cells", [] { Patch("KBSTART.DAT", RowOffset(3, 4), Row("000000000000")); }, {},
         "KBSTART.DAT:3:4: error: row does not decode: the shapes \"000000000000\" fill 6 cells, not 7\n", 1},
        {"eight cells", [] { Patch("KBEND.DAT", RowOffset(1, 2), Row("21222324")); }, {},
         "KBEND.DAT:1:2: error: row does not decode: the shapes \"21222324\" fill 8 cells, not 7\n", 1},
        {"finishing file shorter", [] { Resize("KBEND.DAT", 5 * 7 * 15); }, {},
         "KBEND.DAT:6: error: holds 5 levels, KBSTART.DAT holds 6: level 6 has no finishing layout\n", 1},
        {"starting file shorter by two", [] { Resize("KBSTART.DAT", 4 * 7 * 15); }, {},
         "KBSTART.DAT:5: error: holds 4 levels, KBEND.DAT holds 6: levels 5 to 6 have no starting layout\n", 1},
        {"scoreboard block 2 short", [] { Resize("KBSCR.DAT", 1040 * 25); }, {},
         "KBSCR.DAT:6: error: block 2 ends before the entries of level 6 (the file has 1040 records; 6 levels "
         "need 1050)\n", 1},
        {"scoreboard missing", [] { ASSERT_EQ(unlink("KBSCR.DAT"), 0); }, {},
         "KBSCR.DAT: error: missing: the game keeps the levels' scores there, and a swap of levels needs it\n", 1},
        {"best scores missing", [] { ASSERT_EQ(unlink("KBBEST.DAT"), 0); }, {},
         "KBBEST.DAT: error: missing: the game keeps the levels' best scores there, and a swap of levels needs it\n", 1},
        {"best scores short", [] { Resize("KBBEST.DAT", 100); }, {},
         "KBBEST.DAT: error: 100 bytes, shorter than its 198-byte record of 99 best scores\n", 1},
        {"journal cut short", [] { ASSERT_TRUE(setdir::WriteBytes("KBMJOURN.JNL", "KBMJOURN")); }, {},
         "KBMJOURN.JNL: error: a change of the set was interrupted before it began (its journal was not written to "
         "its end); at its next start kbm removes the journal, and nothing had been changed yet\n", 1},
        {"MOVES.TMP without a journal", [] { ASSERT_TRUE(setdir::WriteBytes("MOVES.TMP", "moves")); }, {},
         "MOVES.TMP: warning: a move file left by a swap that was interrupted without a journal, or not kbm's; kbm "
         "leaves it as it is: rename it to the move file of the level that has lost its own\n", 0},
        {"a temporary no journal names", [] { ASSERT_TRUE(setdir::WriteBytes("KBMOLD1.TMP", "mine")); }, {},
         "KBMOLD1.TMP: warning: named like a temporary file of kbm's import, but no journal names it; kbm leaves it "
         "alone (an import stops while it is there): look at it, and move it away\n", 0},
        {"stray records", [] { Resize("KBSTART.DAT", 6 * 7 * 15 + 3 * 15); }, {},
         "KBSTART.DAT:7: warning: 3 stray records after the last full level; the game does not see them, and a new "
         "level goes after them\n", 0},
        {"size not whole records", [] { Resize("KBEND.DAT", 6 * 7 * 15 + 4); }, {},
         "KBEND.DAT: warning: the size, 634 bytes, is not whole 15-byte records: 4 bytes after the last record\n", 0},
        {"block-1 level field", [] { Patch("KBSCR.DAT", (20 + 1) * 25 + 1, "07"); }, {},
         "KBSCR.DAT:3: warning: block 1 level field is not \"03\" in entries 2 \"07\"\n", 0},
        {"move file under both spellings", [] { ASSERT_TRUE(setdir::WriteBytes("KBMOVE01.DAT", "m")); }, {},
         "KBMOVE01.DAT:1: warning: level 1 also has the move file KBMOVE1.DAT; a swap moves only the one spelt as "
         "the level is typed\n", 0},
        {"move file past the last level", [] { ASSERT_TRUE(setdir::WriteBytes("kbmove9.dat", "m")); }, {},
         "kbmove9.dat:9: warning: a move file of level 9, past the last level (6)\n", 0},
        {"other pieces",
         [] {
             // In the demo set the first start row and the last finish row of level 3 hold the
             // same five pieces. Replacing exactly these two takes equal pieces from both sides,
             // so the seven new squares of each side are the whole difference.
             Patch("KBSTART.DAT", RowOffset(3, 1), Row("14141414141414"));
             Patch("KBEND.DAT", RowOffset(3, 7), Row("15151515151515"));
         },
         {},
         "KBEND.DAT:3: warning: the finish holds other pieces than the start: only the start has YE S x7; only the "
         "finish has WH S x7\n", 0},
        {"finish equals start",
         [] { Patch("KBEND.DAT", RowOffset(2, 1), setdir::ReadBytes("KBSTART.DAT").substr(RowOffset(2, 1), 105)); },
         {}, "KBEND.DAT:2: warning: the finish is the same as the start\n", 0},
        {"two levels the same",
         [] {
             // Both layouts are copied, because the finding speaks of levels that match in start
             // and finish alike. It is placed at the later level of the two.
             CopyLevel("KBSTART.DAT", 1, 5);
             CopyLevel("KBEND.DAT", 1, 5);
         },
         {}, "KBSTART.DAT:5: warning: level 5 is the same as level 1, start and finish\n", 0},
        {"strict makes a warning an error", [] { Resize("KBEND.DAT", 6 * 7 * 15 + 4); }, {"--strict"},
         "KBEND.DAT: error: the size, 634 bytes, is not whole 15-byte records: 4 bytes after the last record\n", 1},
    };
    // The source for every restore below, so it has to be taken before the first damage.
    const setdir::Snapshot clean = setdir::TakeSnapshot();
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        // Writing every file back undoes changed bytes and sizes, and brings back files that a
        // damage removed.
        for (const auto& [name, bytes] : clean) ASSERT_TRUE(setdir::WriteBytes(name, bytes));
        // The other half of the restore: files that a damage added, such as a journal or
        // MOVES.TMP, are not in the clean snapshot and would give a finding in the next case. The
        // loop runs over a finished snapshot, so removing files does not disturb it.
        for (const auto& [name, bytes] : setdir::TakeSnapshot())
            if (clean.count(name) == 0) {
                ASSERT_EQ(unlink(name.c_str()), 0);
            }
        // Proves that the finding below comes from this case's damage. It stops the test, since
        // after a bad restore the results of later cases would mean nothing.
        ASSERT_EQ(Kbm({"check"}).out, "") << "the set was not put back clean";
        c.damage();
        // Taken after the damage and before the run, so the comparison at the end shows what check
        // itself did. That matters most for the journal case, where the message tells of a removal
        // that check must leave to kbm's next start.
        const setdir::Snapshot damaged = setdir::TakeSnapshot();
        // Puts the command in front of the case's own arguments: {"--strict"} becomes {"check",
        // "--strict"}.
        const batchrun::Result r = Kbm([&] {
            std::vector<std::string> a = {"check"};
            a.insert(a.end(), c.args.begin(), c.args.end());
            return a;
        }());
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.status, c.status);
        // Findings of either severity belong on standard output; standard error stays empty when
        // the set could be read.
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(setdir::TakeSnapshot(), damaged) << "check changed a file";
    }
}

// The damages are made out of order, row 6 before row 2 and KBSTART.DAT before KBEND.DAT, so the
// expected order cannot come from the order of making. Errors and warnings are mixed too: severity
// does not affect the sorting.
TEST_F(DemoSet, FindingsAreSortedByFileLevelAndRow) {
    Patch("KBSTART.DAT", RowOffset(4, 6), Row("0000000000"));
    // 16 is even but above 14, so this row fails on the upper limit, where the odd length byte in
    // the table above fails on parity.
    Patch("KBSTART.DAT", RowOffset(4, 2), "\x10");
    Patch("KBEND.DAT", RowOffset(1, 5), "\x10");
    Resize("KBBEST.DAT", 10);
    // Level 6 has no move file in the demo set, so both spellings are made here. The pair gives
    // one finding, placed at the name with the zero.
    ASSERT_TRUE(setdir::WriteBytes("KBMOVE06.DAT", "m"));
    ASSERT_TRUE(setdir::WriteBytes("KBMOVE6.DAT", "m"));
    const batchrun::Result r = Kbm({"check"});
    EXPECT_EQ(r.out,
              "KBBEST.DAT: error: 10 bytes, shorter than its 198-byte record of 99 best scores\n"
              "KBEND.DAT:1:5: error: row does not decode: length byte 16 is not an even number from 8 to 14\n"
              "KBMOVE06.DAT:6: warning: level 6 also has the move file KBMOVE6.DAT; a swap moves only the one spelt "
              "as the level is typed\n"
              "KBSTART.DAT:4:2: error: row does not decode: length byte 16 is not an even number from 8 to 14\n"
              "KBSTART.DAT:4:6: error: row does not decode: the shapes \"0000000000\" fill 5 cells, not 7\n");
    EXPECT_EQ(r.status, 1);
}

// With --strict a warning would count as an error, so silence and status 0 there show that the
// demo set has no warnings either.
TEST_F(DemoSet, CleanSetPrintsNothing) {
    // The loop takes its element type from the first list, which is why that one alone is spelled
    // out.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"check"}, {"check", "--strict"}}) {
        const batchrun::Result r = Kbm(args);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
    // The folder as an argument, and other names for the files.
    ASSERT_EQ(rename("KBSTART.DAT", "A.DAT"), 0);
    ASSERT_EQ(rename("KBEND.DAT", "B.DAT"), 0);
    ASSERT_EQ(rename("KBSCR.DAT", "S.DAT"), 0);
    // From the root folder the set can be found through the folder argument alone. The call also
    // covers both ways to give an option's value, and a name typed in another case than the
    // file's.
    ASSERT_EQ(chdir("/"), 0);
    const batchrun::Result r = Kbm({"check", "--start", "a.dat", "--finish=B.DAT", "--scores", "S.DAT", dir_.Path()});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    // The working folder belongs to the whole process, so it is put back for whatever runs after
    // this test.
    ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
}

// Status 2 keeps "could not check" apart from 1, which check uses for errors found in the set.
TEST_F(DemoSet, UnreadableSetOrWrongArgumentsExitTwo) {
    struct Wrong {
        const char* name;
        std::vector<std::string> args;
        // The beginning of standard error only, as usage text may follow the message.
        const char* errStart;
    };
    const Wrong Cases[] = {
        {"unknown option", {"check", "--fast"}, "kbm check: unknown option \"--fast\"\nusage: kbm check"},
        {"two folders", {"check", ".", "."}, "kbm check: more than one folder given\n"},
        {"no such folder", {"check", "no-such-folder"}, "kbm check: no-such-folder: No such file or directory\n"},
        {"value missing", {"check", "--start"}, "kbm check: --start needs a value\n"},
        {"start file missing", {"check", "--start", "NONE.DAT"},
         "kbm check: NONE.DAT: no such file in the folder (--start names another)\n"},
    };
    for (const Wrong& c : Cases) {
        SCOPED_TRACE(c.name);
        const batchrun::Result r = Kbm(c.args);
        EXPECT_EQ(r.out, "");
        // If the message is shorter than expected, substr returns what there is, and the
        // comparison fails without an exception.
        EXPECT_EQ(r.err.substr(0, std::string(c.errStart).size()), c.errStart) << r.err;
        EXPECT_EQ(r.status, 2);
    }
    // A file of the set that is there but cannot be read.
    ASSERT_EQ(unlink("KBSCR.DAT"), 0);
    // A folder under the file's name makes reading fail even for root, whom file permissions would
    // not stop. A missing scoreboard is a finding with status 1; one that cannot be read ends the
    // check with 2.
    ASSERT_EQ(mkdir("KBSCR.DAT", 0755), 0);
    batchrun::Result r = Kbm({"check"});
    EXPECT_EQ(r.err, "kbm check: KBSCR.DAT: Is a directory\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 2);

    // Both troubles are told in one run, the layout file first.
    ASSERT_EQ(unlink("KBSTART.DAT"), 0);
    r = Kbm({"check"});
    EXPECT_EQ(r.err,
              "kbm check: KBSTART.DAT: no such file in the folder (--start names another)\n"
              "kbm check: KBSCR.DAT: Is a directory\n");
    EXPECT_EQ(r.status, 2);
}

// A small reader of the JSON that check writes: an array of flat objects of strings and numbers.
class Json {
public:
    explicit Json(const std::string& text) : s_(text) {}
    // Returns false at the first thing that does not fit; out may then hold the objects read so
    // far. An empty array is accepted, an empty object is not, and a comma must be followed by
    // another element.
    bool Array(std::vector<std::map<std::string, std::string>>& out) {
        if (!Take('[')) return false;
        if (Take(']')) return End();
        do {
            std::map<std::string, std::string> object;
            if (!Take('{')) return false;
            do {
                std::string key, value;
                if (!String(key) || !Take(':')) return false;
                if (!(Peek() == '"' ? String(value) : Number(value))) return false;
                // Numbers are kept as their digits, so a level 2 is compared as the string "2". A
                // repeated key keeps its last value.
                object[key] = value;
            } while (Take(','));
            if (!Take('}')) return false;
            out.push_back(object);
        } while (Take(','));
        // Anything but white space after the closing bracket is refused; the newline that check
        // prints there passes.
        return Take(']') && End();
    }

private:
    void Space() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
    }
    // Skips white space first and gives a zero character at the end of the text, which matches
    // none of the marks asked for.
    char Peek() {
        Space();
        return i_ < s_.size() ? s_[i_] : '\0';
    }
    bool Take(char c) {
        if (Peek() != c) return false;
        ++i_;
        return true;
    }
    bool End() {
        Space();
        return i_ == s_.size();
    }
    bool String(std::string& out) {
        if (!Take('"')) return false;
        while (i_ < s_.size() && s_[i_] != '"') {
            char c = s_[i_++];
            // JSON does not allow raw control characters in a string, so one that was not escaped
            // fails the test here.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c == '\\') {
                if (i_ >= s_.size()) return false;
                c = s_[i_++];
                if (c == 'u') {
                    if (i_ + 4 > s_.size()) return false;
                    c = static_cast<char>(std::stoi(s_.substr(i_, 4), nullptr, 16));
                    i_ += 4;
                } else if (c != '"' && c != '\\' && c != '/') {
                    return false;
                }
            }
            out += c;
        }
        return Take('"');
    }
    // Digits only, without sign or fraction. It appends, so out has to be empty when it is called.
    bool Number(std::string& out) {
        Space();
        while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) out += s_[i_++];
        return !out.empty();
    }
    std::string s_;
    std::size_t i_ = 0;
};

// A reader never sees half a change: while another kbm makes one, check waits for it (saying so after
// a moment), or with --no-wait says that it is under way; then it reads what the change left.
TEST_F(DemoSet, AReaderWaitsForAChangeInTheActOrSaysItIsUnderWay) {
    // The same cut-short journal serves both halves of the test: under the lock it belongs to a
    // change in progress, without the lock to one that was interrupted.
    ASSERT_TRUE(setdir::WriteBytes("KBMJOURN.JNL", "KBMJOURN"));
    // The lock lives as long as a descriptor of this open folder does. Without O_CLOEXEC a started
    // program would inherit one, and closing it here would not free the lock.
    const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);  // as another kbm in the middle of a swap
    const batchrun::Result refused = Kbm({"check", "--no-wait"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "kbm check: a change is under way in this level set; nothing was read (without --no-wait, "
                           "kbm waits for it)\n");
    // The main thread is blocked inside Kbm, so another one has to let go. The delay must be
    // longer than the moment kbm waits before it speaks, or the message expected below would not
    // appear.
    std::thread letGo([fd] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        close(fd);
    });
    const batchrun::Result waited = Kbm({"check"});
    letGo.join();
    EXPECT_EQ(waited.err, "kbm check: another kbm is changing this level set; waiting for it to finish\n");
    EXPECT_EQ(waited.out, "KBMJOURN.JNL: error: a change of the set was interrupted before it began (its journal was "
                          "not written to its end); at its next start kbm removes the journal, and nothing had been "
                          "changed yet\n");
    EXPECT_EQ(setdir::ReadBytes("KBMJOURN.JNL"), "KBMJOURN") << "check changes nothing";
}

TEST_F(DemoSet, JsonCarriesTheSameFindings) {
    // Kept so that the row can be put back for the clean run at the end.
    const std::string row = setdir::ReadBytes("KBSTART.DAT").substr(RowOffset(2, 3), 15);
    // Pair 2 is a quote and a backslash, the two characters that JSON must escape.
    Patch("KBSTART.DAT", RowOffset(2, 3), Row("00\"\\0000000000"));
    Resize("KBEND.DAT", 6 * 7 * 15 + 4);
    ASSERT_TRUE(setdir::WriteBytes("KBMJOURN.JNL", "KBMJ"));
    ASSERT_TRUE(setdir::WriteBytes("MOVES.TMP", "m"));
    const batchrun::Result text = Kbm({"check"});
    const batchrun::Result json = Kbm({"check", "--json"});
    EXPECT_EQ(json.status, text.status);
    EXPECT_EQ(json.status, 1);
    std::vector<std::map<std::string, std::string>> findings;
    ASSERT_TRUE(Json(json.out).Array(findings)) << json.out;
    std::string lines;
    // Builds the text form again from the JSON fields. Level or row 0 means that the finding has
    // no such place and is left out. A missing key would read as an empty string and leave a bare
    // colon, which fails the comparison.
    for (auto& f : findings) {
        std::string place = f["file"];
        if (f["level"] != "0") place += ":" + f["level"];
        if (f["row"] != "0") place += ":" + f["row"];
        lines += place + ": " + f["severity"] + ": " + f["text"] + "\n";
    }
    EXPECT_EQ(findings.size(), 4u);
    EXPECT_EQ(lines, text.out);
    // The text shows the two characters as hex escapes, so the JSON string carries those
    // backslashes and has to escape them in turn.
    EXPECT_NE(text.out.find("KBSTART.DAT:2:3: error: row does not decode: pair 2 \"\\x22\\x5C\" is no colour code"),
              std::string::npos)
        << text.out;

    ASSERT_EQ(unlink("KBMJOURN.JNL"), 0);
    ASSERT_EQ(unlink("MOVES.TMP"), 0);
    // Cuts off the four bytes added above; with the row put back as well, the set is clean again.
    Resize("KBEND.DAT", 6 * 7 * 15);
    Patch("KBSTART.DAT", RowOffset(2, 3), row);
    const batchrun::Result clean = Kbm({"check", "--json"});
    EXPECT_EQ(clean.out, "[]\n");
    EXPECT_EQ(clean.status, 0);
}

}  // namespace
