// The file interface over the system calls, for the current folder. Compiled twice: into the real
// kbm as platform's own calls (KBM_FILE_CALLS=platform), and as platform::system for the in-memory
// platform to wrap.
#include "platform/system/files.h"

#include <dirent.h>
#include <pwd.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#ifndef KBM_FILE_CALLS
// Default when the build names no namespace: the definitions then land in platform::system.
#define KBM_FILE_CALLS platform::system
#endif

namespace KBM_FILE_CALLS {

namespace {
// One folder lock serves the whole process: LockFd is the descriptor that carries it (-1 when
// none), LockDepth the number of takes not yet undone.
int LockFd = -1;
int LockDepth = 0;
}  // namespace

namespace {

// Never blocking on the open itself (a FIFO), never taking a terminal.
int OpenFlags(OpenMode mode, Links links) {
    int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (links == Links::Refuse) flags |= O_NOFOLLOW;
    if (mode == OpenMode::Read) flags |= O_RDONLY;
    if (mode == OpenMode::ReadWrite) flags |= O_RDWR;
    // O_EXCL refuses a name already in use, even by a dangling link, so creating never opens or
    // empties an existing file.
    if (mode == OpenMode::CreateNew || mode == OpenMode::CreatePrivate) flags |= O_RDWR | O_CREAT | O_EXCL;
    return flags;
}

// The umask may narrow these bits further. An open without O_CREAT ignores them, so callers pass
// them for every mode.
int CreatedMode(OpenMode mode) { return mode == OpenMode::CreatePrivate ? 0600 : 0644; }

// What an open gave (a descriptor or -1 with errno) as a regular file's descriptor, or the error.
int RegularOnly(int fd) {
    if (fd < 0) return -errno;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // A folder can be opened for reading, so it is caught only here, as EISDIR; a FIFO or a
        // device becomes EINVAL.
        const int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        close(fd);
        return -error;
    }
    // Reads and writes of a regular file wait for the disk as usual.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

int OpenFile(const std::string& name, OpenMode mode, Links links) {
    return RegularOnly(open(name.c_str(), OpenFlags(mode, links), CreatedMode(mode)));
}

// Returns the bytes read, which may be fewer than count, 0 at the end of the file, or a negative
// errno. The descriptor's own position does not move.
long ReadAt(int fd, void* bytes, std::size_t count, long offset) {
    ssize_t got;
    do got = pread(fd, bytes, count, offset);
    while (got < 0 && errno == EINTR);
    return got < 0 ? -errno : static_cast<long>(got);
}

// A short write is returned as it is: if 1000 of 4096 bytes went out, the result is 1000 and the
// caller must go on from offset + 1000.
long WriteAt(int fd, const void* bytes, std::size_t count, long offset) {
    ssize_t put;
    do put = pwrite(fd, bytes, count, offset);
    while (put < 0 && errno == EINTR);
    return put < 0 ? -errno : static_cast<long>(put);
}

long FileSize(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return -errno;
    return static_cast<long>(st.st_size);
}

int TruncateFile(int fd, long size) { return ftruncate(fd, size) == 0 ? 0 : -errno; }

// Covers the file's contents and size, not its name: a new or renamed entry needs FlushFolder as
// well.
int FlushFile(int fd) { return fsync(fd) == 0 ? 0 : -errno; }

int CloseFile(int fd) { return close(fd) == 0 ? 0 : -errno; }

// Follows links, so a link to a regular file counts as File.
EntryKind KindOf(const std::string& name) {
    struct stat st;
    if (stat(name.c_str(), &st) != 0) {
        // A dangling link is an entry too: it holds the name.
        if (lstat(name.c_str(), &st) == 0) return EntryKind::Other;
        return EntryKind::None;
    }
    if (S_ISREG(st.st_mode)) return EntryKind::File;
    if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
    return EntryKind::Other;
}

// The inode number of the entry itself, not of a link's target, or a negative errno. Inode numbers
// are unique only within one file system.
long long FileIdentity(const std::string& name) {
    struct stat st;
    if (lstat(name.c_str(), &st) != 0) return -errno;
    return static_cast<long long>(st.st_ino);
}

namespace {
EntryStamp StampFrom(const struct stat& st) {
    EntryStamp stamp;
    stamp.exists = true;
    stamp.link = S_ISLNK(st.st_mode);
    stamp.regular = S_ISREG(st.st_mode);
    stamp.folder = S_ISDIR(st.st_mode);
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    // Seconds and nanoseconds as one number: 2 s and 5 ns give 2000000005, so two changes within
    // the same second can still differ.
    stamp.modified = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    stamp.owner = st.st_uid;
    stamp.group = st.st_gid;
    // Keeps the permission, set-ID and sticky bits; the type bits are dropped, as link, regular
    // and folder already hold them.
    stamp.mode = st.st_mode & 07777;
    return stamp;
}
}  // namespace

// Describes a link itself, where StampOfTarget describes what it leads to. Any failure, not only a
// missing entry, gives a default EntryStamp.
EntryStamp StampOf(const std::string& name) {
    struct stat st;
    return lstat(name.c_str(), &st) == 0 ? StampFrom(st) : EntryStamp();
}

EntryStamp StampOfTarget(const std::string& name) {
    struct stat st;
    return stat(name.c_str(), &st) == 0 ? StampFrom(st) : EntryStamp();
}

// Stays with the opened file even if its name has since been moved or given to another.
EntryStamp StampOfFile(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 ? StampFrom(st) : EntryStamp();
}

EntryStamp StampOfFolder() { return StampOf("."); }

bool FolderIsUnixLike() {
    struct statfs fs;
    // When the file system cannot be asked, it counts as Unix-like.
    if (statfs(".", &fs) != 0) return true;
    constexpr long Fat = 0x4d44, ExFat = 0x2011BAB0;
    return fs.f_type != Fat && fs.f_type != ExFat;
}

unsigned RunningUser() { return geteuid(); }

// Tells beforehand whether a file could be given this owner and group: root may give any, others
// only themselves as owner with a group they belong to.
bool MayOwn(unsigned owner, unsigned group) {
    if (geteuid() == 0) return true;
    if (owner != geteuid()) return false;
    if (group == getegid()) return true;
    gid_t groups[256];
    // With more than 256 supplementary groups getgroups returns -1, the loop does not run, and the
    // answer is no.
    const int count = getgroups(256, groups);
    for (int i = 0; i < count; ++i)
        if (groups[i] == group) return true;
    return false;
}

std::string UserName(unsigned user) {
    // The entry lies in storage that the next lookup may overwrite, so the name is copied out at
    // once. A user 1001 without an entry becomes "uid 1001".
    if (const passwd* entry = getpwuid(user)) return entry->pw_name;
    return "uid " + std::to_string(user);
}

// Names come in the order the file system gives them, unsorted. The list is cleared first, so a
// failed open leaves it empty.
int ReadFolder(std::vector<std::string>& names) {
    names.clear();
    DIR* dir = opendir(".");
    if (dir == nullptr) return -errno;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return 0;
}

int RenameEntry(const std::string& from, const std::string& to) {
    // rename(2) would silently replace an existing target; these two refuse it.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // These two mean that the kernel or file system lacks RENAME_NOREPLACE. Anything else, such as
    // EEXIST, is the real answer.
    if (errno != EINVAL && errno != ENOSYS) return -errno;
    // link also refuses an existing name. Until the unlink below, the file has both names.
    if (link(from.c_str(), to.c_str()) != 0) return -errno;
    if (unlink(from.c_str()) != 0) {
        // Saved first, since taking the new name back may change errno. The file is then left
        // under its old name.
        const int error = errno;
        unlink(to.c_str());
        return -error;
    }
    return 0;
}

int RemoveEntry(const std::string& name) { return unlink(name.c_str()) == 0 ? 0 : -errno; }

// Unlike RenameEntry, replaces an existing target, in one step: the name leads to either the old
// file or the new one.
int ReplaceEntry(const std::string& from, const std::string& to) {
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : -errno;
}

bool IsSymbolicLink(const std::string& name) {
    struct stat st;
    return lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

int LinkEntry(const std::string& existing, const std::string& name) {
    return link(existing.c_str(), name.c_str()) == 0 ? 0 : -errno;
}

// Mode 04755 arrives as 0755. fchmod is not narrowed by the umask, as the mode given at creation
// is.
int CopyMode(const std::string& model, int fd) {
    struct stat st;
    if (stat(model.c_str(), &st) != 0) return -errno;
    // Only the read and write bits: a set-user-ID bit is never carried onto a new file.
    return fchmod(fd, st.st_mode & 0777) == 0 ? 0 : -errno;
}

int CopyOwner(const std::string& model, int fd) {
    struct stat want, have;
    if (stat(model.c_str(), &want) != 0 || fstat(fd, &have) != 0) return -errno;
    // Nothing to change, so no fchown that might be refused.
    if (want.st_uid == have.st_uid && want.st_gid == have.st_gid) return 0;
    return fchown(fd, want.st_uid, want.st_gid) == 0 ? 0 : -errno;
}

int FlushFolder() {
    const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -errno;
    const int result = fsync(fd);
    // Kept before close can change it.
    const int error = errno;
    close(fd);
    // Some file systems cannot flush a folder; their entries are as safe as they get.
    if (result != 0 && error != EINVAL && error != EROFS) return -error;
    return 0;
}

// AT_EACCESS asks for the effective user, as real file operations do. Adding or removing entries
// needs both write and search permission.
int FolderWritable() { return faccessat(AT_FDCWD, ".", W_OK | X_OK, AT_EACCESS) == 0 ? 0 : -errno; }

namespace {
// The inner folder itself, never a symbolic link in its place.
int OpenInner(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return fd < 0 ? -errno : fd;
}
}  // namespace

int MakeFolder(const std::string& folder) { return mkdir(folder.c_str(), 0700) == 0 ? 0 : -errno; }

int ReadFolderIn(const std::string& folder, std::vector<std::string>& names) {
    names.clear();
    const int fd = OpenInner(folder);
    if (fd < 0) return fd;
    // On success the stream owns fd and closedir closes it; only on failure is it closed by hand.
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        const int error = errno;
        close(fd);
        return -error;
    }
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return 0;
}

// The name is looked up from the opened folder's descriptor, so swapping the folder's path
// meanwhile cannot redirect it. Links are refused.
int OpenFileIn(const std::string& folder, const std::string& name, OpenMode mode) {
    const int dir = OpenInner(folder);
    if (dir < 0) return dir;
    const int fd = RegularOnly(openat(dir, name.c_str(), OpenFlags(mode, Links::Refuse), CreatedMode(mode)));
    close(dir);
    return fd;
}

EntryStamp StampIn(const std::string& folder, const std::string& name) {
    const int dir = OpenInner(folder);
    if (dir < 0) return EntryStamp();
    struct stat st;
    const bool found = fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    close(dir);
    return found ? StampFrom(st) : EntryStamp();
}

// `from` is in the current folder, `to` in the inner one; like RenameEntry, it never replaces and
// falls back to link and unlink.
int RenameInto(const std::string& from, const std::string& folder, const std::string& to) {
    const int dir = OpenInner(folder);
    if (dir < 0) return dir;
    int result = renameat2(AT_FDCWD, from.c_str(), dir, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : -errno;
    if (result == -EINVAL || result == -ENOSYS) {
        result = linkat(AT_FDCWD, from.c_str(), dir, to.c_str(), 0) == 0 ? 0 : -errno;
        if (result == 0 && unlink(from.c_str()) != 0) {
            result = -errno;
            unlinkat(dir, to.c_str(), 0);
        }
    }
    close(dir);
    return result;
}

int RemoveEntryIn(const std::string& folder, const std::string& name) {
    const int dir = OpenInner(folder);
    if (dir < 0) return dir;
    const int result = unlinkat(dir, name.c_str(), 0) == 0 ? 0 : -errno;
    close(dir);
    return result;
}

int FlushFolderIn(const std::string& folder) {
    const int dir = OpenInner(folder);
    if (dir < 0) return dir;
    const int result = fsync(dir) == 0 ? 0 : -errno;
    close(dir);
    return result == -EINVAL || result == -EROFS ? 0 : result;
}

int FolderWritableIn(const std::string& folder) {
    const int dir = OpenInner(folder);
    if (dir < 0) return dir;
    const int result = faccessat(dir, ".", W_OK | X_OK, AT_EACCESS) == 0 ? 0 : -errno;
    close(dir);
    return result;
}

// Empty when the path cannot be had, for instance because the folder was removed.
std::string FolderPath() {
    char path[PATH_MAX];
    if (getcwd(path, sizeof path) == nullptr) return "";
    return path;
}

namespace {
int Flock(int fd, int operation) {
    int result;
    do result = flock(fd, operation);
    while (result != 0 && errno == EINTR);
    return result;
}

int TakeFolderLock(const std::string& folder, bool shared, bool wait) {
    // A nested take only counts: the first lock's folder and mode stay, whatever this call asks
    // for.
    if (LockDepth > 0) {
        ++LockDepth;
        return 0;
    }
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -errno;
    // With `wait` this blocks until granted, so the retry below matters only without it.
    int result = Flock(fd, (shared ? LOCK_SH : LOCK_EX) | (wait ? 0 : LOCK_NB));
    // Held shared only: by readers, who read for a moment, or by a Create or Modify that a person
    // is typing into. A writer waits a second for the first, and is refused by the second.
    if (result != 0 && errno == EWOULDBLOCK && !shared && Flock(fd, LOCK_SH | LOCK_NB) == 0) {
        // The probe's success showed that no writer holds the lock. It is let go, or two waiting
        // writers would block each other.
        Flock(fd, LOCK_UN);
        // 50 tries, 20 ms apart: about one second.
        for (int tries = 0; tries < 50 && (result = Flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EWOULDBLOCK; ++tries)
            usleep(20000);
        if (result != 0) errno = EWOULDBLOCK;
    }
    if (result != 0) {
        const int error = errno;
        close(fd);
        return -error;
    }
    // Set only on success, so a failed take needs no UnlockFolder.
    LockFd = fd;
    LockDepth = 1;
    return 0;
}
}  // namespace

int LockFolder(bool wait) { return TakeFolderLock(".", false, wait); }

int LockFolderToRead(bool wait, const std::string& folder) { return TakeFolderLock(folder, true, wait); }

// Outside the folder lock's count: it lasts until the open file is closed.
int LockFile(int fd) { return Flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : -errno; }

// Waits as long as needed and leaves the depth alone. flock may drop the old lock before granting
// the new one, so another process can get in between.
int RelockFolder(bool exclusive) {
    if (LockDepth == 0) return -ENOLCK;
    return Flock(LockFd, exclusive ? LOCK_EX : LOCK_SH) == 0 ? 0 : -errno;
}

void UnlockFolder() {
    // An unlock without a lock does nothing; a nested one only lowers the count.
    if (LockDepth == 0 || --LockDepth > 0) return;
    close(LockFd);  // closing lets go of the lock
    LockFd = -1;
}

void ReleaseFolderLocks() {
    while (LockDepth > 0) UnlockFolder();
}

}  // namespace KBM_FILE_CALLS
