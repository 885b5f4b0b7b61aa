// What the two ways of making a change (writes in place, whole files replaced) and the recovery share:
// the failure record of a run of steps, the journal's file, and the steps that put a file back. Only
// the files of the set's storage include this; every name they pass is a plain entry of the folder.
#pragma once
#include <map>
#include <string>

#include "levels/journal.h"
#include "levels/set_change.h"

namespace levels {

// The first failure of a sequence of steps; later steps are skipped.
struct Failure {
    int error = 0;
    std::string operation, file;
    bool Check(long result, const char* what, const std::string& name, long wanted = -1);
    ChangeResult Result(bool restored) const { return {error, operation, file, restored}; }
};

// Held across a change and a recovery: the set's lock, and the signals that would end the program.
struct ChangeHold {
    ChangeHold();
    ~ChangeHold();
    ChangeHold(const ChangeHold&) = delete;
    ChangeHold& operator=(const ChangeHold&) = delete;
    bool locked;
};

// The journal written whole with mode 0600, flushed, and its folder flushed; on a failure it is
// removed again (nothing has changed yet).
bool WriteJournal(const Journal& journal, Failure& failure);
// The byte that tells a change of whole files stands, written alone and flushed.
bool MarkJournalStanding(Failure& failure);
bool RemoveJournal(Failure& failure);
// The last step of a change that stands: the journal goes, into the history as its entry where it
// carries a record (one rename: the change and its entry stand together), else away.
bool CommitJournal(const Journal& journal, Failure& failure);

// A file as a change of these writes (in order; `cut`: the size it is cut to after them, or -1)
// leaves it, and whether a byte of it differs from what it was. fd: the file open, or -1 for one
// the change creates. A hash is taken as the bytes stream past, never all of a file at once.
struct AfterImage {
    FileAfter after;
    bool changed = false;
};
AfterImage AfterOf(const std::string& name, int fd, long size, const std::vector<const RecordWrite*>& writes, long cut);

bool EntryThere(const std::string& name);
// Removes an entry of the folder that is there; true when it is not there (any more).
bool RemoveIfThere(const std::string& name, Failure& failure);

// Opens a file a journal names to write it: never through a symbolic link, except one the journal
// recorded, and then only while it leads to the file it led to.
int OpenJournalFile(const JournalFile& file, Failure& failure);

// Puts a file's before-images back, the earliest last, and its old size; flushed. A file the change
// created is removed. fd: the file open for writing, or -1 (it is then opened, and closed again).
bool RestoreFile(const JournalFile& file, int fd, Failure& failure);

// Undoes the renames that were made, last first: `made` of them when known, otherwise each one
// whose new name holds the very file it moved (its old name is free then, as a rename never replaces).
bool UndoRenames(const Journal& journal, long made, Failure& failure);

// Takes back an interrupted change of whole files: each old file comes back from its backup in one
// step, a file the change created is removed, and the temporaries with them. Made again after a
// crash, it ends the same way.
bool SettleReplaces(const std::vector<JournalReplace>& replaces, Failure& failure);
// A change of whole files that stands: its temporaries and backups go.
bool RemoveTemporaries(const std::vector<JournalReplace>& replaces, Failure& failure);

// The two ways; ApplyChange chooses. ReplaceNotPossible: the file system, a link or an owner that
// cannot be kept rules out replacing whole files; nothing was changed, and the change is to be made
// as writes in place.
// record: the change's history record as ApplyChange readied it (number, time, user), which the way
// completes with the files it leaves.
ChangeResult ApplyWrites(const SetChange& change, const HistoryRecord& record);
constexpr int ReplaceNotPossible = -1;
ChangeResult ApplyReplaces(const SetChange& change, const HistoryRecord& record);

}  // namespace levels
