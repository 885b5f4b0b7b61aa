// Files of fixed-size records in the current directory, the one file layer every data file uses.
// Checked operations end the program with the run-time error report when they fail.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace levels {

struct RecordFile {
    int descriptor = -1;
    int recordSize = 0;
    long position = 0;  // in records
    bool written = false;
    std::string name;   // the directory entry's own name
};

// The directory entry that `name` stands for, matched regardless of case; an exact match wins.
// Files are reached through platform/files.h, so the unit tests can fault them.
struct EntryMatch {
    bool found = false;
    bool directory = false;
    bool regular = false;  // a plain file (not a folder, FIFO, device or dangling link)
    std::string name;
};
EntryMatch FindEntry(std::string_view name);
// Every entry of the current directory but "." and "..", in the order the folder gives them.
std::vector<std::string> ListFolder();

// Opens an existing file for reading and writing; returns 0 or the negated system error number, as
// every call of the level files does.
int OpenRecordFile(RecordFile& file, const std::string& name, int recordSize);
// Opens an existing file only to read it (a level count needs no right to write).
int OpenRecordFileToRead(RecordFile& file, const std::string& name, int recordSize);
// Creates a new empty file (never replacing one) in the current directory; 0 or the negated error
// (-EINVAL for an empty name or one with a path separator).
int CreateRecordFile(RecordFile& file, const std::string& name, int recordSize);

long RecordCount(RecordFile& file);
void SeekRecord(RecordFile& file, long record);
void ReadRecord(RecordFile& file, void* record);         // 100 when fewer bytes than a record are there
void WriteRecord(RecordFile& file, const void* record);  // 101 when fewer bytes are written
void CloseRecordFile(RecordFile& file);                   // written data reach the disk first
// Lets go of a file without flushing or checking: a fresh start after a failure ended the program.
void DropRecordFile(RecordFile& file);

// Ends the program with the run-time error report for an operation on a file.
[[noreturn]] void FileError(int number, const char* operation, const std::string& name);

}  // namespace levels
