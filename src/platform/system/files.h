// The file interface with the system calls; platform/terminal uses it as it is, platform/fake under
// its counting and injected faults.
#pragma once
#include "platform/files.h"

namespace platform::system {

int OpenFile(const std::string& name, OpenMode mode, Links links = Links::Follow);
long ReadAt(int fd, void* bytes, std::size_t count, long offset);
long WriteAt(int fd, const void* bytes, std::size_t count, long offset);
long FileSize(int fd);
int TruncateFile(int fd, long size);
int FlushFile(int fd);
int CloseFile(int fd);
EntryKind KindOf(const std::string& name);
long long FileIdentity(const std::string& name);
bool IsSymbolicLink(const std::string& name);
EntryStamp StampOf(const std::string& name);
EntryStamp StampOfTarget(const std::string& name);
EntryStamp StampOfFile(int fd);
EntryStamp StampOfFolder();
bool FolderIsUnixLike();
unsigned RunningUser();
bool MayOwn(unsigned owner, unsigned group);
std::string UserName(unsigned user);
int ReadFolder(std::vector<std::string>& names);
int RenameEntry(const std::string& from, const std::string& to);
int RemoveEntry(const std::string& name);
int ReplaceEntry(const std::string& from, const std::string& to);
int LinkEntry(const std::string& existing, const std::string& name);
int CopyMode(const std::string& model, int fd);
int CopyOwner(const std::string& model, int fd);
int FlushFolder();
int FolderWritable();
std::string FolderPath();
int LockFolder(bool wait);
int LockFolderToRead(bool wait, const std::string& folder = ".");
int RelockFolder(bool exclusive);
void UnlockFolder();
int LockFile(int fd);

}  // namespace platform::system
