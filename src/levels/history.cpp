// The history folder: its checks, its entries, what is kept, and which entries undo and redo reach.
#include "levels/history.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "levels/shown_text.h"
#include "platform/files.h"

namespace levels {

// Names, checks, reads and thins the entries of the history folder, and works out from them what
// can be undone or redone. A change goes through ReadyHistory, which runs the folder checks before
// it fills the record and leaves its verdict in Last for a later report. An undo goes through
// ReadHistory, which yields the entries oldest first, the order StateOf needs to replay them. Only
// that verdict is remembered between calls; the folder itself is listed anew each time.
bool KeepHistory = true;

// The buffer has room for ten digits, the most a uint32_t prints, but EntryNumber would not read
// such a name back; ReadyHistory therefore stops handing out numbers at eight digits.
std::string EntryName(uint32_t number) {
    char name[16];
    std::snprintf(name, sizeof name, "%08u.KBH", number);
    return name;
}

// "00000012.KBH" gives 12, and the extension may be in either case. Eight digits cannot overflow
// 32 bits. `number` may have been altered even when the answer is false.
bool EntryNumber(const std::string& name, uint32_t& number) {
    if (name.size() != 12 || strcasecmp(name.c_str() + 8, ".KBH") != 0) return false;
    number = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
        number = number * 10 + static_cast<uint32_t>(name[i] - '0');
    }
    // Zero means "no entry" to CheckFolder and "just the last change" to UndoTargets, so no entry
    // may carry it.
    return number > 0;
}

namespace {

HistoryProblem Problem(int error, const std::string& reason) { return {error, reason}; }

// The folder's checks; on the way, whether it is there and the newest entry's number (0: none).
HistoryProblem CheckFolder(bool& there, uint32_t& newest) {
    const std::string folder = HistoryFolder;
    const platform::EntryStamp stamp = platform::StampOf(folder);
    // Both outputs are set before the first return, since the callers pass them in uninitialised.
    there = stamp.exists;
    newest = 0;
    if (!stamp.exists) {
        const int writable = platform::FolderWritable();
        if (writable != 0) return Problem(-writable, "no history folder can be made here: " + std::string(std::strerror(-writable)));
        return {};
    }
    if (stamp.link) return Problem(ELOOP, folder + " is a symbolic link, not the history folder kbm makes");
    if (!stamp.folder) return Problem(ENOTDIR, folder + " is not a folder, and kbm keeps its history under that name");
    const platform::EntryStamp set = platform::StampOfFolder();
    // Either of two owners will do, so a history folder made by the owner of the set still serves
    // when another user runs kbm.
    if (stamp.owner != platform::RunningUser() && stamp.owner != set.owner)
        return Problem(EACCES, folder + " belongs to " + ShownText(platform::UserName(stamp.owner)) +
                                   ", another user than the one running kbm and the owner of the folder");
    // 022 are the write bits of group and others: mode 0755 passes, 0775 does not.
    if (platform::FolderIsUnixLike() && (stamp.mode & 022) != 0)
        return Problem(EACCES, "other users than its owner may write " + folder + " (mode " + ModeText(stamp.mode) + ")");
    std::vector<std::string> names;
    const int listed = platform::ReadFolderIn(folder, names);
    if (listed != 0) return Problem(-listed, folder + " cannot be read: " + std::strerror(-listed));
    // A single foreign name refuses the folder for new entries, while ReadHistory and PruneHistory
    // merely pass over such names.
    for (const std::string& name : names) {
        uint32_t number;
        if (!EntryNumber(name, number))
            return Problem(EEXIST, folder + " holds " + ShownText(name) + ", which kbm did not put there");
        newest = std::max(newest, number);
    }
    const int writable = platform::FolderWritableIn(folder);
    if (writable != 0) return Problem(-writable, folder + " cannot be written: " + std::strerror(-writable));
    return {};
}

}  // namespace

HistoryProblem HistoryFolderProblem() {
    bool there;
    uint32_t newest;
    return CheckFolder(there, newest);
}

namespace {
HistoryProblem Last;
}  // namespace

HistoryProblem LastHistoryProblem() { return Last; }

// The record is touched only once every check has passed. Numbers go on from the newest entry
// present: after 12 comes 13, and an empty folder starts at 1. PruneHistory takes the oldest first
// and leaves at least one entry, so pruning never makes a number come round again.
HistoryProblem ReadyHistory(HistoryRecord& record) {
    Last = {};
    bool there;
    uint32_t last;
    const HistoryProblem problem = CheckFolder(there, last);
    if (problem.error != 0) return Last = problem;
    if (!there) {
        const int made = platform::MakeFolder(HistoryFolder);
        if (made != 0) return Last = Problem(-made, std::string("the history folder cannot be made: ") + std::strerror(-made));
    }
    // One more would need nine digits, and EntryNumber accepts exactly eight.
    if (last >= 99999999) return Last = Problem(EOVERFLOW, std::string(HistoryFolder) + " has run out of entry numbers");
    record.kept = true;
    record.number = last + 1;
    record.time = static_cast<int64_t>(std::time(nullptr));
    record.user = platform::UserName(platform::RunningUser());
    return {};
}

int ReadHistory(std::vector<HistoryEntry>& entries) {
    entries.clear();
    std::vector<std::string> names;
    if (!platform::StampOf(HistoryFolder).folder) return -ENOENT;
    const int listed = platform::ReadFolderIn(HistoryFolder, names);
    if (listed != 0) return listed;
    // Newest first, and no more of them than kbm keeps (with room for a change whose pruning was cut
    // short), nor more bytes: a folder anyone could fill is never read whole.
    std::vector<std::pair<uint32_t, std::string>> numbered;
    for (const std::string& name : names) {
        uint32_t number;
        if (EntryNumber(name, number)) numbered.emplace_back(number, name);
    }
    std::sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // The list is sorted newest first at this point, so the cut drops the oldest names; 50 + 14
    // leaves at most 64 entries to look at.
    if (numbered.size() > MostHistoryEntries + 14) numbered.resize(MostHistoryEntries + 14);
    const platform::EntryStamp set = platform::StampOfFolder();
    long read = 0;
    for (const auto& [number, name] : numbered) {
        HistoryEntry entry;
        entry.number = number;
        entry.name = name;
        const platform::EntryStamp stamp = platform::StampIn(HistoryFolder, name);
        entry.bytes = static_cast<long>(stamp.size);
        // The checks on owner and size use the stamp alone, so an entry that fails one of them is
        // never opened.
        entry.problem = JournalOwnerProblem(stamp, set, platform::RunningUser(), platform::FolderIsUnixLike());
        if (entry.problem.empty() && stamp.size > MostJournalBytes) entry.problem = "it is larger than any entry of kbm";
        // `read` grows only by entries that pass, so after one that is too large a smaller, older
        // one may still fit.
        if (entry.problem.empty() && read + stamp.size > 2 * MostHistoryBytes + MostJournalBytes)
            entry.problem = "it lies beyond the bytes kbm keeps in its history";
        if (entry.problem.empty()) {
            read += static_cast<long>(stamp.size);
            const int fd = platform::OpenFileIn(HistoryFolder, name, platform::OpenMode::Read);
            std::string bytes;
            if (fd < 0) {
                entry.problem = std::string("it cannot be read: ") + std::strerror(-fd);
            } else {
                bytes.resize(static_cast<std::size_t>(stamp.size));
                const long got = ReadFromStart(fd, bytes);
                platform::CloseFile(fd);
                // A failed or short read leaves fewer bytes, and the decoding below then judges
                // what is there.
                bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
                std::string why;
                const JournalRead decoded = DecodeJournal(bytes, entry.journal, why);
                if (decoded != JournalRead::Whole)
                    entry.problem = decoded == JournalRead::Unsound ? why : "it is damaged";
                else if (!entry.journal.record.kept || entry.journal.record.number != entry.number)
                    entry.problem = "its record does not match its name";
            }
        }
        // Entries with a problem are handed on too, so that a caller can name them; `problem` must
        // be empty before `journal` is used.
        entries.push_back(std::move(entry));
    }
    std::reverse(entries.begin(), entries.end());
    return 0;
}

void PruneHistory() {
    std::vector<std::string> names;
    if (platform::ReadFolderIn(HistoryFolder, names) != 0) return;
    struct Kept {
        uint32_t number;
        std::string name;
        long bytes;
    };
    std::vector<Kept> kept;
    long total = 0;
    for (const std::string& name : names) {
        uint32_t number;
        if (!EntryNumber(name, number)) continue;
        const long bytes = static_cast<long>(platform::StampIn(HistoryFolder, name).size);
        kept.push_back({number, name, bytes});
        total += bytes;
    }
    std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.number < b.number; });
    std::size_t first = 0, count = kept.size();
    // Two limits with different floors: the count alone decides above 50 entries, while the bytes
    // never take the last entry. With entries of 5 and 4 MiB the older goes and 4 MiB stay; one
    // entry of 20 MiB alone is left in place.
    while (count > MostHistoryEntries || (count > 1 && total > MostHistoryBytes)) {
        // Stopping at the first failure keeps what remains an unbroken run of the newest entries;
        // going on would leave a gap in the middle of the history.
        if (platform::RemoveEntryIn(HistoryFolder, kept[first].name) != 0) break;
        total -= kept[first].bytes;
        ++first;
        --count;
    }
    if (first > 0) platform::FlushFolderIn(HistoryFolder);
}

// A redo puts undo and redo where they stood before the undo it takes back; an undo of every entry
// after one, where they stood right after that one.
HistoryState StateOf(const std::vector<HistoryEntry>& entries) {
    HistoryState state;
    std::vector<std::pair<uint32_t, HistoryState>> before;  // as each entry found them
    // Finds the state before the first usable entry numbered `number` or higher, so a target that
    // has been pruned or is damaged falls to the next one kept. It returns a copy, which may be
    // assigned to `state` itself.
    auto stateBefore = [&](uint32_t number) {
        for (const auto& [n, s] : before)
            if (n >= number) return s;
        return state;
    };
    for (const HistoryEntry& entry : entries) {
        // The record of an unusable entry cannot be relied on, so the entry leaves the state as it
        // was.
        if (!entry.problem.empty()) continue;
        before.emplace_back(entry.number, state);
        const HistoryRecord& record = entry.journal.record;
        switch (record.kind) {
            case HistoryRecord::Kind::Change:
                state.done.push_back(entry.number);
                // A new change ends the chance to redo: the undos before it can no longer be taken
                // back.
                state.undone.clear();
                break;
            case HistoryRecord::Kind::Undo:
                // A target leaves `done` only if it is the newest there. Changes 1 and 2, then
                // undo 3 of 2, give done {1} and undone {3}.
                for (const uint32_t target : record.targets)
                    if (!state.done.empty() && state.done.back() == target) state.done.pop_back();
                state.undone.push_back(entry.number);
                break;
            case HistoryRecord::Kind::UndoTo:
                // The lowest target is the oldest entry taken back. After changes 1, 2 and 3,
                // entry 4 with targets 3 and 2 returns to the state before 2, done {1}, and then
                // adds itself to `undone`.
                if (!record.targets.empty())
                    state = stateBefore(*std::min_element(record.targets.begin(), record.targets.end()));
                state.undone.push_back(entry.number);
                break;
            case HistoryRecord::Kind::Redo:
                // Only the newest undo can be redone. If entry 5 redoes the undo 4 of the example
                // above, done is {1, 2, 3} again and undone is empty.
                if (!record.targets.empty() && !state.undone.empty() && state.undone.back() == record.targets.front())
                    state = stateBefore(record.targets.front());
                break;
        }
    }
    return state;
}

}  // namespace levels
