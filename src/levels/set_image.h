// The set as read: every file of a level set read once (the folder listed once) into plain records,
// for the batch commands to check, show or plan on. Reading never changes a file and never ends the
// program.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "levels/layout_file.h"
#include "levels/row_codec.h"
#include "levels/set_files.h"

namespace levels {

// The names a set is read under; the defaults are the ones the prompts offer.
struct SetNames {
    std::string start = "KBSTART.DAT";
    std::string finish = "KBEND.DAT";
    std::string scores = "KBSCR.DAT";
};

// One file as it was found and read.
struct FileImage {
    std::string asked;   // the name looked for
    std::string name;    // the folder's entry for it (matched regardless of case, exact first); empty if none
    int error = 0;       // 0, or the system's error number when it was found but could not be read
    long size = 0;       // its size on the disk
    std::string bytes;   // its content, as far as kbm reads it (the whole of a layout file)

    bool Found() const { return !name.empty(); }
    bool Read() const { return Found() && error == 0; }
    // The name to report it under: the entry's own, or the one looked for.
    const std::string& Shown() const { return name.empty() ? asked : name; }
};

// A layout file: its whole 15-byte records, level n being rows 7n - 7 to 7n - 1.
struct LayoutImage {
    FileImage file;
    std::vector<LayoutRow> rows;

    long Levels() const { return static_cast<long>(rows.size()) / RowsPerLevel; }
    // Row r (1-7) of level n (1-Levels()).
    const LayoutRow& Row(long level, int row) const { return rows[(level - 1) * RowsPerLevel + row - 1]; }
    long StrayRecords() const { return static_cast<long>(rows.size()) % RowsPerLevel; }
};

// The scoreboard: its whole 25-byte records, both blocks in one run.
struct ScoreboardImage {
    FileImage file;
    std::vector<ScoreboardRecord> records;

    // How many levels (1-99, from level 1) have all ten entries in block b (1 or 2).
    int LevelsInBlock(int block) const;
    // Entry e (1-10) of level L in block b, or nullptr when the file ends before it.
    const ScoreboardRecord* Entry(int level, int block, int entry) const;
};

// The best scores: only the first 198-byte record means anything.
struct BestScoresImage {
    FileImage file;
    bool whole = false;  // the first record is all there
    BestScoresRecord record{};
};

// A file in the folder named like a level's move file, "KBMOVE" + one or two digits + ".DAT".
struct MoveFileEntry {
    int level = 0;          // the digits' value (0 for KBMOVE0.DAT, which no level has)
    std::string levelText;  // the digits as spelled: "7" or "07"
    FileImage file;
};

struct LevelSet {
    SetNames names;
    // Every entry, as listed; read by name without a listing, only the entries found by name.
    std::vector<std::string> folder;
    LayoutImage start, finish;
    ScoreboardImage scores;
    BestScoresImage best;
    std::vector<MoveFileEntry> moveFiles;  // by level, then by name
    // Left by a change that did not finish.
    FileImage journal;    // JournalName
    FileImage movesTemp;  // "MOVES.TMP"
    std::vector<std::string> temporaries;  // entries named like kbm's temporaries of a change of whole files

    long Levels() const;  // the larger of the two layout files' level counts
    // The move files found for a level, every spelling.
    std::vector<const MoveFileEntry*> MoveFilesOf(int level) const;
};

// Reads the set in the current folder. Files that are not there are left unfound; a found file that
// cannot be read keeps its error (EFBIG: a layout file larger than kbm handles). Move files are only
// opened, to know they can be read, with readMoveFiles; their contents are the game's.
void ReadLevelSet(LevelSet& set, const SetNames& names, bool readMoveFiles = true);
// The same, each file opened by its name as given, the folder listed (once) only for a name not found
// so, as the prompts find names: a folder of many files is not read for a set whose files are named
// as given. Move files only of `moveFileLevels`, under both spellings, and not opened; a level with
// neither spelling lists the folder, and then set.folder and the move files are the whole folder's,
// as ReadLevelSet has them. The journal and MOVES.TMP are looked for as kbm writes them (a listing
// made anyway finds them in any case); kbm's import temporaries are left to kbm check.
void ReadLevelSetByName(LevelSet& set, const SetNames& names, const std::vector<int>& moveFileLevels = {});

// The level a folder entry is the move file of, "KBMOVE" + one or two digits + ".DAT" in any case:
// 0 to 99 (0 for KBMOVE0.DAT, which no level has), -1 for an entry that is none; `digits` 1 or 2.
int MoveFileLevel(const std::string& entry, int& digits);

// The folder's entry for `name` among `folder`: an exact match, else the first regardless of case.
std::string EntryFor(const std::vector<std::string>& folder, std::string_view name);

}  // namespace levels
