// Taking entries of the history back: the change that puts the set's files as they were before
// them, newest first, checked against how each entry left its files.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "levels/history.h"
#include "levels/set_change.h"

namespace levels {

// A file as the plan has it: there or not, and its bytes.
struct PlannedFile {
    bool there = false;
    std::string bytes;
};

struct TakeBack {
    std::string problem;                   // why not ("" when it can be made)
    std::vector<std::string> overwritten;  // with force: what it does over what changed since, a line each
    SetChange change;                      // the files as they were before the entries
    // Every file the plan read, as it stands now and as the change leaves it.
    std::map<std::string, PlannedFile> now, then;
};

// entries: newest first. force: a file changed since its entry left it is put back all the same
// (said in `overwritten`); a rename is never made over a file that stands in its way.
// renames: false for a picture of the files alone (kbm diff DIR@N), where move files do not count.
TakeBack PlanTakeBack(const std::vector<const HistoryEntry*>& entries, bool force, bool renames = true);

// The entries that an undo takes back (to: 0 for the newest change in effect, else every change in
// effect after entry `to`), newest first; empty, with the reason, when there is none.
std::vector<const HistoryEntry*> UndoTargets(const std::vector<HistoryEntry>& entries, uint32_t to, std::string& why);
// The undo that a redo takes back, newest; empty, with the reason, when there is none.
std::vector<const HistoryEntry*> RedoTargets(const std::vector<HistoryEntry>& entries, std::string& why);

// A file's bytes as they stand; false when it is larger than kbm takes back.
bool ReadPlannedFile(const std::string& name, PlannedFile& file);

}  // namespace levels
