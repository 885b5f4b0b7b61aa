// A change of several files of a level set, made whole or not at all: a journal of before-images
// goes to the disk first, then the changes, each file flushed, then the journal is removed. Every
// start of kbm puts a set back from a journal it finds (RecoverSet).
#pragma once
#include <string>
#include <vector>

#include "levels/journal.h"

namespace levels {

// A RecordWrite (journal.h) may reach past the end of a file; the file's old size comes back with
// the set.

// A rename that never replaces an existing entry.
struct EntryRename {
    std::string from, to;
};

// A file's size once the writes are made, when it is to be cut shorter than it was.
struct FileLength {
    std::string file;
    long size = 0;
};

// A whole new content for a file: written under a temporary name, then put in the file's place in
// one step, so the file is at every moment whole, old or new. A file not there yet is created.
struct FileReplace {
    std::string file;
    std::string bytes;
};

struct SetChange {
    std::string what;                   // for the user: "swap of levels 3 and 9"
    std::vector<EntryRename> renames;   // made in this order, after the writes, each file flushed
    std::vector<RecordWrite> writes;    // any number to a file: one flush per file
    std::vector<FileLength> lengths;    // after the writes
    std::vector<std::string> creates;   // files not there yet, made empty before the writes; removed again when put back
    std::vector<std::string> removes;   // after the writes, kept whole in the journal first
    // A change of replaces only; where the file system has no hard links, or a file is a symbolic
    // link, it is made as writes instead.
    std::vector<FileReplace> replaces;
    // What the history keeps of it: its kind and targets are the caller's; number, time, user and
    // the files' after-images are filled in as it is made (history.h).
    HistoryRecord history;
};

// How a change ended. error 0: made whole. Otherwise the system's error number (100/101 for short
// reads and writes) at `operation` of `file`; restored tells whether the set was put back as it was
// (false: the journal stays and the next start of kbm restores the set).
struct ChangeResult {
    int error = 0;
    std::string operation, file;
    bool restored = true;
};

// Holds the set's lock and the ending signals while it runs. A change that stands and changed a byte
// leaves its journal in the history; where the folder cannot hold a history, nothing is changed
// (operation "history"; HistoryFolderProblem says why). Nothing is changed when the journal
// cannot be written (EEXIST: a journal is there already; recover first), when a file of the change
// is held by a Create or Modify of another kbm (EWOULDBLOCK), or when a layout file is larger than a
// change accepts (EFBIG).
ChangeResult ApplyChange(const SetChange& change);

// What a start found and did: nothing (no journal), a torn journal discarded, a set restored, the
// temporaries of a change that had been made removed; or a journal left alone: one kbm will not obey
// (Refused: not kbm's, from a newer kbm, left by a user it does not trust, naming what no change of
// kbm's names) or one it could not carry out (Failed: it tries again at the next start).
struct Recovery {
    enum class Kind { None, Discarded, Restored, Finished, Refused, Failed } kind = Kind::None;
    std::string what;     // the interrupted change, as its `what`
    std::string message;  // one line for the user, its names escaped
};
// Waits for another kbm's change in the folder to end first.
Recovery RecoverSet();

// A journal as a reader sees it, without obeying it: whether it would be obeyed and why not, and
// each step its recovery would make ("write 105 bytes at byte 0 of KBSTART.DAT"), escaped.
struct JournalReport {
    bool found = false;
    bool obeyed = false;     // the next start puts the set back from it
    bool torn = false;       // cut short: the next start removes it
    std::string problem;     // why it is left alone: the reason, the owner, the mode, the way out
    std::vector<std::string> steps;
    std::vector<std::string> temporaries;  // MOVES.TMP and the temporary names it names, as they are
};
JournalReport InspectJournal();

// One kbm changes a set at a time: an advisory lock on the set's folder, held exclusively from the
// first read of a changing command to its last close. wait: block until the other kbm lets go; else
// -EWOULDBLOCK when another kbm is changing the set (a reader is waited for: it reads for a moment).
// These, like every call of the level files, return 0 or the negated system error number.
int LockSet(bool wait);
// Held shared by a reader while it reads, so that it sees the set whole: before a change or after
// it. -EWOULDBLOCK when not waiting and a change is being made.
int LockSetToRead(bool wait, const std::string& folder = ".");
// The lock held made shared (a Create or Modify while a person types: readers read on, changes of
// other kbm are refused) or exclusive again (while it writes a row).
void ShareSetLock(bool shared);
void UnlockSet();
// A file held open by a Create or Modify while a person types keeps its own lock too: a change of
// another kbm that would write it is refused (EWOULDBLOCK) even in the moments the set's lock changes
// hands. 0 or -EWOULDBLOCK.
int HoldFileForEditing(int fd);

// Ends the program with the run-time error report of a change that failed, saying whether the set
// is as it was or will be put back at the next start.
[[noreturn]] void ChangeError(const ChangeResult& result);

// Lets go of a lock a command that "ended" in a test still held.
void ResetSetChangeState();

}  // namespace levels
