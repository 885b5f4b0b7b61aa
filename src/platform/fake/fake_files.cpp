/*
 * Stands between the program's file calls and platform::system: the public functions in namespace
 * platform forward to their namesakes there, and those that create, change or flush something pass
 * through Count first. The changing calls also keep a record of what the disk does not yet hold:
 * Durable has file contents as of their last flush, FolderChanges the entry changes still waiting
 * for a folder flush, and Last the newest write. Flushes shrink that record. At a planned crash
 * CutPower uses what is left of it to alter the real files, then Crashed is thrown. ResetFiles
 * clears the plan too, so a test sets FileFaults after it.
 */
#include "platform/fake/fake_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <vector>

#include "platform/system/files.h"

namespace fake {

FileFaultPlan FileFaults;
long FileOperations = 0;
long FolderReads = 0;
long Flushes = 0;
long BytesWritten = 0;

namespace {

// Writes and flushes get only a descriptor, while the records below go by name; this map joins the
// two and also lists what a crash or a reset must close.
std::map<int, std::string> OpenNames;  // descriptor -> the name it was opened by

// Contents as they stand on the disk, for files written since their last flush.
std::map<std::string, std::string> Durable;
// The last write not yet flushed and the bytes it replaced.
struct LastWrite {
    // False until a tracked write, and again once that file is flushed, so a tear then finds
    // nothing to halve.
    bool any = false;
    std::string name, before;
    long offset = 0;
    std::size_t length = 0;
} Last;
// Entry changes since the folder's last flush, oldest first.
struct FolderChange {
    enum class Kind { Create, Rename, Remove, Replace, Link } kind;
    std::string name, other, content;  // Rename, Replace, Link: name -> other; Remove, Replace: the content lost
    bool existed = true;               // Replace: whether `other` was there before
    // The folders whose flush it waits for: "." and, for an entry of the inner folder, that one.
    std::vector<std::string> pending{"."};
};
// The order matters to the undo, which runs from the newest back: for a file created as A and
// renamed to B, B must become A again before A can be removed.
std::vector<FolderChange> FolderChanges;

// Each read starts at the length gathered so far and the loop ends at 0 or an error; a 5000-byte
// file typically takes reads of 4096, 904 and 0. A name that cannot be opened gives the same empty
// string as an empty file.
std::string Contents(const std::string& name) {
    std::string bytes;
    const int fd = platform::system::OpenFile(name, platform::OpenMode::Read);
    if (fd < 0) return bytes;
    char buffer[4096];
    long got;
    while ((got = platform::system::ReadAt(fd, buffer, sizeof buffer, static_cast<long>(bytes.size()))) > 0)
        bytes.append(buffer, static_cast<std::size_t>(got));
    platform::system::CloseFile(fd);
    return bytes;
}

// Uses the uncounted calls, so putting the disk back neither raises FileOperations nor adds to the
// records CutPower is walking. A file that is gone is made again, which undoing a removal relies
// on.
void PutContents(const std::string& name, const std::string& bytes) {
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (!bytes.empty()) platform::system::WriteAt(fd, bytes.data(), bytes.size(), 0);
    close(fd);
}

// Must run before the change it guards. Only the first change since a flush stores a copy; a later
// one would otherwise take unflushed bytes for durable ones.
void KeepDurable(const std::string& name) {
    if (Durable.count(name) == 0) Durable[name] = Contents(name);
}

// What the disk would hold after the power went: unflushed data and entries taken back.
void CutPower(PowerCut how) {
    if (how == PowerCut::DropUnflushed) {
        // Contents go back first, under the names the files have now, and the undone entry changes
        // then move or remove them. The other way round, this loop would make a file again whose
        // creation had just been undone.
        for (const auto& [name, bytes] : Durable) PutContents(name, bytes);
        for (auto c = FolderChanges.rbegin(); c != FolderChanges.rend(); ++c) {
            // Unlike unlink, remove also takes an empty folder, which an entry from MakeFolder
            // needs.
            if (c->kind == FolderChange::Kind::Create) remove(c->name.c_str());
            if (c->kind == FolderChange::Kind::Rename) rename(c->other.c_str(), c->name.c_str());
            if (c->kind == FolderChange::Kind::Remove) PutContents(c->name, c->content);
            if (c->kind == FolderChange::Kind::Replace) {
                // Moving the file back first frees `other` for the contents it had. If nothing was
                // there before, nothing is written, so no empty file appears.
                rename(c->other.c_str(), c->name.c_str());
                if (c->existed) PutContents(c->other, c->content);
            }
            if (c->kind == FolderChange::Kind::Link) unlink(c->other.c_str());
        }
    } else if (how == PowerCut::TearLast && Last.any && Last.length > 1) {
        // The second half of the last write never arrived.
        const std::size_t kept = Last.length / 2;
        const int fd = open(Last.name.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return;
        // The open above does not truncate, so the first half stays. After 10 bytes written over
        // 10 old ones, `kept` is 5: the first five stay new and the last five old bytes return at
        // offset + 5.
        if (Last.before.size() > kept)
            platform::system::WriteAt(fd, Last.before.data() + kept, Last.before.size() - kept, Last.offset + kept);
        if (Last.before.size() < Last.length && ftruncate(fd, std::max<long>(Last.offset + kept, 0)) != 0) {}
        close(fd);
    }
}

// From here on, whatever the real files hold counts as being on the disk.
void ForgetPending() {
    Durable.clear();
    FolderChanges.clear();
    Last = LastWrite();
}

// Counts an operation; dies or fails at the planned one. Returns the error to give, or 0.
int Count() {
    // Counted before the tests, so the first operation is number 1 and a crashAt of 0 can never
    // match. An operation that is made to fail uses up its number as well.
    ++FileOperations;
    if (FileFaults.crashAt == FileOperations) {
        // The disk is put back while the records still exist. Closing the descriptors and letting
        // the locks go copies the death of a process, so that a next run inside the same test
        // finds nothing held.
        CutPower(FileFaults.power);
        for (const auto& open : OpenNames) platform::system::CloseFile(open.first);
        OpenNames.clear();
        platform::system::ReleaseFolderLocks();
        ForgetPending();
        throw Crashed{FileOperations};
    }
    // With failAt 3 and failCount 2, operations 3 and 4 fail and 5 goes through. Callers return
    // the negative number at once, before the real file is touched.
    if (FileFaults.failAt > 0 && FileOperations >= FileFaults.failAt &&
        FileOperations < FileFaults.failAt + FileFaults.failCount)
        return -FileFaults.failError;
    return 0;
}

}  // namespace

void ResetFiles() {
    FileFaults = FileFaultPlan();
    FileOperations = 0;
    FolderReads = 0;
    Flushes = 0;
    BytesWritten = 0;
    // Closed through platform::system, because this file's own CloseFile would erase from
    // OpenNames while the loop walks it.
    for (const auto& open : OpenNames) platform::system::CloseFile(open.first);
    OpenNames.clear();
    platform::system::ReleaseFolderLocks();
    ForgetPending();
}

}  // namespace fake

namespace platform {

using namespace fake;

namespace {

bool Creates(OpenMode mode) { return mode == OpenMode::CreateNew || mode == OpenMode::CreatePrivate; }

// An open's bookkeeping: the name its descriptor stands for (`path`, relative to the set's folder),
// and a file it made, which waits for the flush of `folder`.
int Opened(int fd, const std::string& path, OpenMode mode, const std::string& folder) {
    // A failed open passes its error on and leaves no record.
    if (fd < 0) return fd;
    OpenNames[fd] = path;
    if (Creates(mode)) {
        FolderChanges.push_back({FolderChange::Kind::Create, path, "", "", true, {folder}});
        // Until its first flush a new file is durable only as an empty one: if the folder was
        // flushed but the file was not, a power cut leaves the name with 0 bytes.
        Durable[path] = "";
    }
    return fd;
}

}  // namespace

int OpenFile(const std::string& name, OpenMode mode, Links links) {
    if (Creates(mode))
        if (const int error = Count()) return error;
    return Opened(system::OpenFile(name, mode, links), name, mode, ".");
}

long ReadAt(int fd, void* bytes, std::size_t count, long offset) { return system::ReadAt(fd, bytes, count, offset); }

long WriteAt(int fd, const void* bytes, std::size_t count, long offset) {
    if (const int error = Count()) return error;
    const std::string& name = OpenNames[fd];
    // Without a planned power cut the write goes straight through, which spares reading the whole
    // file before each one.
    if (FileFaults.power == PowerCut::None) {
        const long put = system::WriteAt(fd, bytes, count, offset);
        if (put > 0) BytesWritten += put;
        return put;
    }
    KeepDurable(name);
    Last.any = true;
    Last.name = name;
    Last.offset = offset;
    Last.length = count;
    const std::string now = Contents(name);
    // Only bytes that exist can be replaced: 10 bytes written at offset 95 of a 100-byte file give
    // a `before` of 5, at offset 100 an empty one. The min keeps substr from throwing when the
    // offset lies past the end.
    Last.before = now.substr(std::min(static_cast<std::size_t>(offset), now.size()), count);
    const long put = system::WriteAt(fd, bytes, count, offset);
    if (put > 0) BytesWritten += put;
    return put;
}

long FileSize(int fd) { return system::FileSize(fd); }

int TruncateFile(int fd, long size) {
    if (const int error = Count()) return error;
    if (FileFaults.power != PowerCut::None) KeepDurable(OpenNames[fd]);
    return system::TruncateFile(fd, size);
}

int FlushFile(int fd) {
    if (const int error = Count()) return error;
    const std::string& name = OpenNames[fd];
    // Reached only if Count planned no failure, so after a failed flush the data can still be lost
    // in a cut.
    Durable.erase(name);
    if (Last.name == name) Last = LastWrite();
    ++Flushes;
    return system::FlushFile(fd);
}

int CloseFile(int fd) {
    OpenNames.erase(fd);
    return system::CloseFile(fd);
}

EntryKind KindOf(const std::string& name) { return system::KindOf(name); }
long long FileIdentity(const std::string& name) { return system::FileIdentity(name); }
bool IsSymbolicLink(const std::string& name) { return system::IsSymbolicLink(name); }
EntryStamp StampOf(const std::string& name) { return system::StampOf(name); }
EntryStamp StampOfTarget(const std::string& name) { return system::StampOfTarget(name); }
EntryStamp StampOfFile(int fd) { return system::StampOfFile(fd); }
EntryStamp StampOfFolder() { return system::StampOfFolder(); }
bool FolderIsUnixLike() { return !FileFaults.fat && system::FolderIsUnixLike(); }
unsigned RunningUser() { return system::RunningUser(); }
bool MayOwn(unsigned owner, unsigned group) { return system::MayOwn(owner, group); }
std::string UserName(unsigned user) { return system::UserName(user); }

int ReadFolder(std::vector<std::string>& names) {
    ++FolderReads;
    return system::ReadFolder(names);
}

int RenameEntry(const std::string& from, const std::string& to) {
    if (const int error = Count()) return error;
    const int result = system::RenameEntry(from, to);
    if (result == 0) FolderChanges.push_back({FolderChange::Kind::Rename, from, to, ""});
    return result;
}

int RemoveEntry(const std::string& name) {
    if (const int error = Count()) return error;
    // Read before the removal, while the name still opens. Kept contents win over the current
    // ones, since unflushed bytes would not come back with the entry.
    const std::string content = Durable.count(name) ? Durable[name] : Contents(name);
    const int result = system::RemoveEntry(name);
    if (result == 0) {
        FolderChanges.push_back({FolderChange::Kind::Remove, name, "", content});
        Durable.erase(name);
    }
    return result;
}

int ReplaceEntry(const std::string& from, const std::string& to) {
    if (const int error = Count()) return error;
    const std::string content = Durable.count(to) ? Durable[to] : Contents(to);
    // Asked before the replacement, after which `to` exists either way; `content` alone cannot
    // tell a missing file from an empty one.
    const bool existed = system::KindOf(to) != EntryKind::None;
    const int result = system::ReplaceEntry(from, to);
    if (result == 0) {
        FolderChanges.push_back({FolderChange::Kind::Replace, from, to, content, existed});
        // The file moved under its new name keeps what of it is not yet on the disk.
        if (Durable.count(from) != 0) {
            Durable[to] = Durable[from];
            Durable.erase(from);
        } else {
            // Nothing of the moved file is unflushed, so the old contents kept for `to` must go,
            // or a cut would write them over it.
            Durable.erase(to);
        }
    }
    return result;
}

int LinkEntry(const std::string& existing, const std::string& name) {
    if (const int error = Count()) return error;
    // Refused after Count, so even a refused link takes an operation number.
    if (FileFaults.noLinks) return -EPERM;
    const int result = system::LinkEntry(existing, name);
    if (result == 0) FolderChanges.push_back({FolderChange::Kind::Link, existing, name, ""});
    return result;
}

int CopyMode(const std::string& model, int fd) {
    if (const int error = Count()) return error;
    return system::CopyMode(model, fd);
}

int CopyOwner(const std::string& model, int fd) {
    if (const int error = Count()) return error;
    return system::CopyOwner(model, fd);
}

namespace {
// A change is settled only when its `pending` runs empty. One made by RenameInto waits for both
// "." and the inner folder, so after just one of the two flushes a power cut still undoes it
// whole.
void FolderFlushed(const std::string& folder) {
    for (FolderChange& c : FolderChanges) c.pending.erase(std::remove(c.pending.begin(), c.pending.end(), folder), c.pending.end());
    FolderChanges.erase(std::remove_if(FolderChanges.begin(), FolderChanges.end(),
                                       [](const FolderChange& c) { return c.pending.empty(); }),
                        FolderChanges.end());
}
// The joined path is both the key in the records and a name the undo can open from the set's
// folder.
std::string Inside(const std::string& folder, const std::string& name) { return folder + "/" + name; }
}  // namespace

int FlushFolder() {
    if (const int error = Count()) return error;
    FolderFlushed(".");
    ++Flushes;
    return system::FlushFolder();
}

int MakeFolder(const std::string& folder) {
    if (const int error = Count()) return error;
    const int result = system::MakeFolder(folder);
    if (result == 0) FolderChanges.push_back({FolderChange::Kind::Create, folder, "", ""});
    return result;
}

// Not one of the set's folder reads, which FolderReads counts.
int ReadFolderIn(const std::string& folder, std::vector<std::string>& names) {
    return system::ReadFolderIn(folder, names);
}

int OpenFileIn(const std::string& folder, const std::string& name, OpenMode mode) {
    if (Creates(mode))
        if (const int error = Count()) return error;
    return Opened(system::OpenFileIn(folder, name, mode), Inside(folder, name), mode, folder);
}

EntryStamp StampIn(const std::string& folder, const std::string& name) { return system::StampIn(folder, name); }

int RenameInto(const std::string& from, const std::string& folder, const std::string& to) {
    if (const int error = Count()) return error;
    const int result = system::RenameInto(from, folder, to);
    if (result == 0) {
        FolderChanges.push_back({FolderChange::Kind::Rename, from, Inside(folder, to), "", true, {".", folder}});
        // Kept contents follow the file to its new path; a cut writes them there, and undoing the
        // rename then carries them back.
        if (Durable.count(from) != 0) {
            Durable[Inside(folder, to)] = Durable[from];
            Durable.erase(from);
        }
    }
    return result;
}

int RemoveEntryIn(const std::string& folder, const std::string& name) {
    if (const int error = Count()) return error;
    const std::string path = Inside(folder, name);
    const std::string content = Durable.count(path) ? Durable[path] : Contents(path);
    const int result = system::RemoveEntryIn(folder, name);
    if (result == 0) {
        FolderChanges.push_back({FolderChange::Kind::Remove, path, "", content, true, {folder}});
        Durable.erase(path);
    }
    return result;
}

int FlushFolderIn(const std::string& folder) {
    if (const int error = Count()) return error;
    FolderFlushed(folder);
    ++Flushes;
    return system::FlushFolderIn(folder);
}

int FolderWritableIn(const std::string& folder) { return system::FolderWritableIn(folder); }

int FolderWritable() { return system::FolderWritable(); }
std::string FolderPath() { return system::FolderPath(); }

int LockFolder(bool wait) { return system::LockFolder(wait); }
int LockFolderToRead(bool wait, const std::string& folder) { return system::LockFolderToRead(wait, folder); }
int RelockFolder(bool exclusive) { return system::RelockFolder(exclusive); }
void UnlockFolder() { system::UnlockFolder(); }
void ReleaseFolderLocks() { system::ReleaseFolderLocks(); }
int LockFile(int fd) { return system::LockFile(fd); }

}  // namespace platform
