// The copy of a file error kept for after the end: the screen's line as it is, then a line naming
// the file, the reason and what to do.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "levels/record_file.h"
#include "platform/fake/fake_platform.h"
#include "screen/screen_state.h"
#include "support/fresh_program.h"

namespace {

class FileErrorAdviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        support::FreshProgram();
    }
};

std::string Reason(int number) { return std::strerror(number); }

TEST_F(FileErrorAdviceTest, TheSecondLineNamesTheFileTheReasonAndWhatToDo) {
    struct Case {
        const char* name;
        int number;
        const char* operation;
        const char* file;
        std::string advice;
    };
    const Case Cases[] = {
        // name                   number  operation  file           advice
        {"short read",            100,    "read",    "KBSCR.DAT",   "kbm: KBSCR.DAT: fewer bytes than a record were read; the file is shorter than the level set needs: check that it belongs to the set, and run kbm again"},
        {"short write",           101,    "write",   "KB",          "kbm: KB: fewer bytes than a record were written; the disk is full or the file may not grow: free some space, and run kbm again"},
        {"read-only file",        EACCES, "open",    "KBSTART.DAT", "kbm: KBSTART.DAT: " + Reason(EACCES) + "; make the file writable, and run kbm again"},
        {"immutable file",        EPERM,  "open",    "KBEND.DAT",   "kbm: KBEND.DAT: " + Reason(EPERM) + "; make the file writable, and run kbm again"},
        {"read-only folder",      EACCES, "create",  "NEW",         "kbm: NEW: " + Reason(EACCES) + "; make the folder writable, and run kbm again"},
        {"rename in a locked dir", EACCES, "rename", "KBMOVE2.DAT", "kbm: KBMOVE2.DAT: " + Reason(EACCES) + "; make the folder writable, and run kbm again"},
        {"a name in the way",     EEXIST, "rename",  "MOVES.TMP",   "kbm: MOVES.TMP: " + Reason(EEXIST) + "; move that file out of the folder, and run kbm again"},
        {"file gone",             ENOENT, "open",    "KBEND.DAT",   "kbm: KBEND.DAT: " + Reason(ENOENT) + "; the file went away while kbm ran: put it back, and run kbm again"},
        {"full disk",             ENOSPC, "close",   "KB",          "kbm: KB: " + Reason(ENOSPC) + "; the disk is full: free some space, and run kbm again"},
        {"the folder",            EIO,    "flush",   ".",           "kbm: the current folder: " + Reason(EIO) + "; check the file and the disk, and run kbm again"},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        fake::Reset();
        int status = -1;
        try {
            levels::FileError(c.number, c.operation, c.file);
        } catch (const fake::ProgramEnded& end) {
            status = end.status;
        }
        EXPECT_EQ(status, c.number);
        // The folder is named in words: "of .." would read as a typing error.
        const std::string place = c.file == std::string(".") ? "the current folder" : c.file;
        const std::string line = "Runtime error " + std::to_string(c.number) + " at " + c.operation + " of " + place + ".";
        EXPECT_EQ(fake::ReportedLines, (std::vector<std::string>{line, c.advice}));
    }
}

}  // namespace
