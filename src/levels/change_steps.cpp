// The steps both ways of making a change and the recovery share.
#include "levels/change_steps.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "levels/history.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace levels {

// Keeps the first failure: once `error` is set, later calls return false and leave it as it was.
// The system call in the argument has run by then, so callers chain checks with && to stop in
// time. With `wanted` 512, a result of 512 passes, -5 gives error 5, and 200 gives 100 for a
// "read" and 101 for another operation. Without `wanted`, zero or more passes.
bool Failure::Check(long result, const char* what, const std::string& name, long wanted) {
    if (error != 0) return false;
    if (result >= 0 && (wanted < 0 || result == wanted)) return true;
    error = result < 0 ? static_cast<int>(-result) : std::strcmp(what, "read") == 0 ? 100 : 101;
    operation = what;
    file = name;
    return false;
}

// Both ways of making a change touch the set's files only after this returns true. By then the
// content and the folder entry have each been flushed, as flushing a file need not save its name.
bool WriteJournal(const Journal& journal, Failure& failure) {
    const std::string bytes = EncodeJournal(journal);
    if (static_cast<long>(bytes.size()) > MostJournalBytes) return failure.Check(-E2BIG, "write", JournalName);
    const int fd = platform::OpenFile(JournalName, platform::OpenMode::CreatePrivate, platform::Links::Refuse);
    // A failed create returns before the removal below, so a journal already under that name is
    // left alone.
    if (!failure.Check(fd, "create", JournalName)) return false;
    const bool written = failure.Check(platform::WriteAt(fd, bytes.data(), bytes.size(), 0), "write", JournalName,
                                       static_cast<long>(bytes.size())) &&
                         failure.Check(platform::FlushFile(fd), "flush", JournalName);
    platform::CloseFile(fd);
    if (written && failure.Check(platform::FlushFolder(), "flush", ".")) return true;
    platform::RemoveEntry(JournalName);
    return false;
}

// Overwrites one byte of the journal in place. ApplyReplaces calls it after the replaced names are
// flushed and before the backups go: until then the change can be taken back from them, afterwards
// they may be deleted.
bool MarkJournalStanding(Failure& failure) {
    const int fd = platform::OpenFile(JournalName, platform::OpenMode::ReadWrite, platform::Links::Refuse);
    if (!failure.Check(fd, "open", JournalName)) return false;
    const char standing = 1;
    const bool marked = failure.Check(platform::WriteAt(fd, &standing, 1, StandingOffset), "write", JournalName, 1) &&
                        failure.Check(platform::FlushFile(fd), "flush", JournalName);
    platform::CloseFile(fd);
    return marked;
}

// The last step of taking a change back. It must follow the restoring of every file, since the
// journal holds what a recovery would need.
bool RemoveJournal(Failure& failure) {
    return failure.Check(platform::RemoveEntry(JournalName), "remove", JournalName) &&
           failure.Check(platform::FlushFolder(), "flush", ".");
}

// Once the journal has left the folder the change stands; a failing flush after it could at worst
// bring the journal back after a power cut, and the set would then be put back whole.
bool CommitJournal(const Journal& journal, Failure& failure) {
    bool kept = journal.record.kept;
    // Without a history record no rename is tried; -ENOENT just leads into the branch that removes
    // the journal.
    int moved = kept ? platform::RenameInto(JournalName, HistoryFolder, EntryName(journal.record.number)) : -ENOENT;
    // A history folder gone meanwhile, or its number taken: the change stands without its entry.
    if (moved == -EEXIST || moved == -ENOENT || moved == -ENOTDIR || moved == -ELOOP) {
        kept = false;
        moved = platform::RemoveEntry(JournalName);
    }
    const bool gone = failure.Check(moved, kept ? "rename" : "remove", JournalName);
    if (!gone) return false;
    platform::FlushFolder();
    if (kept) platform::FlushFolderIn(HistoryFolder);
    return true;
}

// Works out the size and hash a file will have without writing to it, by laying the planned writes
// over its present bytes in memory. A negative `fd` means a file yet to be created, which has no
// old bytes and always counts as changed.
AfterImage AfterOf(const std::string& name, int fd, long size, const std::vector<const RecordWrite*>& writes, long cut) {
    AfterImage image;
    image.after.name = name;
    const long old = fd < 0 ? 0 : size;
    long length = old;
    // A file of 100 bytes with 20 written at 90 becomes 110 long; a cut at 105 then makes it 105.
    for (const RecordWrite* w : writes) length = std::max(length, w->offset + static_cast<long>(w->bytes.size()));
    if (cut >= 0 && cut < length) length = cut;
    image.after.size = length;
    image.changed = fd < 0 || length != old;
    uint64_t hash = HashStart;
    constexpr long Chunk = 65536;
    std::string was, now;
    for (long at = 0; at < length; at += Chunk) {
        const long n = std::min(Chunk, length - at);
        was.assign(static_cast<std::size_t>(n), '\0');
        // Only this many bytes of the chunk exist in the old file; the rest stay zero, as a gap
        // left by a write past the end reads.
        const long present = std::max(0L, std::min(n, old - at));
        if (present > 0) platform::ReadAt(fd, was.data(), static_cast<std::size_t>(present), at);
        now = was;
        for (const RecordWrite* w : writes) {
            // The part of the write that falls in this chunk. Ten bytes at 65530 give 6 to the
            // first chunk and 4 to the second. Writes are laid in their order, so a later one wins
            // where two overlap.
            const long from = std::max(at, w->offset), to = std::min(at + n, w->offset + static_cast<long>(w->bytes.size()));
            if (from < to)
                std::memcpy(now.data() + (from - at), w->bytes.data() + (from - w->offset), static_cast<std::size_t>(to - from));
        }
        // Only old bytes are compared, as a different length was counted above. A write that
        // repeats what is there is no change.
        if (now.compare(0, static_cast<std::size_t>(present), was, 0, static_cast<std::size_t>(present)) != 0) image.changed = true;
        hash = Hash(now, hash);
    }
    image.after.hash = hash;
    return image;
}

bool EntryThere(const std::string& name) { return platform::StampOf(name).exists; }

// A missing entry counts as success, so a clean-up that was cut short can be run again.
bool RemoveIfThere(const std::string& name, Failure& failure) {
    return !EntryThere(name) || failure.Check(platform::RemoveEntry(name), "remove", name);
}

// A symbolic link is followed only if the journal recorded one under this name. Returns the
// descriptor, or a negative number with the failure noted.
int OpenJournalFile(const JournalFile& file, Failure& failure) {
    int fd = platform::OpenFile(file.name, platform::OpenMode::ReadWrite, platform::Links::Refuse);
    if (fd == -ELOOP && file.link) {
        fd = platform::OpenFile(file.name, platform::OpenMode::ReadWrite, platform::Links::Follow);
        if (fd >= 0) {
            const platform::EntryStamp led = platform::StampOfFile(fd);
            // The link must still lead to the file the journal recorded; otherwise old bytes would
            // be written into a different one.
            if (led.device != file.device || led.inode != file.inode) {
                platform::CloseFile(fd);
                fd = -ELOOP;
            }
        }
    }
    failure.Check(fd, "open", file.name);
    return fd;
}

// A descriptor passed in stays the caller's, except for a file the change created: that one is
// closed here, and RollBack drops it from its map so that it is not closed twice.
bool RestoreFile(const JournalFile& file, int fd, Failure& failure) {
    if (file.size == Absent) {
        if (fd >= 0) platform::CloseFile(fd);
        return !EntryThere(file.name) || (failure.Check(platform::RemoveEntry(file.name), "remove", file.name) &&
                                          failure.Check(platform::FlushFolder(), "flush", "."));
    }
    // If the entry is still there the removal never happened, and the file is restored in place
    // below.
    if (file.removed && fd < 0 && !EntryThere(file.name)) {
        // Removed by the change: it comes back whole.
        fd = platform::OpenFile(file.name, platform::OpenMode::CreateNew, platform::Links::Refuse);
        if (!failure.Check(fd, "create", file.name)) return false;
        bool made = true;
        for (const RecordWrite& w : file.before)
            made = made && failure.Check(platform::WriteAt(fd, w.bytes.data(), w.bytes.size(), w.offset), "write",
                                         file.name, static_cast<long>(w.bytes.size()));
        made = made && failure.Check(platform::FlushFile(fd), "flush", file.name);
        platform::CloseFile(fd);
        return made && failure.Check(platform::FlushFolder(), "flush", ".");
    }
    const bool opened = fd < 0;
    if (opened && (fd = OpenJournalFile(file, failure)) < 0) return false;
    bool restored = true;
    // Goes backwards, so where images overlap the one recorded first is written last and wins.
    for (auto w = file.before.rbegin(); restored && w != file.before.rend(); ++w)
        restored = failure.Check(platform::WriteAt(fd, w->bytes.data(), w->bytes.size(), w->offset), "write", file.name,
                                 static_cast<long>(w->bytes.size()));
    const long size = restored ? platform::FileSize(fd) : 0;
    // Writing the images back has already regrown a shortened file, so only growth needs cutting:
    // one that went from 100 to 120 bytes is truncated to 100.
    restored = restored && failure.Check(size, "size", file.name) &&
               (size <= file.size || failure.Check(platform::TruncateFile(fd, file.size), "truncate", file.name)) &&
               failure.Check(platform::FlushFile(fd), "flush", file.name);
    if (opened) platform::CloseFile(fd);
    return restored;
}

namespace {

// How version 3 knew a moved file: a hash of its whole content and its size. Move files are small;
// a large file is not read to find out, and is taken for another.
bool HoldsOldFingerprint(const std::string& name, uint64_t fingerprint) {
    const platform::EntryStamp stamp = platform::StampOf(name);
    if (!stamp.regular || stamp.size > MostLayoutBytes) return false;
    const int fd = platform::OpenFile(name, platform::OpenMode::Read, platform::Links::Refuse);
    if (fd < 0) return false;
    std::string bytes(static_cast<std::size_t>(stamp.size), '\0');
    const long got = ReadFromStart(fd, bytes);
    platform::CloseFile(fd);
    // A file that gives fewer bytes than its stamp promised is taken as no match.
    if (got != stamp.size) return false;
    const uint64_t hash = (Hash(bytes) ^ static_cast<uint64_t>(got)) * 1099511628211ULL;
    return (hash >> 1) == fingerprint;
}

// Versions 1 to 3 hold a fingerprint in `file.head`; a version of 0, or 4 and up, goes by the
// file's identity.
bool HoldsMovedFile(const Journal& journal, const JournalRename& r) {
    if (journal.version != 0 && journal.version < 4) return HoldsOldFingerprint(r.to, r.file.head);
    return SameFile(IdentityOf(r.to), r.file);
}

}  // namespace

// With `made` zero or more, exactly that many renames are undone: of three with `made` 2, the
// third is skipped. A negative `made` means the count is unknown and the folder must tell. The
// order is last to first because a later rename may reuse a name an earlier one freed.
bool UndoRenames(const Journal& journal, long made, Failure& failure) {
    bool any = false;
    for (long i = static_cast<long>(journal.renames.size()) - 1; i >= 0; --i) {
        const JournalRename& r = journal.renames[static_cast<std::size_t>(i)];
        // With no count, a rename is passed over if its old name is present or its new name does
        // not hold the recorded file.
        if (made >= 0 ? i >= made : EntryThere(r.from) || !HoldsMovedFile(journal, r)) continue;
        if (!failure.Check(platform::RenameEntry(r.to, r.from), "rename", r.to)) return false;
        any = true;
    }
    return !any || failure.Check(platform::FlushFolder(), "flush", ".");
}

bool SettleReplaces(const std::vector<JournalReplace>& replaces, Failure& failure) {
    for (auto r = replaces.rbegin(); r != replaces.rend(); ++r) {
        // A file that existed returns by its backup's name; no backup means it was not linked yet
        // or is already back. For a new file, a missing temporary is read as having been renamed
        // into place, so the target is removed.
        if (r->existed) {
            const platform::EntryStamp backup = platform::StampOf(r->backup);
            if (backup.exists) {
                // Only the file kbm linked: anything else under that name is not put in the set.
                if (!backup.regular) return failure.Check(-EINVAL, "rename", r->backup);
                if (!failure.Check(platform::ReplaceEntry(r->backup, r->target), "rename", r->backup)) return false;
                // Still there when both names were of the one file: the target was never replaced.
                if (!RemoveIfThere(r->backup, failure)) return false;
            }
        } else if (!EntryThere(r->temp) && !RemoveIfThere(r->target, failure)) {
            return false;
        }
        // Goes after its target is settled, because its presence is what the branch above decides
        // by.
        if (!RemoveIfThere(r->temp, failure)) return false;
    }
    // Callers remove the journal next, so the restored names have to be on the disk first.
    return failure.Check(platform::FlushFolder(), "flush", ".");
}

// Meant for a change already marked as standing, as deleting a backup gives up the old content. On
// a failure ApplyReplaces leaves the journal, which still names what remains.
bool RemoveTemporaries(const std::vector<JournalReplace>& replaces, Failure& failure) {
    for (const JournalReplace& r : replaces)
        if (!RemoveIfThere(r.temp, failure) || !RemoveIfThere(r.backup, failure)) return false;
    return failure.Check(platform::FlushFolder(), "flush", ".");
}

// Held across a change and a recovery.
ChangeHold::ChangeHold() {
    // Signals are held before the lock is taken and released after it is given up, so the lock is
    // held only while they are.
    platform::HoldSignals(true);
    // A lock that fails is only recorded in `locked`, which also keeps the destructor from
    // releasing one it never had.
    locked = LockSet(true) == 0;
}

ChangeHold::~ChangeHold() {
    if (locked) UnlockSet();
    platform::HoldSignals(false);
}

// The set's locks, which every room takes or checks: the folder's, and a file's for editing.
int LockSet(bool wait) { return platform::LockFolder(wait); }

int LockSetToRead(bool wait, const std::string& folder) { return platform::LockFolderToRead(wait, folder); }

void ShareSetLock(bool shared) { platform::RelockFolder(!shared); }

void UnlockSet() { platform::UnlockFolder(); }

// Both ways of changing call this before the journal is written, so a negative result stops them
// with the set untouched.
int HoldFileForEditing(int fd) { return platform::LockFile(fd); }

void ResetSetChangeState() { platform::ReleaseFolderLocks(); }

}  // namespace levels
