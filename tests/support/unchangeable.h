// Files and folders the program may not change: the immutable flag holds even for root, a mode only
// for an ordinary user. And the way back, before a test's folder is removed.
#pragma once
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/level_set_dir.h"

namespace support {

// Makes a file or folder unchangeable even for root (immutable flag), or read-only by its mode for
// an ordinary user. Returns the error number a write then meets, 0 when it could not be arranged.
inline int MakeUnchangeable(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        int flags = 0;
        if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        close(fd);
    }
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return 0;
    if (geteuid() != 0) chmod(path.c_str(), S_ISDIR(st.st_mode) ? 0555 : 0444);
    if (S_ISDIR(st.st_mode)) {
        // A new entry is refused as a rename inside it would be.
        const std::string trial = path + "/.trial";
        const int made = open(trial.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (made >= 0) {
            close(made);
            unlink(trial.c_str());
            return 0;
        }
        return errno;
    }
    const int writable = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (writable >= 0) {
        close(writable);
        return 0;
    }
    return errno;
}

// Only the flag stops a rename of the file itself; a file's mode never does.
inline bool Immutable(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int flags = 0;
    const bool set = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL) != 0;
    if (fd >= 0) close(fd);
    return set;
}

inline void MakeChangeable(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        int flags = 0;
        if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL)) {
            flags &= ~FS_IMMUTABLE_FL;
            ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        close(fd);
    }
    struct stat st;
    if (stat(path.c_str(), &st) == 0) chmod(path.c_str(), S_ISDIR(st.st_mode) ? 0755 : 0644);
}

// Gives a folder and its files back when it goes out of scope, before the folder is removed. The
// folder is read then, so it may be made after this is.
struct Unlocker {
    const std::string& dir;
    ~Unlocker() {
        if (dir.empty()) return;
        MakeChangeable(dir);
        for (const auto& entry : setdir::TakeSnapshot(dir)) MakeChangeable(dir + "/" + entry.first);
    }
};

}  // namespace support
