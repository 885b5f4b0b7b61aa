// A change of whole files: the journal first, naming every temporary the change will make; then each
// old file keeps a second name (a hard link), each new content is written under a temporary name,
// and all are put in their files' places, one step each. The standing byte then says the change is
// made, the backups go, the journal last. So each file is at every moment whole, old or new, even for
// the game, which does not recover; and every temporary of kbm's is named by a journal.
#include <algorithm>
#include <cerrno>
#include <vector>

#include "levels/change_steps.h"
#include "platform/files.h"

namespace levels {

namespace {

void CloseAll(std::vector<int>& fds) {
    for (const int fd : fds) platform::CloseFile(fd);
    fds.clear();
}

}  // namespace

ChangeResult ApplyReplaces(const SetChange& change, const HistoryRecord& record) {
    Failure failure;
    if (change.replaces.size() > MostReplaces) return {E2BIG, "replace", change.replaces.front().file, true};
    Journal journal;
    journal.what = change.what;
    journal.record = record;
    bool changed = false;
    std::vector<int> held;
    for (std::size_t i = 0; i < change.replaces.size(); ++i) {
        const FileReplace& r = change.replaces[i];
        if (static_cast<long>(r.bytes.size()) > MostLayoutBytes) return {EFBIG, "write", r.file, true};
        const platform::EntryStamp target = platform::StampOf(r.file);
        // A file reached through a symbolic link is written where the link leads, and one whose owner
        // kbm could not give a new file keeps its inode: a rename would change either.
        if (target.link || (target.exists && !platform::MayOwn(target.owner, target.group))) {
            CloseAll(held);
            return {ReplaceNotPossible, "", "", true};
        }
        if (target.exists && !target.regular) return {EISDIR, "replace", r.file, true};
        // A temporary name taken by a file kbm did not make: it is not kbm's to remove.
        for (const std::string& name : {TempName(i), BackupName(i)})
            if (EntryThere(name)) {
                CloseAll(held);
                return {EEXIST, "create", name, true};
            }
        if (target.exists) {
            const int fd = platform::OpenFile(r.file, platform::OpenMode::Read);
            if (fd >= 0) held.push_back(fd);
            if (!failure.Check(fd, "open", r.file) || !failure.Check(HoldFileForEditing(fd), "lock", r.file)) {
                CloseAll(held);
                return failure.Result(true);
            }
        }
        if (journal.record.kept) {
            // The history keeps the old file whole, as undo puts it back.
            JournalFile image{r.file, Absent, false, 0, 0, {}};
            if (target.exists) {
                image.size = platform::FileSize(held.back());
                std::string old(static_cast<std::size_t>(std::max(0L, std::min(image.size, MostLayoutBytes))), '\0');
                const long got = ReadFromStart(held.back(), old);
                if (!failure.Check(image.size > MostLayoutBytes ? -EFBIG : image.size, "size", r.file) ||
                    !failure.Check(got, "read", r.file, static_cast<long>(old.size()))) {
                    CloseAll(held);
                    return failure.Result(true);
                }
                changed = changed || old != r.bytes;
                if (!old.empty()) image.before.push_back({r.file, 0, old});
            } else {
                changed = true;
            }
            journal.record.images.push_back(image);
            journal.record.after.push_back({r.file, static_cast<long>(r.bytes.size()), Hash(r.bytes)});
        }
        journal.replaces.push_back({r.file, TempName(i), BackupName(i), target.exists});
    }
    if (!changed) journal.record = HistoryRecord();
    if (!WriteJournal(journal, failure)) {
        CloseAll(held);
        return failure.Result(true);
    }
    auto takeBack = [&] {
        Failure undo;
        const bool restored = SettleReplaces(journal.replaces, undo) && RemoveJournal(undo);
        CloseAll(held);
        return failure.Result(restored);
    };
    for (const JournalReplace& r : journal.replaces) {
        if (!r.existed) continue;
        const int linked = platform::LinkEntry(r.target, r.backup);
        if (linked == -EPERM || linked == -EOPNOTSUPP || linked == -ENOSYS) {
            // No hard links on this file system: nothing changed but the journal, which goes.
            Failure undo;
            if (!SettleReplaces(journal.replaces, undo) || !RemoveJournal(undo)) {
                failure = undo;
                return takeBack();
            }
            CloseAll(held);
            return {ReplaceNotPossible, "", "", true};
        }
        if (!failure.Check(linked, "link", r.target)) return takeBack();
    }
    for (std::size_t i = 0; i < change.replaces.size(); ++i) {
        const JournalReplace& r = journal.replaces[i];
        const std::string& bytes = change.replaces[i].bytes;
        const int fd = platform::OpenFile(r.temp, platform::OpenMode::CreatePrivate, platform::Links::Refuse);
        bool written = failure.Check(fd, "create", r.temp) &&
                       (bytes.empty() || failure.Check(platform::WriteAt(fd, bytes.data(), bytes.size(), 0), "write",
                                                       r.temp, static_cast<long>(bytes.size())));
        if (written && r.existed) {
            const platform::EntryStamp old = platform::StampOf(r.target), made = platform::StampOfFile(fd);
            written = failure.Check(platform::CopyMode(r.target, fd), "mode", r.temp) &&
                      ((old.owner == made.owner && old.group == made.group) ||
                       failure.Check(platform::CopyOwner(r.target, fd), "owner", r.temp));
        }
        written = written && failure.Check(platform::FlushFile(fd), "flush", r.temp);
        if (fd >= 0) platform::CloseFile(fd);
        if (!written) return takeBack();
    }
    // The backups and the new contents reach the disk before any file is replaced.
    if (!failure.Check(platform::FlushFolder(), "flush", ".")) return takeBack();
    bool done = true;
    for (auto r = journal.replaces.begin(); done && r != journal.replaces.end(); ++r)
        done = failure.Check(platform::ReplaceEntry(r->temp, r->target), "rename", r->temp);
    if (done) done = failure.Check(platform::FlushFolder(), "flush", ".");
    if (done) done = MarkJournalStanding(failure);
    if (!done) return takeBack();
    // The change stands: what is left to remove, a start of kbm removes if this is cut short.
    Failure cleaning;
    if (RemoveTemporaries(journal.replaces, cleaning)) CommitJournal(journal, cleaning);
    CloseAll(held);
    return {};
}

}  // namespace levels
