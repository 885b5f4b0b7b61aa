// The set as read: each file found by its name in one listing of the folder, read as far as kbm
// ever reads it, with every error kept rather than ending the program.
#include "levels/set_image.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "levels/row_entry.h"
#include "levels/set_change.h"
#include "platform/files.h"

namespace levels {

namespace {

// The folder's entries for names: listed at once, or with `byName` each name looked for as it is
// and the folder listed only at the first name not found so.
class FolderNames {
public:
    explicit FolderNames(bool byName) : listed_(!byName) {
        if (listed_) entries_ = ListFolder();
    }
    // The entry for `name`; with `listIfMissing` unset, a name not there as it is is looked for in
    // any case only in a listing made for another name.
    std::string EntryOf(std::string_view name, bool listIfMissing = true) {
        // Only an entry of the folder itself: no path, not the folder or its parent.
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) return "";
        if (!listed_ && platform::KindOf(std::string(name)) != platform::EntryKind::None) return std::string(name);
        if (!listed_ && !listIfMissing) return "";
        List();
        return EntryFor(entries_, name);
    }
    // Whether `name` is there as it is, not listing the folder.
    bool ThereAsIs(const std::string& name) const {
        return listed_ ? std::find(entries_.begin(), entries_.end(), name) != entries_.end()
                       : platform::KindOf(name) != platform::EntryKind::None;
    }
    void List() {
        if (listed_) return;
        entries_ = ListFolder();
        listed_ = true;
    }
    bool Listed() const { return listed_; }
    const std::vector<std::string>& Entries() const { return entries_; }

private:
    bool listed_;
    std::vector<std::string> entries_;
};

// Reads a file, opened only to read (a set on a read-only disk can be checked), up to `most` bytes:
// a layout file whole, of the scoreboard and the best scores no more than kbm ever reads of them.
// A layout file larger than a change accepts is not read at all (EFBIG). An empty file is not read.
void ReadFile(FileImage& image, FolderNames& folder, std::string_view name, long most, bool wholeOrNothing) {
    image.asked = std::string(name);
    image.name = folder.EntryOf(name);
    if (image.name.empty()) return;
    RecordFile file;
    image.error = -OpenRecordFileToRead(file, image.name, 1);
    if (image.error != 0) return;
    image.size = RecordCount(file);
    if (wholeOrNothing && image.size > most) image.error = EFBIG;
    const long wanted = std::min(image.size, most);
    if (image.error == 0 && wanted > 0) {
        image.bytes.resize(static_cast<std::size_t>(wanted));
        file.recordSize = static_cast<int>(wanted);
        SeekRecord(file, 0);
        ReadRecord(file, image.bytes.data());
    }
    CloseRecordFile(file);
}

// Whether a file can be opened to read; nothing of it is read.
void OpenOnly(FileImage& image, const std::string& entry) {
    image.asked = image.name = entry;
    RecordFile file;
    image.error = -OpenRecordFileToRead(file, entry, 1);
    if (image.error != 0) return;
    image.size = RecordCount(file);
    CloseRecordFile(file);
}

template <typename Record>
std::vector<Record> RecordsOf(const std::string& bytes) {
    std::vector<Record> records(bytes.size() / sizeof(Record));
    if (!records.empty()) std::memcpy(records.data(), bytes.data(), records.size() * sizeof(Record));
    return records;
}

}  // namespace

int MoveFileLevel(const std::string& entry, int& digits) {
    constexpr std::size_t Prefix = 6, Suffix = 4;
    digits = static_cast<int>(entry.size() - Prefix - Suffix);
    if (entry.size() < Prefix + 1 + Suffix || digits > 2) return -1;
    if (strncasecmp(entry.c_str(), "KBMOVE", Prefix) != 0 || strcasecmp(entry.c_str() + Prefix + digits, ".DAT") != 0)
        return -1;
    int level = 0;
    for (int i = 0; i < digits; ++i) {
        const char c = entry[Prefix + static_cast<std::size_t>(i)];
        if (c < '0' || c > '9') return -1;
        level = level * 10 + (c - '0');
    }
    return level;
}

std::string EntryFor(const std::vector<std::string>& folder, std::string_view name) {
    if (name.empty()) return "";
    const std::string wanted(name);
    std::string found;
    for (const std::string& entry : folder) {
        if (entry == wanted) return entry;
        if (found.empty() && strcasecmp(entry.c_str(), wanted.c_str()) == 0) found = entry;
    }
    return found;
}

int ScoreboardImage::LevelsInBlock(int block) const {
    const long records = static_cast<long>(this->records.size());
    int levels = 0;
    while (levels < ScoreboardLevels &&
           ScoreboardLevelRecord(levels + 1, block) + ScoreboardEntries <= records)
        ++levels;
    return levels;
}

const ScoreboardRecord* ScoreboardImage::Entry(int level, int block, int entry) const {
    const long at = ScoreboardLevelRecord(level, block) + entry - 1;
    return at < static_cast<long>(records.size()) ? &records[static_cast<std::size_t>(at)] : nullptr;
}

long LevelSet::Levels() const { return std::max(start.Levels(), finish.Levels()); }

std::vector<const MoveFileEntry*> LevelSet::MoveFilesOf(int level) const {
    std::vector<const MoveFileEntry*> found;
    for (const MoveFileEntry& m : moveFiles)
        if (m.level == level) found.push_back(&m);
    return found;
}

namespace {

// The layout files, the scoreboard and the best scores.
void ReadSetFiles(LevelSet& set, const SetNames& names, FolderNames& folder) {
    set = LevelSet();
    set.names = names;
    ReadFile(set.start.file, folder, names.start, MostLayoutBytes, true);
    set.start.rows = RecordsOf<LayoutRow>(set.start.file.bytes);
    ReadFile(set.finish.file, folder, names.finish, MostLayoutBytes, true);
    set.finish.rows = RecordsOf<LayoutRow>(set.finish.file.bytes);
    ReadFile(set.scores.file, folder, names.scores, ScoreboardRecords * ScoreboardRecordSize, false);
    set.scores.records = RecordsOf<ScoreboardRecord>(set.scores.file.bytes);
    ReadFile(set.best.file, folder, BestScoresName, BestScoresRecordSize, false);
    set.best.whole = set.best.file.bytes.size() >= sizeof set.best.record;
    if (set.best.whole) std::memcpy(&set.best.record, set.best.file.bytes.data(), sizeof set.best.record);
}

// Every move file of a listed folder, by level, then by name.
void ListedMoveFiles(LevelSet& set, bool readMoveFiles) {
    for (const std::string& entry : set.folder) {
        int digits = 0;
        const int level = MoveFileLevel(entry, digits);
        if (level < 0) continue;
        MoveFileEntry m;
        m.level = level;
        m.levelText = entry.substr(6, static_cast<std::size_t>(digits));
        if (readMoveFiles)
            OpenOnly(m.file, entry);
        else
            m.file.asked = m.file.name = entry;
        set.moveFiles.push_back(std::move(m));
    }
    std::sort(set.moveFiles.begin(), set.moveFiles.end(), [](const MoveFileEntry& a, const MoveFileEntry& b) {
        return a.level != b.level ? a.level < b.level : a.file.name < b.file.name;
    });
}

}  // namespace

void ReadLevelSetByName(LevelSet& set, const SetNames& names, const std::vector<int>& moveFileLevels) {
    FolderNames folder(true);
    ReadSetFiles(set, names, folder);
    // A level's move file as the game names it, one digit or two ("KBMOVE7.DAT", "KBMOVE07.DAT").
    std::vector<MoveFileEntry> found;
    for (const int level : moveFileLevels) {
        bool any = false;
        for (int digits = level < 10 ? 1 : 2; digits <= 2 && level >= 1 && level <= 99; ++digits) {
            char text[3];
            std::snprintf(text, sizeof text, digits == 1 ? "%d" : "%02d", level);
            const std::string name = MoveFileName(text);
            if (!folder.ThereAsIs(name)) continue;
            any = true;
            MoveFileEntry m;
            m.level = level;
            m.levelText = text;
            m.file.asked = m.file.name = name;
            found.push_back(std::move(m));
        }
        // Another case of the name, or none: only the folder tells.
        if (!any) folder.List();
    }
    if (folder.Listed()) {
        set.folder = folder.Entries();
        ListedMoveFiles(set, false);
    } else {
        std::sort(found.begin(), found.end(), [](const MoveFileEntry& a, const MoveFileEntry& b) {
            return a.level != b.level ? a.level < b.level : a.file.name < b.file.name;
        });
        for (const MoveFileEntry& m : found)
            if (std::find(set.folder.begin(), set.folder.end(), m.file.name) == set.folder.end())
                set.folder.push_back(m.file.name);
        set.moveFiles = std::move(found);
    }
    set.journal.asked = JournalName;
    set.journal.name = folder.EntryOf(JournalName, false);
    set.movesTemp.asked = MovesTempName;
    set.movesTemp.name = folder.EntryOf(MovesTempName, false);
    if (!folder.Listed())
        for (const FileImage* file : {&set.journal, &set.movesTemp})
            if (file->Found()) set.folder.push_back(file->name);
}

void ReadLevelSet(LevelSet& set, const SetNames& names, bool readMoveFiles) {
    FolderNames folder(false);
    ReadSetFiles(set, names, folder);
    set.folder = folder.Entries();
    ListedMoveFiles(set, readMoveFiles);

    set.journal.asked = JournalName;
    set.journal.name = EntryFor(set.folder, JournalName);
    set.movesTemp.asked = MovesTempName;
    set.movesTemp.name = EntryFor(set.folder, MovesTempName);
    for (std::size_t i = 0; i < MostReplaces; ++i)
        for (const std::string& name : {TempName(i), BackupName(i)}) {
            const std::string entry = EntryFor(set.folder, name);
            if (!entry.empty()) set.temporaries.push_back(entry);
        }
}

}  // namespace levels
