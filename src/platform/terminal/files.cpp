// The real kbm reaches its files with the system calls as they are.
#include "platform/system/files.h"

namespace platform {

// The system:: prefix is needed in each of these forwarders: without it the name would find the
// function being defined, which would call itself without end. Results pass through unchanged,
// negative errno included.
int OpenFile(const std::string& name, OpenMode mode, Links links) { return system::OpenFile(name, mode, links); }
long ReadAt(int fd, void* bytes, std::size_t count, long offset) { return system::ReadAt(fd, bytes, count, offset); }
// May write fewer bytes than asked; the count comes back for the caller to continue from.
long WriteAt(int fd, const void* bytes, std::size_t count, long offset) {
    return system::WriteAt(fd, bytes, count, offset);
}
long FileSize(int fd) { return system::FileSize(fd); }
int TruncateFile(int fd, long size) { return system::TruncateFile(fd, size); }
int FlushFile(int fd) { return system::FlushFile(fd); }
int CloseFile(int fd) { return system::CloseFile(fd); }
EntryKind KindOf(const std::string& name) { return system::KindOf(name); }
long long FileIdentity(const std::string& name) { return system::FileIdentity(name); }
bool IsSymbolicLink(const std::string& name) { return system::IsSymbolicLink(name); }
EntryStamp StampOf(const std::string& name) { return system::StampOf(name); }
// Follows a link, where StampOf above stops at the link itself.
EntryStamp StampOfTarget(const std::string& name) { return system::StampOfTarget(name); }
EntryStamp StampOfFile(int fd) { return system::StampOfFile(fd); }
EntryStamp StampOfFolder() { return system::StampOfFolder(); }
bool FolderIsUnixLike() { return system::FolderIsUnixLike(); }
unsigned RunningUser() { return system::RunningUser(); }
bool MayOwn(unsigned owner, unsigned group) { return system::MayOwn(owner, group); }
std::string UserName(unsigned user) { return system::UserName(user); }
int ReadFolder(std::vector<std::string>& names) { return system::ReadFolder(names); }
// Refuses an existing target; ReplaceEntry below is the call that overwrites one.
int RenameEntry(const std::string& from, const std::string& to) { return system::RenameEntry(from, to); }
int RemoveEntry(const std::string& name) { return system::RemoveEntry(name); }
int ReplaceEntry(const std::string& from, const std::string& to) { return system::ReplaceEntry(from, to); }
int LinkEntry(const std::string& existing, const std::string& name) { return system::LinkEntry(existing, name); }
int CopyMode(const std::string& model, int fd) { return system::CopyMode(model, fd); }
int CopyOwner(const std::string& model, int fd) { return system::CopyOwner(model, fd); }
// Needed after creating, renaming or removing an entry for that change to survive a power loss;
// FlushFile alone does not promise it.
int FlushFolder() { return system::FlushFolder(); }
int FolderWritable() { return system::FolderWritable(); }
std::string FolderPath() { return system::FolderPath(); }
// The descriptor and the depth live in the system layer, so nothing is kept here, and each
// successful LockFolder or LockFolderToRead must be matched by one UnlockFolder.
int LockFolder(bool wait) { return system::LockFolder(wait); }
int LockFolderToRead(bool wait, const std::string& folder) { return system::LockFolderToRead(wait, folder); }
// Gives -ENOLCK when no folder lock is held.
int RelockFolder(bool exclusive) { return system::RelockFolder(exclusive); }
void UnlockFolder() { system::UnlockFolder(); }
int LockFile(int fd) { return system::LockFile(fd); }

}  // namespace platform
