// The plan of an undo: the entries' before-images laid over the files as they stand, in memory,
// newest entry first; then the change from the files as they are to the files as they were, in the
// bytes that differ.
#include "levels/history_undo.h"

#include <algorithm>
#include <cerrno>

#include "levels/shown_text.h"
#include "platform/files.h"

namespace levels {

// Plans in memory how entries are taken back; nothing on disk is changed here. UndoTargets or
// RedoTargets picks the entries, newest first, and PlanTakeBack walks them in that order, checking
// each file against what the entry left before it moves names back and lays the old bytes over its
// copies. ReadPlannedFile fills two copies of a file, one kept as it stands and one worked on, and
// DiffWrites turns their difference into the change. The picked entries are pointers into the
// caller's vector, which must stay unaltered while they are in use.
bool ReadPlannedFile(const std::string& name, PlannedFile& file) {
    file = PlannedFile();
    const int fd = platform::OpenFile(name, platform::OpenMode::Read, platform::Links::Follow);
    // A missing file is a valid answer, with `there` false; every other failure to open is an
    // error.
    if (fd < 0) return fd == -ENOENT;
    const long size = platform::FileSize(fd);
    if (size < 0 || size > MostJournalBytes) {
        platform::CloseFile(fd);
        return false;
    }
    file.there = true;
    file.bytes.resize(static_cast<std::size_t>(size));
    const long got = ReadFromStart(fd, file.bytes);
    platform::CloseFile(fd);
    // A short read counts as failure, because a plan made from part of a file would take the rest
    // for missing bytes.
    return got == size;
}

namespace {

// `to` is one past the last byte, while the text names the last one: 10 and 21 read as "bytes
// 10-20".
std::string Range(long from, long to, const std::string& name) {
    return "writes over bytes " + std::to_string(from) + "-" + std::to_string(to - 1) + " of " + ShownText(name) +
           ", changed since";
}

// The writes that turn `was` into `will`: runs of differing bytes, near runs joined.
void DiffWrites(const std::string& name, const std::string& was, const std::string& will, SetChange& change) {
    // Up to 15 equal bytes between two differences are written along with them. Differences at 10
    // and 20 give one write of 11 bytes at 10; at 10 and 30 they give two writes of one byte.
    constexpr std::size_t Join = 16;
    std::size_t i = 0;
    while (i < will.size()) {
        if (i < was.size() && was[i] == will[i]) {
            ++i;
            continue;
        }
        std::size_t end = i + 1, same = 0;
        // Bytes past the end of `was` count as differing, so a file that grows gets its new tail
        // written. `end` moves only on a difference, so equal bytes at the end of a run are not
        // written.
        for (std::size_t k = end; k < will.size() && same < Join; ++k) {
            if (k < was.size() && was[k] == will[k]) {
                ++same;
            } else {
                same = 0;
                end = k + 1;
            }
        }
        change.writes.push_back({name, static_cast<long>(i), will.substr(i, end - i)});
        i = end;
    }
    // Writes cannot shorten a file, so a smaller result needs a cut as well: from 100 bytes to 80,
    // the length 80 is recorded.
    if (will.size() < was.size()) change.lengths.push_back({name, static_cast<long>(will.size())});
}

}  // namespace

namespace {
const HistoryEntry* Numbered(const std::vector<HistoryEntry>& entries, uint32_t number) {
    for (const HistoryEntry& e : entries)
        if (e.number == number) return &e;
    return nullptr;
}
}  // namespace

// With `to` 0 the newest change in effect is the only target. Otherwise, with entries 1 to 5 and
// `to` 3, the targets are 5 and 4, undos and redos among them included. An empty result always
// comes with a reason in `why`.
std::vector<const HistoryEntry*> UndoTargets(const std::vector<HistoryEntry>& entries, uint32_t to, std::string& why) {
    std::vector<const HistoryEntry*> targets;
    if (to == 0) {
        const HistoryState state = StateOf(entries);
        // The number comes from these same entries, so the search finds it and no null pointer
        // enters the list.
        if (!state.done.empty()) targets.push_back(Numbered(entries, state.done.back()));
        if (targets.empty())
            why = entries.empty() ? "no change of this set is in its history"
                                  : "every change in the history is taken back already";
        return targets;
    }
    // Every entry after `to`, whatever it was: the set then is as it was right after entry `to`.
    const HistoryEntry* from = Numbered(entries, to);
    // The entry to go back to must be usable itself, although it is not taken back.
    if (from == nullptr || !from->problem.empty()) {
        why = "entry " + std::to_string(to) + " is not in the history" + (from ? " as kbm wrote it" : "");
        return targets;
    }
    for (auto e = entries.rbegin(); e != entries.rend() && e->number > to; ++e) {
        if (!e->problem.empty()) {
            why = "entry " + std::to_string(e->number) + " cannot be used: " + e->problem;
            // The targets gathered so far are dropped: skipping an entry would lay older bytes
            // over a state they do not belong to.
            return {};
        }
        targets.push_back(&*e);
    }
    if (targets.empty()) why = "entry " + std::to_string(to) + " is the newest";
    return targets;
}

// A redo takes back the undo's own entry, so PlanTakeBack serves both directions.
std::vector<const HistoryEntry*> RedoTargets(const std::vector<HistoryEntry>& entries, std::string& why) {
    const HistoryState state = StateOf(entries);
    if (state.undone.empty()) {
        why = "no undo to make again: only an undo since the last other change can be redone";
        return {};
    }
    return {Numbered(entries, state.undone.back())};
}

// A non-empty `problem` means the plan is unfinished and its change must not be made, as renames
// may already be listed in it. With `renames` false the entries' renames are neither checked nor
// taken back.
TakeBack PlanTakeBack(const std::vector<const HistoryEntry*>& entries, bool force, bool renames) {
    TakeBack plan;
    std::map<std::string, PlannedFile>& files = plan.then;
    std::map<std::string, bool> forced;
    auto file = [&](const std::string& name) -> PlannedFile* {
        // Each file is read from the disk once; later entries work on the copy in `files`, which
        // already holds what the newer entries gave back. Pointers into the map stay valid as
        // other names are added.
        if (files.count(name) == 0) {
            PlannedFile now;
            if (!ReadPlannedFile(name, now)) {
                plan.problem = ShownText(name) + " is larger than any file kbm changes, or cannot be read";
                return nullptr;
            }
            plan.now[name] = now;
            files[name] = now;
        }
        return &files[name];
    };
    // The move files by what the file system tells of them, as the renames go back.
    std::map<std::string, EntryIdentity> names;
    std::map<std::string, bool> taken;  // whether an entry of any kind holds the name
    auto identity = [&](const std::string& name) -> EntryIdentity& {
        if (names.count(name) == 0) {
            names[name] = IdentityOf(name);
            taken[name] = platform::StampOf(name).exists;
        }
        return names[name];
    };
    for (const HistoryEntry* entry : entries) {
        const Journal& journal = entry->journal;
        const std::string which = "entry " + std::to_string(entry->number) + " (" + ShownText(journal.what) + ")";
        // As newer entries have been laid back already, the planned copy should match what this
        // older entry left, in size and hash, or be missing where the entry left no file.
        for (const FileAfter& after : journal.record.after) {
            PlannedFile* f = file(after.name);
            if (f == nullptr) return plan;
            const bool same = after.size == Absent ? !f->there
                                                   : f->there && static_cast<long>(f->bytes.size()) == after.size &&
                                                         Hash(f->bytes) == after.hash;
            if (same) continue;
            if (!force) {
                plan.problem = ShownText(after.name) + " has changed since " + which +
                               " left it; nothing changed (--force takes the entry back all the same)";
                return plan;
            }
            // Remembered by name, so that the writes to this file can be listed as overwriting
            // later changes once they are known.
            forced[after.name] = true;
        }
        // Last rename first, or names collide: if A became B and then C became A, A must go back
        // to C before B can go back to A.
        for (auto r = journal.renames.rbegin(); renames && r != journal.renames.rend(); ++r) {
            if (!SameFile(identity(r->to), r->file)) {
                // Forced, a move file changed since (the game writes them) goes back under its old name as
                // it is now; a name that holds no file at all cannot go back.
                if (!force || identity(r->to).size < 0) {
                    plan.problem = ShownText(r->to) + " is not the file " + which + " renamed; nothing changed" +
                                   (identity(r->to).size < 0 ? "" : " (--force renames it back as it is)");
                    return plan;
                }
                plan.overwritten.push_back("renames " + ShownText(r->to) + " back to " + ShownText(r->from) +
                                           " as it is now, changed since");
            }
            // Called only to fill `taken`; without it an occupied name not looked up before would
            // read as free.
            identity(r->from);
            if (taken[r->from]) {
                plan.problem = ShownText(r->from) + " stands where " + which + " would rename " + ShownText(r->to) +
                               " back; nothing changed";
                return plan;
            }
            // The move is played out in the maps, so that the renames of older entries are checked
            // against the names as they will be by then.
            names[r->from] = names[r->to];
            names[r->to] = EntryIdentity();
            taken[r->from] = true;
            taken[r->to] = false;
            plan.change.renames.push_back({r->to, r->from});
        }
        std::vector<const JournalFile*> images;
        for (const JournalFile& f : journal.files) images.push_back(&f);
        for (const JournalFile& f : journal.record.images) images.push_back(&f);
        for (const JournalFile* image : images) {
            PlannedFile* f = file(image->name);
            if (f == nullptr) return plan;
            // Held in memory whole: no larger than the files kbm reads so.
            if (image->size > MostJournalBytes) {
                plan.problem = ShownText(image->name) + " was larger than any file kbm takes back, in " + which;
                return plan;
            }
            // The file did not exist before the entry, so taking the entry back leaves no file.
            if (image->size == Absent) {
                *f = PlannedFile();
                continue;
            }
            // Where the entry removed the file, or none stands now, the before-images build it
            // from nothing; leftover bytes must not show through.
            if (image->removed || !f->there) f->bytes.clear();
            f->there = true;
            // The earliest write is undone last, so that where two overlap the oldest bytes win.
            // If a byte went from A to B and then to C, the images hold A and B: B is put back
            // first, then A.
            for (auto w = image->before.rbegin(); w != image->before.rend(); ++w) {
                const std::size_t end = static_cast<std::size_t>(w->offset) + w->bytes.size();
                if (f->bytes.size() < end) f->bytes.resize(end, '\0');
                f->bytes.replace(static_cast<std::size_t>(w->offset), w->bytes.size(), w->bytes);
            }
            // The old size has the last word: a file that grew from 100 bytes to 120 is cut to 100
            // again, and one left short is filled up with zeros.
            if (static_cast<long>(f->bytes.size()) > image->size) f->bytes.resize(static_cast<std::size_t>(image->size));
            if (static_cast<long>(f->bytes.size()) < image->size) f->bytes.resize(static_cast<std::size_t>(image->size), '\0');
        }
    }
    // Only the first and the last state are compared, so bytes that one entry changed and another
    // changed back cause no write.
    for (const auto& [name, will] : files) {
        const PlannedFile& was = plan.now[name];
        // Marks where this file's writes begin, so that the loop below lists only its own.
        const std::size_t before = plan.change.writes.size();
        if (was.there && !will.there) {
            plan.change.removes.push_back(name);
        } else if (!was.there && will.there) {
            plan.change.creates.push_back(name);
            // An empty file needs its creation alone, with no write.
            if (!will.bytes.empty()) plan.change.writes.push_back({name, 0, will.bytes});
        } else if (will.there) {
            DiffWrites(name, was.bytes, will.bytes, plan.change);
        }
        if (forced.count(name) != 0)
            for (std::size_t w = before; w < plan.change.writes.size(); ++w) {
                const RecordWrite& write = plan.change.writes[w];
                plan.overwritten.push_back(Range(write.offset, write.offset + static_cast<long>(write.bytes.size()), name));
            }
    }
    return plan;
}

}  // namespace levels
