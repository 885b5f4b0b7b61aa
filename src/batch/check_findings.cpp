// What kbm check finds in a set that was read: each file's records, the levels, the leftovers of a
// change. Pure: the set as read in, the findings out.
#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <string>

#include "batch/inspect.h"
#include "levels/set_change.h"
#include "levels/shown_text.h"

namespace batch {

namespace {

// Judges a set already in memory and returns a sorted list of errors and warnings. CheckSet passes
// one Findings collector through a series of independent checks, which read the set and add to the
// collector but share nothing else. Level or row 0 in a finding means that it concerns no single
// level or row. Rows that do not decode are reported by the layout check, and the later comparison
// of levels skips the levels that hold them.
class Findings {
public:
    void Error(const std::string& file, int level, int row, const std::string& text) {
        list_.push_back({file, level, row, true, text});
    }
    void Warning(const std::string& file, int level, int row, const std::string& text) {
        list_.push_back({file, level, row, false, text});
    }
    // Orders by file, then level, then row, so findings on a whole file (level 0) come before
    // those on its levels. The sort is stable: findings on the same place keep the order in which
    // the checks added them, which keeps a journal's steps in sequence below its main finding.
    std::vector<Finding> Sorted() {
        std::stable_sort(list_.begin(), list_.end(), [](const Finding& a, const Finding& b) {
            if (a.file != b.file) return a.file < b.file;
            if (a.level != b.level) return a.level < b.level;
            return a.row < b.row;
        });
        return list_;
    }

private:
    std::vector<Finding> list_;
};

std::string Plural(long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The length comes from the caller, so the bytes need no terminating zero.
std::string Quoted(const char* bytes, int length) {
    return "\"" + Printable(std::string_view(bytes, static_cast<std::size_t>(length))) + "\"";
}

// A file whose size is not whole records of its kind.
void PartRecord(const FileImage& file, long recordSize, Findings& out) {
    // The remainder is what follows the last whole record: 25 bytes in records of 10 leave 5. An
    // empty file has no remainder and gives no finding.
    const long size = file.size;
    if (size % recordSize == 0) return;
    out.Warning(file.Shown(), 0, 0,
                "the size, " + Plural(size, "byte", "bytes") + ", is not whole " + std::to_string(recordSize) +
                    "-byte records: " + Plural(size % recordSize, "byte", "bytes") + " after the last record");
}

void CheckLayout(const LayoutImage& layout, Findings& out) {
    const std::string& name = layout.file.Shown();
    for (long level = 1; level <= layout.Levels(); ++level)
        for (int row = 1; row <= levels::RowsPerLevel; ++row) {
            const DecodedRow d = DecodeRow(layout.Row(level, row));
            if (!d.Ok()) out.Error(name, static_cast<int>(level), row, "row does not decode: " + DescribeFault(d));
        }
    // Filed under the level the stray records would begin: with 12 full levels, they are told at
    // level 13.
    if (layout.StrayRecords() > 0)
        out.Warning(name, static_cast<int>(layout.Levels() + 1), 0,
                    Plural(layout.StrayRecords(), "stray record", "stray records") +
                        " after the last full level; the game does not see them, and a new level goes after them");
    PartRecord(layout.file, levels::LayoutRowSize, out);
}

void CheckLevelCounts(const LevelSet& set, Findings& out) {
    const long a = set.start.Levels(), b = set.finish.Levels();
    // With equal counts there is no shorter file, and the range worked out below would be empty.
    if (a == b) return;
    const LayoutImage& shorter = a < b ? set.start : set.finish;
    const LayoutImage& longer = a < b ? set.finish : set.start;
    // The range covers the levels only the longer file has. If the start holds 10 levels and the
    // finish 12, it is 11 to 12, and the error goes to the start file at level 11, saying that
    // these have no starting layout.
    const long from = shorter.Levels() + 1, to = longer.Levels();
    const std::string missing =
        from == to ? "level " + std::to_string(from) : "levels " + std::to_string(from) + " to " + std::to_string(to);
    out.Error(shorter.file.Shown(), static_cast<int>(from), 0,
              "holds " + Plural(shorter.Levels(), "level", "levels") + ", " + longer.file.Shown() + " holds " +
                  std::to_string(longer.Levels()) + ": " + missing + (from == to ? " has" : " have") +
                  " no " + (&shorter == &set.start ? "starting" : "finishing") + " layout");
}

void CheckScoreboard(const LevelSet& set, Findings& out) {
    const ScoreboardImage& scores = set.scores;
    const std::string& name = scores.file.Shown();
    if (!scores.file.Found()) {
        out.Error(name, 0, 0, "missing: the game keeps the levels' scores there, and a swap of levels needs it");
        return;
    }
    // Capped at what a scoreboard can hold, so a set with more levels is not told that its
    // scoreboard is too short for them.
    const long needed = std::min<long>(set.Levels(), levels::ScoreboardLevels);
    for (int block = 1; block <= 2; ++block) {
        // Each block is checked for itself. The error names the first level without its entries,
        // while the record count in the text is the total through block 2 for the last needed
        // level, whichever block fell short.
        const int present = scores.LevelsInBlock(block);
        if (present < needed)
            out.Error(name, present + 1, 0,
                      "block " + std::to_string(block) + " ends before the entries of level " +
                          std::to_string(present + 1) + " (the file has " +
                          Plural(static_cast<long>(scores.records.size()), "record", "records") + "; " +
                          std::to_string(needed) + (needed == 1 ? " level needs " : " levels need ") +
                          std::to_string(levels::ScoreboardLevelRecord(static_cast<int>(needed), 2) +
                                         levels::ScoreboardEntries) +
                          ")");
    }
    // Bounds the loop below to levels whose block 1 entries are present, because the pointer from
    // Entry is dereferenced without a test.
    const int inBlock1 = std::min<int>(scores.LevelsInBlock(1), static_cast<int>(needed));
    for (int level = 1; level <= inBlock1; ++level) {
        // The expected field is two digits with a leading zero: level 7 gives "07", level 42 gives
        // "42". Two digits suffice because needed is capped above.
        const char expected[3] = {static_cast<char>('0' + level / 10), static_cast<char>('0' + level % 10), 0};
        std::string wrong;
        // Gathers the wrong entries of a level into one warning instead of one each.
        for (int e = 1; e <= levels::ScoreboardEntries; ++e) {
            const levels::ScoreboardRecord& r = *scores.Entry(level, 1, e);
            if (r.levelLength == 2 && r.level[0] == expected[0] && r.level[1] == expected[1]) continue;
            // At most two characters are quoted even if the stored length is greater; the real
            // length is added after them. For level 7, a second entry holding "7" with length 1
            // reads: 2 "7" (length 1).
            wrong += (wrong.empty() ? "" : ", ") + std::to_string(e) + " " + Quoted(r.level, std::min<int>(r.levelLength, 2));
            if (r.levelLength != 2) wrong += " (length " + std::to_string(r.levelLength) + ")";
        }
        if (!wrong.empty())
            out.Warning(name, level, 0,
                        std::string("block 1 level field is not \"") + expected + "\" in entries " + wrong);
    }
    // Counted from the file's size, so that records beyond the two blocks are seen too; a last
    // part record is dropped by the division and left to PartRecord.
    const long records = scores.file.size / levels::ScoreboardRecordSize;
    if (records > levels::ScoreboardRecords)
        out.Warning(name, 0, 0,
                    Plural(records - levels::ScoreboardRecords, "stray record", "stray records") +
                        " after block 2's last level");
    PartRecord(scores.file, levels::ScoreboardRecordSize, out);
}

void CheckBestScores(const LevelSet& set, Findings& out) {
    const FileImage& file = set.best.file;
    if (!file.Found()) {
        out.Error(file.Shown(), 0, 0, "missing: the game keeps the levels' best scores there, and a swap of levels needs it");
        return;
    }
    const long size = file.size;
    // Only a file too short for the first record is an error. A longer one has its scores and at
    // most earns a warning: 396 bytes pass, 400 leave 4 over.
    if (!set.best.whole)
        out.Error(file.Shown(), 0, 0,
                  Plural(size, "byte", "bytes") + ", shorter than its 198-byte record of 99 best scores");
    else if (size % levels::BestScoresRecordSize != 0)
        out.Warning(file.Shown(), 0, 0,
                    "the size, " + Plural(size, "byte", "bytes") + ", is not whole 198-byte records");
}

// A journal, what it would put back, and every entry named like kbm's temporaries that no journal
// names: those kbm leaves alone, they may not be its own.
void CheckLeftovers(const LevelSet& set, const levels::JournalReport& journal, Findings& out) {
    // Stays empty when there is no journal, so every temporary then counts as one that no journal
    // names.
    std::vector<std::string> named;
    if (set.journal.Found()) {
        const std::string& name = set.journal.Shown();
        // Tested in this order: a journal that will be obeyed, one not written to its end, and
        // otherwise the problem the report gives.
        if (journal.obeyed)
            out.Error(name, 0, 0,
                      "a change of the set was interrupted; at its next start kbm puts the set back as it was before "
                      "the change from this journal");
        else if (journal.torn)
            out.Error(name, 0, 0,
                      "a change of the set was interrupted before it began (its journal was not written to its end); "
                      "at its next start kbm removes the journal, and nothing had been changed yet");
        else
            out.Error(name, 0, 0, journal.problem);
        // Steps are added whichever of the three cases applied, each as its own error on the
        // journal.
        for (const std::string& step : journal.steps) out.Error(name, 0, 0, "it would " + step);
        named = journal.temporaries;
    }
    auto namedByJournal = [&](const std::string& entry) {
        return std::find(named.begin(), named.end(), entry) != named.end();
    };
    // A move file the journal names is an error, part of a change under way. The branch after it
    // takes any other, also when a journal exists but does not name the file, and only warns.
    if (set.movesTemp.Found() && namedByJournal(set.movesTemp.name))
        out.Error(set.movesTemp.Shown(), 0, 0,
                  journal.obeyed ? "a move file in the middle of the interrupted change in " + set.journal.Shown() +
                                       "; kbm gives it back its level's name when it puts the set back at its next start"
                                 : "a move file of the change in " + set.journal.Shown() + ", which kbm leaves alone");
    else if (set.movesTemp.Found())
        out.Warning(set.movesTemp.Shown(), 0, 0,
                    "a move file left by a swap that was interrupted without a journal, or not kbm's; kbm leaves it as "
                    "it is: rename it to the move file of the level that has lost its own");
    for (const std::string& entry : set.temporaries)
        if (!namedByJournal(entry))
            out.Warning(entry, 0, 0,
                        "named like a temporary file of kbm's import, but no journal names it; kbm leaves it alone "
                        "(an import stops while it is there): look at it, and move it away");
}

// No swap, move or reorder reaches a level past 99: the scoreboard and best scores hold 99.
void CheckLevelsPastLast(const LayoutImage& layout, Findings& out) {
    for (long level = levels::ScoreboardLevels + 1; level <= layout.Levels(); ++level)
        out.Warning(layout.file.Shown(), static_cast<int>(level), 0,
                    "level " + std::to_string(level) + " lies past level 99: no swap, move or reorder can reach it");
}

void CheckMoveFiles(const LevelSet& set, Findings& out) {
    const long last = set.Levels();
    for (std::size_t i = 0; i < set.moveFiles.size(); ++i) {
        const MoveFileEntry& m = set.moveFiles[i];
        // Compares with the previous entry only, so it relies on the move files of one level
        // standing next to each other in the list.
        const bool firstOfLevel = i == 0 || set.moveFiles[i - 1].level != m.level;
        // Tested before firstOfLevel, so every file with a level out of range gets its own
        // warning, not just the first of its level.
        if (m.level == 0 || m.level > last) {
            out.Warning(m.file.Shown(), m.level, 0,
                        "a move file of level " + std::to_string(m.level) +
                            (m.level == 0 ? ", which no set has" : ", past the last level (" + std::to_string(last) + ")"));
            continue;
        }
        if (!firstOfLevel) continue;
        const std::vector<const MoveFileEntry*> all = set.MoveFilesOf(m.level);
        if (all.size() < 2) continue;
        std::string others;
        // Starts at 1 because the first file of the level is the one the warning is filed under;
        // with three files the text names the second "and" the third. This needs MoveFilesOf to
        // keep the order of the list.
        for (std::size_t k = 1; k < all.size(); ++k) others += (k > 1 ? " and " : "") + all[k]->file.Shown();
        out.Warning(m.file.Shown(), m.level, 0,
                    "level " + std::to_string(m.level) + " also has the move file " + others +
                        "; a swap moves only the one spelt as the level is typed");
    }
}

// Colour and shape of every piece of a layout: index colour * 2 + (rectangle ? 1 : 0).
using Pieces = std::array<int, 32>;

// Stops at the first row that does not decode, so rows is complete only when this returns true.
bool LevelDecodes(const LayoutImage& layout, long level, std::vector<DecodedRow>& rows) {
    rows.clear();
    for (int r = 1; r <= levels::RowsPerLevel; ++r) {
        rows.push_back(DecodeRow(layout.Row(level, r)));
        if (!rows.back().Ok()) return false;
    }
    return true;
}

// Counts pieces by kind and ignores where they lie, so two boards with the same pieces in other
// places compare equal. A rectangle of colour 3 is counted at index 7, a one-cell piece of that
// colour at 6; colours must stay below 16 to fit the array.
Pieces PiecesOf(const std::vector<DecodedRow>& rows) {
    Pieces p{};
    for (const DecodedRow& d : rows)
        for (const Shape& s : d.shapes) ++p[s.colour * 2 + (s.cells == 2 ? 1 : 0)];
    return p;
}

// Undoes the index of PiecesOf: i / 2 is the colour, i % 2 tells R from S. Kinds with a count of 0
// are left out, and a count is shown only above 1, so index 7 with count 2 gives the code of
// colour 3 followed by " R x2".
std::string PieceList(const Pieces& p) {
    std::string list;
    for (int i = 0; i < 32; ++i) {
        if (p[i] == 0) continue;
        list += (list.empty() ? "" : ", ") + std::string(ColourCode(i / 2)) + (i % 2 ? " R" : " S");
        if (p[i] > 1) list += " x" + std::to_string(p[i]);
    }
    return list;
}

// The layouts as one text: equal texts, equal boards (filler aside).
std::string Key(const std::vector<DecodedRow>& rows) {
    std::string key;
    // The slash closes each row, so that pieces cannot seem to move from one row to the next
    // without changing the key.
    for (const DecodedRow& d : rows) key += EncodeShapes(d.shapes) + "/";
    return key;
}

void CheckLevels(const LevelSet& set, Findings& out) {
    // Only levels with both a start and a finish can be compared; CheckLevelCounts tells of the
    // rest.
    const long both = std::min(set.start.Levels(), set.finish.Levels());
    // Maps the joined start and finish of a level to the first level that had them.
    std::map<std::string, long> seen;
    std::vector<DecodedRow> start, finish;
    for (long level = 1; level <= both; ++level) {
        // Nothing is said here of a level that does not decode, since CheckLayout has already
        // reported its rows. It is not entered in the map either, so no later level is called the
        // same as it.
        if (!LevelDecodes(set.start, level, start) || !LevelDecodes(set.finish, level, finish)) continue;
        const std::string startKey = Key(start), finishKey = Key(finish);
        const int n = static_cast<int>(level);
        if (startKey == finishKey) {
            out.Warning(set.finish.file.Shown(), n, 0, "the finish is the same as the start");
        } else {
            const Pieces a = PiecesOf(start), b = PiecesOf(finish);
            if (a != b) {
                Pieces onlyStart{}, onlyFinish{};
                for (int i = 0; i < 32; ++i) {
                    // The surplus on each side, never below 0: 5 of a kind at the start and 3 at
                    // the finish give 2 only at the start and 0 only at the finish.
                    onlyStart[i] = std::max(0, a[i] - b[i]);
                    onlyFinish[i] = std::max(0, b[i] - a[i]);
                }
                const std::string startOnly = PieceList(onlyStart), finishOnly = PieceList(onlyFinish);
                std::string text = "the finish holds other pieces than the start:";
                if (!startOnly.empty()) text += " only the start has " + startOnly;
                if (!startOnly.empty() && !finishOnly.empty()) text += ";";
                if (!finishOnly.empty()) text += " only the finish has " + finishOnly;
                out.Warning(set.finish.file.Shown(), n, 0, text);
            }
        }
        // emplace leaves an existing entry as it is, so repeats are told against the first such
        // level: if 3, 8 and 12 are alike, both 8 and 12 are said to be the same as 3. A level
        // sharing only its start or only its finish with another does not count.
        const auto [at, fresh] = seen.emplace(startKey + "|" + finishKey, level);
        if (!fresh)
            out.Warning(set.start.file.Shown(), n, 0,
                        "level " + std::to_string(level) + " is the same as level " + std::to_string(at->second) +
                            ", start and finish");
    }
}

}  // namespace

// The order of the calls shows only among findings on the same file, level and row, where the
// stable sort keeps it.
std::vector<Finding> CheckSet(const LevelSet& set, const levels::JournalReport& journal) {
    Findings out;
    CheckLayout(set.start, out);
    CheckLayout(set.finish, out);
    CheckLevelCounts(set, out);
    CheckScoreboard(set, out);
    CheckBestScores(set, out);
    CheckLeftovers(set, journal, out);
    CheckLevelsPastLast(set.start, out);
    CheckLevelsPastLast(set.finish, out);
    CheckMoveFiles(set, out);
    CheckLevels(set, out);
    return out.Sorted();
}

}  // namespace batch
