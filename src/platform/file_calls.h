// The calls of files.h, declared once: included inside namespace platform, and inside
// platform::system for the system's own, which the in-memory platform wraps. No include guard.

// Opens only a regular file, and never blocks (a FIFO is refused at once). A descriptor.
int OpenFile(const std::string& name, OpenMode mode, Links links = Links::Follow);
long ReadAt(int fd, void* bytes, std::size_t count, long offset);
long WriteAt(int fd, const void* bytes, std::size_t count, long offset);
long FileSize(int fd);
int TruncateFile(int fd, long size);
// The file's data reach the disk.
int FlushFile(int fd);
int CloseFile(int fd);

// What the entry of exactly this name is (not following a symbolic link to a folder elsewhere:
// a link is what it points to).
EntryKind KindOf(const std::string& name);
// What stays the same for a file across renames (its inode); negative when there is no such entry.
long long FileIdentity(const std::string& name);
// Whether the entry itself is a symbolic link.
bool IsSymbolicLink(const std::string& name);

// The entry itself, a symbolic link not followed.
EntryStamp StampOf(const std::string& name);
// Where the entry leads, a symbolic link followed.
EntryStamp StampOfTarget(const std::string& name);
EntryStamp StampOfFile(int fd);
EntryStamp StampOfFolder();
// False on a file system without owners and permission bits of its own (FAT, exFAT): every entry
// there has the owner and the mode the mount gives, and file numbers change from one mount to the next.
bool FolderIsUnixLike();
// The user kbm runs as (its effective user ID).
unsigned RunningUser();
// Whether kbm may give a file of its own this owner and group (root may; others only their own user
// and one of their groups).
bool MayOwn(unsigned owner, unsigned group);
// A user's name for messages ("uid 1234" where it has none).
std::string UserName(unsigned user);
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
// Gives the file open as `fd` the owner and group of `model` where they differ; -EPERM where this
// user may not.
int CopyOwner(const std::string& model, int fd);
// The folder's entries (new names, removed ones) reach the disk.
int FlushFolder();
// 0 when this process may make and rename entries in the folder, else the negated reason.
int FolderWritable();

// A folder inside the current one (the history's), reached anew by each call and never through a
// symbolic link; the names inside it are plain entry names.
// Made with mode 0700; never replaces an existing entry.
int MakeFolder(const std::string& folder);
int ReadFolderIn(const std::string& folder, std::vector<std::string>& names);
// Never follows a symbolic link; a descriptor for the calls above.
int OpenFileIn(const std::string& folder, const std::string& name, OpenMode mode);
EntryStamp StampIn(const std::string& folder, const std::string& name);
// Moves an entry of the current folder into `folder` under the name `to`, never replacing one.
int RenameInto(const std::string& from, const std::string& folder, const std::string& to);
int RemoveEntryIn(const std::string& folder, const std::string& name);
int FlushFolderIn(const std::string& folder);
// 0 when this process may make and remove entries in `folder`, else the negated reason.
int FolderWritableIn(const std::string& folder);
// The folder's path for messages; empty when it cannot be told.
std::string FolderPath();

// An advisory lock on the folder itself, shared by every kbm on the set: exclusive while a change is
// made. wait: block until the holder lets go; otherwise -EWOULDBLOCK when another writer holds it
// (readers hold it a moment only: they are waited for). 0 or the negated error.
int LockFolder(bool wait);
// The same lock shared, by a reader of the set in `folder`: no change is made meanwhile.
int LockFolderToRead(bool wait, const std::string& folder = ".");
// The lock held made exclusive (waiting for readers) or shared again.
int RelockFolder(bool exclusive);
void UnlockFolder();
// An exclusive lock on one open file, never waited for: held by a command that keeps the file open
// while a person types. 0 or -EWOULDBLOCK; it ends when the descriptor is closed.
int LockFile(int fd);
// Lets go of every hold of the folder's lock at once (a fresh start in a test, a crash in the fake).
void ReleaseFolderLocks();
