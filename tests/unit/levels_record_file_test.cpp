/*
 * Exercises the record files and the lookup and renaming of directory entries on files in the
 * test's own directory. Opening, creating and renaming hand a failure back as a negative errno
 * value, and the caller goes on. A read or write that moves less than a whole record instead ends
 * the program with status 100 or 101 after a report. The tests see that end as a
 * fake::ProgramEnded exception or, for the write, as the exit status of a child process.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>

#include "levels/record_file.h"
#include "platform/files.h"
#include "levels_test_support.h"

namespace {

using levels::RecordFile;

class RecordFileTest : public LevelsTest {};

TEST_F(RecordFileTest, FindEntryMatchesAnyCaseAndPrefersTheExactName) {
    PutFile("KBSTART.DAT", "a");
    // This name and the next differ only in case and must be two files, so the test needs a file
    // system that tells case apart.
    PutFile("Kbend.dat", "b");
    PutFile("kbend.dat", "c");
    mkdir("Levels", 0755);
    struct Case {
        const char* name;
        const char* wanted;
        bool found, directory;
        // The name as the directory holds it, which may differ in case from the one asked for;
        // empty when nothing is found.
        const char* entry;
    } const Cases[] = {
        // name            wanted          found  dir    entry
        {"upper as is",    "KBSTART.DAT",  true,  false, "KBSTART.DAT"},
        {"lower finds it", "kbstart.dat",  true,  false, "KBSTART.DAT"},
        {"exact wins",     "kbend.dat",    true,  false, "kbend.dat"},
        {"exact wins too", "Kbend.dat",    true,  false, "Kbend.dat"},
        {"a directory",    "LEVELS",       true,  true,  "Levels"},
        {"missing",        "KB",           false, false, ""},
        {"empty",          "",             false, false, ""},
        {"a prefix only",  "KBSTART",      false, false, ""},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        const levels::EntryMatch m = levels::FindEntry(c.wanted);
        EXPECT_EQ(m.found, c.found);
        EXPECT_EQ(m.directory, c.directory);
        EXPECT_EQ(m.name, c.entry);
    }
}

TEST_F(RecordFileTest, RecordsAreWrittenReadAndCountedWhole) {
    RecordFile file;
    ASSERT_EQ(levels::CreateRecordFile(file, "DATA", 4), 0);
    EXPECT_EQ(levels::RecordCount(file), 0);
    levels::WriteRecord(file, "abcd");
    levels::WriteRecord(file, "efgh");
    // Seeking counts in records from 0, so the next write replaces abcd and leaves efgh alone.
    levels::SeekRecord(file, 0);
    levels::WriteRecord(file, "ABCD");  // in place: the size stays
    EXPECT_EQ(levels::RecordCount(file), 2);
    // The fifth byte stays zero and ends the four-byte record as a string for the comparison.
    char got[5] = {};
    levels::SeekRecord(file, 1);
    levels::ReadRecord(file, got);
    EXPECT_STREQ(got, "efgh");
    // The position counts records, not bytes: after reading record 1 it stands at 2.
    EXPECT_EQ(file.position, 2);
    levels::CloseRecordFile(file);
    EXPECT_EQ(file.descriptor, -1);
    EXPECT_EQ(FileBytes("DATA"), "ABCDefgh");

    PutFile("ODD", "123456789");  // two whole records and a piece
    ASSERT_EQ(levels::OpenRecordFile(file, "ODD", 4), 0);
    // Nine bytes at four to a record give two; the ninth byte is not counted.
    EXPECT_EQ(levels::RecordCount(file), 2);
    levels::CloseRecordFile(file);
}

TEST_F(RecordFileTest, OpeningAndCreatingReportTheSystemsErrorAndNeverReplace) {
    PutFile("THERE", "keep");
    mkdir("DIR", 0755);
    RecordFile file;
    // The third argument is the record length; it plays no part in these failures.
    EXPECT_EQ(levels::OpenRecordFile(file, "MISSING", 15), -ENOENT);
    EXPECT_EQ(levels::OpenRecordFile(file, "DIR", 15), -EISDIR);
    EXPECT_EQ(levels::CreateRecordFile(file, "THERE", 15), -EEXIST);
    EXPECT_EQ(levels::CreateRecordFile(file, "", 15), -EINVAL);
    // A name that leads out of the current directory is refused as invalid, just like an empty
    // one.
    EXPECT_EQ(levels::CreateRecordFile(file, "../ELSEWHERE", 15), -EINVAL);
    // A failed call leaves no open descriptor behind, so there is nothing to close.
    EXPECT_EQ(file.descriptor, -1);
    EXPECT_EQ(FileBytes("THERE"), "keep");
    EXPECT_FALSE(Exists("MISSING"));
}

TEST_F(RecordFileTest, ReadingPastTheEndEndsTheProgramWith100) {
    PutFile("SHORT", "1234567");
    RecordFile file;
    ASSERT_EQ(levels::OpenRecordFile(file, "SHORT", 4), 0);
    char got[4];
    // Takes the first four of the seven bytes; the next read finds only three.
    levels::ReadRecord(file, got);
    try {
        levels::ReadRecord(file, got);
        // Reached only if the short read returns, which would let the caller use a partly filled
        // record.
        FAIL() << "a short read went unnoticed";
    } catch (const fake::ProgramEnded& end) {
        EXPECT_EQ(end.status, 100);
    }
    EXPECT_EQ(fake::ReportedLines,
              (std::vector<std::string>{"Runtime error 100 at read of SHORT.",
                                        "kbm: SHORT: fewer bytes than a record were read; the file is shorter than "
                                        "the level set needs: check that it belongs to the set, and run kbm again"}));
    // The exception left the file open in the test, so it is given up here.
    levels::DropRecordFile(file);
    EXPECT_EQ(file.descriptor, -1);
}

TEST_F(RecordFileTest, RenameNeverReplacesAnExistingName) {
    PutFile("FROM", "from");
    PutFile("TO", "to");
    // A plain POSIX rename would silently replace TO; here both files must keep their bytes.
    EXPECT_EQ(platform::RenameEntry("FROM", "TO"), -EEXIST);
    EXPECT_EQ(FileBytes("FROM"), "from");
    EXPECT_EQ(FileBytes("TO"), "to");
    EXPECT_EQ(platform::RenameEntry("FROM", "NEW"), 0);
    EXPECT_FALSE(Exists("FROM"));
    EXPECT_EQ(FileBytes("NEW"), "from");
    EXPECT_EQ(platform::RenameEntry("GONE", "OTHER"), -ENOENT);
}

// A file-size limit stands in for a full disk: the write that does not fit ends the program with
// 101, whether part of the record fits or none, and every record written before it stays. The file
// layer itself keeps the limit's signal from ending the program unreported.
TEST_F(RecordFileTest, AWriteThatDoesNotFitEndsTheProgramWith101) {
    // The third record would take bytes 8 to 12. A limit of 10 lets two of its bytes in, a limit
    // of 8 none.
    for (rlim_t bytes : {10, 8}) {
        SCOPED_TRACE(bytes);
        PutFile("FULL", "0000");
        // The limit and the signal setting hold for a whole process, so a child takes them and the
        // other tests keep theirs.
        const ChildEnd end = RunInChild([bytes] {
            // The default action of SIGXFSZ ends the process, so status 101 can come out only if
            // the file layer deals with the signal itself.
            std::signal(SIGXFSZ, SIG_DFL);
            const rlimit limit = {bytes, RLIM_INFINITY};
            setrlimit(RLIMIT_FSIZE, &limit);
            RecordFile file;
            // 240 and 241 tell a failed open and a write that wrongly returned apart from the
            // expected 101.
            if (levels::OpenRecordFile(file, "FULL", 4) != 0) _exit(240);
            levels::SeekRecord(file, 1);
            levels::WriteRecord(file, "1111");
            levels::WriteRecord(file, "2222");  // would end at byte 12
            _exit(241);
        });
        EXPECT_EQ(end.status, 101);
        EXPECT_EQ(end.report,
                  "Runtime error 101 at write of FULL.\n"
                  "kbm: FULL: fewer bytes than a record were written; the disk is full or the file may not grow: free some space, and run kbm again\n");
        // Only the first two records are compared, because with a limit of 10 a piece of the third
        // may follow them.
        EXPECT_EQ(FileBytes("FULL").substr(0, 8), "00001111");
    }
}

}  // namespace
