// The files of the current folder, as the level-file layer reaches them. Defined twice, like
// platform.h: with the system calls (platform/terminal) and over the same calls with counting and
// injected crashes, errors and power cuts (platform/fake). Results: 0 or more on success, otherwise
// the negated system error number.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace platform {

enum class OpenMode { Read, ReadWrite, CreateNew };
// Opens only a regular file, and never blocks (a FIFO is refused at once). A descriptor.
int OpenFile(const std::string& name, OpenMode mode);
long ReadAt(int fd, void* bytes, std::size_t count, long offset);
long WriteAt(int fd, const void* bytes, std::size_t count, long offset);
long FileSize(int fd);
int TruncateFile(int fd, long size);
// The file's data reach the disk.
int FlushFile(int fd);
int CloseFile(int fd);

enum class EntryKind { None, File, Folder, Other };
// What the entry of exactly this name is (not following a symbolic link to a folder elsewhere:
// a link is what it points to).
EntryKind KindOf(const std::string& name);
// What stays the same for a file across renames (its inode); negative when there is no such entry.
long long FileIdentity(const std::string& name);
// Whether the entry itself is a symbolic link.
bool IsSymbolicLink(const std::string& name);
// Every entry's name but "." and "..", in the folder's order; one read of the folder.
int ReadFolder(std::vector<std::string>& names);
// Never replaces an existing `to`.
int RenameEntry(const std::string& from, const std::string& to);
int RemoveEntry(const std::string& name);
// Puts `from` in the place of `to` in one step, replacing it: a whole new file for an old one.
int ReplaceEntry(const std::string& from, const std::string& to);
// A second name for an existing file (a hard link); never replaces an existing `name`. -EPERM,
// -EOPNOTSUPP or -ENOSYS where the file system has no such links.
int LinkEntry(const std::string& existing, const std::string& name);
// Gives the file open as `fd` the permission bits (rwx for owner, group, others) of the file `model`.
int CopyMode(const std::string& model, int fd);
// The folder's entries (new names, removed ones) reach the disk.
int FlushFolder();
// 0 when this process may make and rename entries in the folder, else the negated reason.
int FolderWritable();
// The folder's path for messages; empty when it cannot be told.
std::string FolderPath();

// An advisory lock on the folder itself, shared by every kbm on the set. wait: block until the
// holder lets go. 0 or the negated error (-EWOULDBLOCK when held and not waiting).
int LockFolder(bool wait);
void UnlockFolder();

}  // namespace platform
