#include "levels/record_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "screen/runtime_error.h"

namespace levels {

namespace {

// What the user can do about a failed file operation, first matching row; a null operation
// matches any.
struct Remedy {
    int number;
    const char* operation;
    const char* action;
};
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
    return "";
}

const char* ReasonFor(int number) {
    if (number == 100) return "fewer bytes than a record were read";
    if (number == 101) return "fewer bytes than a record were written";
    return std::strerror(number);
}

}  // namespace

void FileError(int number, const char* operation, const std::string& name) {
    char place[200];
    std::snprintf(place, sizeof place, "%s of %s", operation, name.c_str());
    char advice[256];
    std::snprintf(advice, sizeof advice, "kbm: %s: %s; %s, and run kbm again",
                  name == "." ? "the current folder" : name.c_str(), ReasonFor(number), ActionFor(number, operation));
    screen::RunTimeError(number, place, advice);
}

EntryMatch FindEntry(std::string_view name) {
    EntryMatch match;
    if (name.empty()) return match;
    DIR* dir = opendir(".");
    if (dir == nullptr) return match;
    const std::string wanted(name);
    while (dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, wanted.c_str()) != 0) continue;
        const bool exact = wanted == entry->d_name;
        if (exact || !match.found) {
            match.found = true;
            match.name = entry->d_name;
        }
        if (exact) break;
    }
    closedir(dir);
    if (match.found) {
        struct stat st;
        match.directory = stat(match.name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    return match;
}

std::vector<std::string> ListFolder() {
    std::vector<std::string> names;
    DIR* dir = opendir(".");
    if (dir == nullptr) return names;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return names;
}

namespace {

// A file-size limit must come back from a write as EFBIG, to be reported as 101, and not as the
// signal that would end the program without any report.
void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

int Open(RecordFile& file, const std::string& name, int recordSize, int flags) {
    IgnoreFileSizeSignal();
    int fd = open(name.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        return EISDIR;
    }
    file.descriptor = fd;
    file.recordSize = recordSize;
    file.position = 0;
    file.written = false;
    file.name = name;
    return 0;
}

}  // namespace

int OpenRecordFile(RecordFile& file, const std::string& name, int recordSize) {
    return Open(file, name, recordSize, O_RDWR);
}

int CreateRecordFile(RecordFile& file, const std::string& name, int recordSize) {
    if (name.empty() || name.find('/') != std::string::npos) return EINVAL;
    return Open(file, name, recordSize, O_RDWR | O_CREAT | O_EXCL);
}

long RecordCount(RecordFile& file) {
    struct stat st;
    if (fstat(file.descriptor, &st) != 0) FileError(errno, "size", file.name);
    return static_cast<long>(st.st_size / file.recordSize);
}

void SeekRecord(RecordFile& file, long record) { file.position = record; }

void ReadRecord(RecordFile& file, void* record) {
    const off_t at = static_cast<off_t>(file.position) * file.recordSize;
    ssize_t got;
    do got = pread(file.descriptor, record, static_cast<size_t>(file.recordSize), at);
    while (got < 0 && errno == EINTR);
    if (got < 0) FileError(errno, "read", file.name);
    if (got < file.recordSize) FileError(100, "read", file.name);
    ++file.position;
}

void WriteRecord(RecordFile& file, const void* record) {
    const off_t at = static_cast<off_t>(file.position) * file.recordSize;
    ssize_t put;
    do put = pwrite(file.descriptor, record, static_cast<size_t>(file.recordSize), at);
    while (put < 0 && errno == EINTR);
    file.written = true;
    // A full disk or a file-size limit writes fewer bytes than a record.
    if (put < 0 && errno != ENOSPC && errno != EFBIG && errno != EDQUOT) FileError(errno, "write", file.name);
    if (put < file.recordSize) FileError(101, "write", file.name);
    ++file.position;
}

void CloseRecordFile(RecordFile& file) {
    if (file.descriptor < 0) return;
    const int fd = file.descriptor;
    file.descriptor = -1;
    if (file.written && fsync(fd) != 0) {
        const int error = errno;
        close(fd);
        FileError(error, "close", file.name);
    }
    if (close(fd) != 0) FileError(errno, "close", file.name);
}

void DropRecordFile(RecordFile& file) {
    if (file.descriptor >= 0) close(file.descriptor);
    file = RecordFile();
}

int RenameEntry(const std::string& from, const std::string& to) {
    // rename(2) would silently replace an existing target; these two refuse it.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (link(from.c_str(), to.c_str()) != 0) return errno;
    if (unlink(from.c_str()) != 0) {
        const int error = errno;
        unlink(to.c_str());
        return error;
    }
    return 0;
}

}  // namespace levels
