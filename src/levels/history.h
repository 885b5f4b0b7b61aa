// The history of a set's changes, a folder of the set beside the journal: every change that stands
// leaves its journal there as an entry, with what it was, who made it and when, the before-images of
// what it changed and a hash of each file as it left it. Entries are read with the journal's checks
// and its trust rule: undo writes their before-images into the set.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "levels/journal.h"

namespace levels {

// An 8.3 name the game never uses; entries are named by their number, "00000012.KBH".
inline constexpr char HistoryFolder[] = "KBMHIST";
// What is kept: the newest 50 entries, and no more bytes than this (an entry that alone is larger
// is kept alone); the oldest go first.
constexpr std::size_t MostHistoryEntries = 50;
constexpr long MostHistoryBytes = 8L << 20;

// On but in the bench that measures what the history costs.
extern bool KeepHistory;

std::string EntryName(uint32_t number);
// The number an entry's name gives; false for a name kbm does not give an entry.
bool EntryNumber(const std::string& name, uint32_t& number);

// Why the folder cannot hold a history: error 0 when it can (or when there is none yet and one can
// be made), else the system's error number and the reason, escaped, for the user.
struct HistoryProblem {
    int error = 0;
    std::string reason;
};
HistoryProblem HistoryFolderProblem();
// The run-time error report of a change refused for its history, before anything is written.
[[noreturn]] void HistoryRefused(const HistoryProblem& problem);

// Readies a change's record: the folder made where there is none, the next number, the time and the
// user. The folder's problem when it cannot hold the entry.
HistoryProblem ReadyHistory(HistoryRecord& record);
// Why the last ReadyHistory refused, for the report of the change it stopped.
HistoryProblem LastHistoryProblem();

struct HistoryEntry {
    uint32_t number = 0;
    std::string name;
    long bytes = 0;
    Journal journal;       // when sound
    std::string problem;   // why it cannot be used: damaged, not kbm's, another user's
};
// The newest entries (no more than kbm keeps, and a bounded number of bytes), oldest first. 0, or
// the negated error of reading the folder (-ENOENT: no history).
int ReadHistory(std::vector<HistoryEntry>& entries);

// Drops the oldest entries beyond what is kept; a crash on the way leaves some for the next change.
void PruneHistory();

// Which entries undo and redo reach now: `done` the changes in effect that undo takes back, newest
// last; `undone` the undos that redo takes back, newest last.
struct HistoryState {
    std::vector<uint32_t> done, undone;
};
HistoryState StateOf(const std::vector<HistoryEntry>& entries);

}  // namespace levels
