// The file interface with the system calls; platform/terminal uses it as it is, platform/fake under
// its counting and injected faults.
#pragma once
#include "platform/files.h"

namespace platform::system {

int OpenFile(const std::string& name, OpenMode mode);
long ReadAt(int fd, void* bytes, std::size_t count, long offset);
long WriteAt(int fd, const void* bytes, std::size_t count, long offset);
long FileSize(int fd);
int TruncateFile(int fd, long size);
int FlushFile(int fd);
int CloseFile(int fd);
EntryKind KindOf(const std::string& name);
long long FileIdentity(const std::string& name);
bool IsSymbolicLink(const std::string& name);
int ReadFolder(std::vector<std::string>& names);
int RenameEntry(const std::string& from, const std::string& to);
int RemoveEntry(const std::string& name);
int ReplaceEntry(const std::string& from, const std::string& to);
int LinkEntry(const std::string& existing, const std::string& name);
int CopyMode(const std::string& model, int fd);
int FlushFolder();
int FolderWritable();
std::string FolderPath();
int LockFolder(bool wait);
void UnlockFolder();

}  // namespace platform::system
