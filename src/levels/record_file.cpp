/*
 * Reads and writes files of fixed-size records by record number, and turns file failures into a
 * report with a reason and a remedy. An open call fills a RecordFile, which carries the
 * descriptor, record size and current record through seeking, reading, writing and closing.
 * Opening hands a negated error back to the caller, while the later checked operations go to
 * FileError, which does not return. A successful read or write moves on to the next record, and a
 * write leaves a mark that makes closing flush first. FindEntry needs no open file: it settles
 * which directory entry a typed name means.
 */
#include "levels/record_file.h"

#include <strings.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "levels/history.h"
#include "levels/set_change.h"
#include "platform/files.h"
#include "screen/runtime_error.h"

namespace levels {

namespace {

// What the user can do about a failed file operation, first matching row; a null operation
// matches any.
struct Remedy {
    // A system error number, or 100 or 101 for a short read or write; 0 matches every number.
    int number;
    const char* operation;
    const char* action;
};
// The order decides: rows for one operation stand before the null row of the same number, so
// EACCES on "create" speaks of the folder and EACCES on "read" of the file. The row with 0 must
// stay last, since it matches everything.
constexpr Remedy Remedies[] = {
    // number  operation  action
    {100,      nullptr,   "the file is shorter than the level set needs: check that it belongs to the set"},
    {101,      nullptr,   "the disk is full or the file may not grow: free some space"},
    {ENOSPC,   nullptr,   "the disk is full: free some space"},
    {EDQUOT,   nullptr,   "the disk quota is used up: free some space"},
    {EFBIG,    nullptr,   "the file may not grow: raise the file-size limit"},
    {EROFS,    nullptr,   "the disk is read-only: copy the level set to a writable folder"},
    {EACCES,   "create",  "make the folder writable"},
    {EPERM,    "create",  "make the folder writable"},
    {EACCES,   "rename",  "make the folder writable"},
    {EPERM,    "rename",  "make the folder and the move files changeable"},
    {EEXIST,   "rename",  "move that file out of the folder"},
    {EINVAL,   "check",   "a move file must be a plain file: move that entry out of the folder"},
    {EISDIR,   "check",   "a move file must be a plain file: move that folder out of the folder"},
    {ENOENT,   "check",   "that move file is a symbolic link that leads nowhere: remove it, or make it lead to the file"},
    {EWOULDBLOCK, "lock", "another kbm is changing this level set: let it finish"},
    {EEXIST,   "create",  "a file of that name is in the way: kbm check tells what it is"},
    {EACCES,   nullptr,   "make the file writable"},
    {EPERM,    nullptr,   "make the file writable"},
    {ENOENT,   nullptr,   "the file went away while kbm ran: put it back"},
    {EISDIR,   nullptr,   "that name is a folder: give the name of a file"},
    {0,        nullptr,   "check the file and the disk"},
};

const char* ActionFor(int number, const char* operation) {
    for (const Remedy& r : Remedies)
        if ((r.number == number || r.number == 0) &&
            (r.operation == nullptr || std::strcmp(r.operation, operation) == 0))
            return r.action;
    // Not reached while the table ends with its catch-all row.
    return "";
}

// 100 and 101 are this program's own numbers, so strerror would describe some unrelated system
// error for them.
const char* ReasonFor(int number) {
    if (number == 100) return "fewer bytes than a record were read";
    if (number == 101) return "fewer bytes than a record were written";
    return std::strerror(number);
}

}  // namespace

// For 101, "write" and a file named X the advice reads "kbm: X: fewer bytes than a record were
// written; the disk is full or the file may not grow: free some space, and run kbm again". A long
// name is cut to fit the buffers. The name "." stands for the folder itself.
void FileError(int number, const char* operation, const std::string& name) {
    char place[200];
    std::snprintf(place, sizeof place, "%s of %s", operation, name == "." ? "the current folder" : name.c_str());
    char advice[256];
    std::snprintf(advice, sizeof advice, "kbm: %s: %s; %s, and run kbm again",
                  name == "." ? "the current folder" : name.c_str(), ReasonFor(number), ActionFor(number, operation));
    screen::RunTimeError(number, place, advice);
}

void HistoryRefused(const HistoryProblem& problem) {
    const std::string place = std::string("history of ") + HistoryFolder;
    const std::string advice = "kbm: the history of changes cannot be kept: " + problem.reason +
                               "; the level set is as it was before the change; make the folder hold kbm's history (or "
                               "move " + HistoryFolder + " away), and run kbm again";
    screen::RunTimeError(problem.error, place.c_str(), advice.c_str());
}

// The report of a change that failed says whether the set is as it was or is put back at the next start.
void ChangeError(const ChangeResult& result) {
    // A refused history has its own reason and remedy, taken from LastHistoryProblem and not from
    // the result's error number.
    if (result.operation == "history") HistoryRefused(LastHistoryProblem());
    char place[200];
    const std::string name = result.file == "." ? std::string("the current folder") : result.file;
    std::snprintf(place, sizeof place, "%s of %s", result.operation.c_str(), name.c_str());
    char advice[400];
    // The two texts differ in what the user must do: a restored set needs the change made again, a
    // half-changed one is put back by the next start.
    if (result.restored)
        std::snprintf(advice, sizeof advice, "kbm: %s: %s; the level set is as it was before the change; %s, and run kbm again",
                      name.c_str(), ReasonFor(result.error), ActionFor(result.error, result.operation.c_str()));
    else
        std::snprintf(advice, sizeof advice,
                      "kbm: %s: %s; the level set is half-changed and could not be put back; %s, and the next start "
                      "of kbm puts it back as it was",
                      name.c_str(), ReasonFor(result.error), ActionFor(result.error, result.operation.c_str()));
    screen::RunTimeError(result.error, place, advice);
}

// The exact name is looked up first, so the folder is read only when the name's case differs
// (a folder of many files is read once per name, at most).
EntryMatch FindEntry(std::string_view name) {
    EntryMatch match;
    // An empty name is reported as not found without touching the disk.
    if (name.empty()) return match;
    const std::string wanted(name);
    platform::EntryKind kind = platform::KindOf(wanted);
    if (kind != platform::EntryKind::None) {
        match.found = true;
        match.name = wanted;
    } else {
        std::vector<std::string> names;
        platform::ReadFolder(names);
        // Where several entries differ from the name only in case, the first in folder order wins.
        // The entry's own spelling is kept, because later opens need it on a case-sensitive file
        // system.
        for (const std::string& entry : names)
            if (strcasecmp(entry.c_str(), wanted.c_str()) == 0) {
                match.found = true;
                match.name = entry;
                break;
            }
        if (!match.found) return match;
        // The first lookup was for the typed spelling and gave None, so the kind is asked again
        // for the entry that matched.
        kind = platform::KindOf(match.name);
    }
    // Both flags stay false for an entry that is neither folder nor plain file, though it still
    // counts as found.
    match.directory = kind == platform::EntryKind::Folder;
    match.regular = kind == platform::EntryKind::File;
    return match;
}

std::vector<std::string> ListFolder() {
    std::vector<std::string> names;
    platform::ReadFolder(names);
    return names;
}

namespace {

// A file-size limit must come back from a write as EFBIG, to be reported as 101, and not as the
// signal that would end the program without any report.
void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

// On failure the negated error is returned and the RecordFile is left as it was. On success its
// old descriptor is overwritten without being closed, so an open file must be closed or dropped
// first.
int Open(RecordFile& file, const std::string& name, int recordSize, platform::OpenMode mode) {
    // Done at each open, before any write can happen; the setting holds for the whole process.
    IgnoreFileSizeSignal();
    const int fd = platform::OpenFile(name, mode);
    if (fd < 0) return fd;
    file.descriptor = fd;
    file.recordSize = recordSize;
    file.position = 0;
    file.written = false;
    file.name = name;
    return 0;
}

}  // namespace

int OpenRecordFile(RecordFile& file, const std::string& name, int recordSize) {
    return Open(file, name, recordSize, platform::OpenMode::ReadWrite);
}

int OpenRecordFileToRead(RecordFile& file, const std::string& name, int recordSize) {
    return Open(file, name, recordSize, platform::OpenMode::Read);
}

int CreateRecordFile(RecordFile& file, const std::string& name, int recordSize) {
    // A separator would lead out of the current directory, where all record files live.
    if (name.empty() || name.find('/') != std::string::npos) return -EINVAL;
    return Open(file, name, recordSize, platform::OpenMode::CreateNew);
}

// The file must be open, since opening sets the record size divided by. An incomplete record at
// the end is not counted: 52 bytes in records of 15 give 3.
long RecordCount(RecordFile& file) {
    const long size = platform::FileSize(file.descriptor);
    if (size < 0) FileError(static_cast<int>(-size), "size", file.name);
    return size / file.recordSize;
}

// Records count from 0. Nothing is checked or moved on disk here; the position takes effect in the
// next read or write.
void SeekRecord(RecordFile& file, long record) { file.position = record; }

// The byte offset is the position times the record size: record 2 of 15-byte records starts at
// byte 30. The caller's buffer must hold a whole record.
void ReadRecord(RecordFile& file, void* record) {
    const long got = platform::ReadAt(file.descriptor, record, static_cast<size_t>(file.recordSize),
                                      file.position * file.recordSize);
    // Errors are tested before short reads, because a negative count is also less than a record
    // and would be reported as 100.
    if (got < 0) FileError(static_cast<int>(-got), "read", file.name);
    if (got < file.recordSize) FileError(100, "read", file.name);
    ++file.position;
}

void WriteRecord(RecordFile& file, const void* record) {
    const long put = platform::WriteAt(file.descriptor, record, static_cast<size_t>(file.recordSize),
                                       file.position * file.recordSize);
    // Set before the result is checked, as even a failed write may have changed part of the file.
    file.written = true;
    // A full disk or a file-size limit writes fewer bytes than a record.
    if (put < 0 && put != -ENOSPC && put != -EFBIG && put != -EDQUOT) FileError(static_cast<int>(-put), "write", file.name);
    // The three out-of-space errors passed over above end here too: their negative count is less
    // than a record, so they are reported as 101.
    if (put < file.recordSize) FileError(101, "write", file.name);
    ++file.position;
}

void CloseRecordFile(RecordFile& file) {
    if (file.descriptor < 0) return;
    const int fd = file.descriptor;
    // Forgotten before anything can fail, so that a second close or a drop does not close a
    // descriptor number that may since belong to another file.
    file.descriptor = -1;
    if (file.written) {
        const int error = platform::FlushFile(fd);
        if (error != 0) {
            // Closed before the report, because FileError does not come back.
            platform::CloseFile(fd);
            FileError(-error, "close", file.name);
        }
    }
    const int error = platform::CloseFile(fd);
    if (error != 0) FileError(-error, "close", file.name);
}

void DropRecordFile(RecordFile& file) {
    if (file.descriptor >= 0) platform::CloseFile(file.descriptor);
    // Back to the start values, so the object can be opened again.
    file = RecordFile();
}


}  // namespace levels
