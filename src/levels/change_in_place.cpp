// A change made as writes in place: the bytes every write replaces, the files' old sizes and the
// renames go into the journal; then the writes, one flush per file, the renames, and the journal is
// removed. Written files' names are those found before the change; the renames come after the
// writes, so a journal's file names always mean the files they name once the renames are undone.
#include <algorithm>
#include <cerrno>
#include <map>

#include "levels/change_steps.h"
#include "platform/files.h"

namespace levels {

namespace {

// Which file each rename moves, following the names through the renames before it.
bool PlanRenames(const SetChange& change, Journal& journal, Failure& failure) {
    std::map<std::string, EntryIdentity> files;
    for (const EntryRename& r : change.renames) {
        EntryIdentity file;
        if (files.count(r.from) != 0) {
            file = files[r.from];
            files.erase(r.from);
        } else {
            file = IdentityOf(r.from);
            if (!failure.Check(file.size < 0 ? -ENOENT : 0, "rename", r.from)) return false;
        }
        files[r.to] = file;
        journal.renames.push_back({r.from, r.to, file});
    }
    return true;
}

// Reads the bytes each write, and each cut, will replace (shorter where a write reaches past the end).
// Every file is held against a Create or Modify of another kbm for the length of the change.
bool ReadImages(const SetChange& change, Journal& journal, std::map<std::string, int>& fds, Failure& failure) {
    std::map<std::string, std::size_t> index;
    // A file the change creates is opened once the journal is on the disk.
    for (const std::string& name : change.creates) {
        if (!failure.Check(EntryThere(name) ? -EEXIST : 0, "create", name)) return false;
        index[name] = journal.files.size();
        journal.files.push_back({name, Absent, false, 0, 0, {}});
    }
    auto image = [&](const std::string& name) -> JournalFile* {
        if (index.count(name) == 0) {
            const int fd = platform::OpenFile(name, platform::OpenMode::ReadWrite);
            if (!failure.Check(fd, "open", name)) return nullptr;
            fds[name] = fd;
            if (!failure.Check(HoldFileForEditing(fd), "lock", name)) return nullptr;
            const long size = platform::FileSize(fd);
            if (!failure.Check(size, "size", name)) return nullptr;
            const platform::EntryStamp led = platform::StampOfFile(fd);
            index[name] = journal.files.size();
            journal.files.push_back({name, size, platform::StampOf(name).link, led.device, led.inode, {}});
        }
        return &journal.files[index[name]];
    };
    auto keep = [&](JournalFile& file, long offset, std::size_t length) {
        RecordWrite before{file.name, offset, ""};
        const long present = file.size - offset;
        if (present > 0) {
            before.bytes.resize(std::min<std::size_t>(static_cast<std::size_t>(present), length));
            const long got = platform::ReadAt(fds[file.name], before.bytes.data(), before.bytes.size(), offset);
            if (!failure.Check(got, "read", file.name, static_cast<long>(before.bytes.size()))) return false;
            file.before.push_back(before);
        }
        return true;
    };
    for (const std::string& name : change.removes) {
        JournalFile* file = image(name);
        if (file == nullptr) return false;
        if (!failure.Check(file->size > MostLayoutBytes ? -EFBIG : 0, "remove", name) ||
            !keep(*file, 0, static_cast<std::size_t>(file->size)))
            return false;
        file->removed = true;
    }
    for (const RecordWrite& w : change.writes) {
        JournalFile* file = image(w.file);
        if (file == nullptr || !keep(*file, w.offset, w.bytes.size())) return false;
    }
    for (const FileLength& cut : change.lengths) {
        JournalFile* file = image(cut.file);
        if (file == nullptr) return false;
        if (file->size > cut.size && !keep(*file, cut.size, static_cast<std::size_t>(file->size - cut.size)))
            return false;
    }
    return true;
}

// Each file as the change leaves it, for the history; a change that changes no byte leaves no entry.
void RecordAfter(const SetChange& change, Journal& journal, std::map<std::string, int>& fds) {
    HistoryRecord& record = journal.record;
    if (!record.kept) return;
    bool changed = !change.renames.empty();
    for (const JournalFile& file : journal.files) {
        if (file.removed) {
            record.after.push_back({file.name, Absent, 0});
            changed = true;
            continue;
        }
        std::vector<const RecordWrite*> writes;
        for (const RecordWrite& w : change.writes)
            if (w.file == file.name) writes.push_back(&w);
        long cut = -1;
        for (const FileLength& l : change.lengths)
            if (l.file == file.name) cut = cut < 0 ? l.size : std::min(cut, l.size);
        const auto fd = fds.find(file.name);
        const AfterImage image = AfterOf(file.name, file.size == Absent || fd == fds.end() ? -1 : fd->second,
                                         file.size, writes, cut);
        record.after.push_back(image.after);
        changed = changed || image.changed;
    }
    if (!changed) record = HistoryRecord();
}

void CloseAll(std::map<std::string, int>& fds) {
    for (const auto& f : fds) platform::CloseFile(f.second);
    fds.clear();
}

// Takes back what an interrupted change made; true when the set is as it was and the journal gone.
bool RollBack(const Journal& journal, long renamed, std::map<std::string, int>& fds) {
    Failure failure;
    if (!UndoRenames(journal, renamed, failure)) return false;
    for (const JournalFile& file : journal.files) {
        const auto fd = fds.find(file.name);
        if (!RestoreFile(file, fd == fds.end() ? -1 : fd->second, failure)) return false;
        if (file.size == Absent && fd != fds.end()) fds.erase(fd);
    }
    return RemoveJournal(failure);
}

}  // namespace

ChangeResult ApplyWrites(const SetChange& change, const HistoryRecord& record) {
    Journal journal;
    journal.what = change.what;
    journal.record = record;
    std::map<std::string, int> fds;
    Failure failure;
    const bool planned = PlanRenames(change, journal, failure) && ReadImages(change, journal, fds, failure);
    if (planned) RecordAfter(change, journal, fds);
    if (!planned || !WriteJournal(journal, failure)) {
        CloseAll(fds);
        return failure.Result(true);
    }
    bool done = true;
    for (auto c = change.creates.begin(); done && c != change.creates.end(); ++c) {
        const int fd = platform::OpenFile(*c, platform::OpenMode::CreateNew);
        done = failure.Check(fd, "create", *c);
        if (done) fds[*c] = fd;
    }
    for (auto w = change.writes.begin(); done && w != change.writes.end(); ++w)
        done = failure.Check(platform::WriteAt(fds[w->file], w->bytes.data(), w->bytes.size(), w->offset), "write",
                             w->file, static_cast<long>(w->bytes.size()));
    for (auto cut = change.lengths.begin(); done && cut != change.lengths.end(); ++cut)
        done = failure.Check(platform::TruncateFile(fds[cut->file], cut->size), "truncate", cut->file);
    // One flush for each file, however many writes it took.
    for (auto f = fds.begin(); done && f != fds.end(); ++f)
        done = failure.Check(platform::FlushFile(f->second), "flush", f->first);
    for (auto r = change.removes.begin(); done && r != change.removes.end(); ++r) {
        platform::CloseFile(fds[*r]);
        fds.erase(*r);
        done = failure.Check(platform::RemoveEntry(*r), "remove", *r);
    }
    long renamed = 0;
    for (const EntryRename& r : change.renames) {
        if (!done) break;
        done = failure.Check(platform::RenameEntry(r.from, r.to), "rename", r.from);
        if (done) ++renamed;
    }
    if (done && !(change.renames.empty() && change.creates.empty() && change.removes.empty()))
        done = failure.Check(platform::FlushFolder(), "flush", ".");
    if (done) done = CommitJournal(journal, failure);
    ChangeResult result = failure.Result(true);
    if (!done) result.restored = RollBack(journal, renamed, fds);
    CloseAll(fds);
    return result;
}

}  // namespace levels
