// A change of several files of a level set, made whole or not at all: a journal of before-images
// goes to the disk first, then the changes, each file flushed, then the journal is removed. Every
// start of kbm puts a set back from a journal it finds (RecoverSet).
#pragma once
#include <string>
#include <vector>

namespace levels {

// In the set's folder while a change is under way; the game never uses this name.
inline constexpr char JournalName[] = "KBMJOURN.JNL";

// New bytes at a byte offset of a file, named as its entry is found in the folder before the change.
// A write may reach past the end of a file; the file's old size comes back with the set.
struct RecordWrite {
    std::string file;
    long offset = 0;
    std::string bytes;
};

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
    // A change of replaces only; where the file system has no hard links, or a file is a symbolic
    // link, it is made as writes instead.
    std::vector<FileReplace> replaces;
};

// How a change ended. error 0: made whole. Otherwise the system's error number (100/101 for short
// reads and writes) at `operation` of `file`; restored tells whether the set was put back as it was
// (false: the journal stays and the next start of kbm restores the set).
struct ChangeResult {
    int error = 0;
    std::string operation, file;
    bool restored = true;
};

// Holds the set's lock and the ending signals while it runs. Nothing is changed when the journal
// cannot be written (EEXIST: a journal is there already; recover first).
ChangeResult ApplyChange(const SetChange& change);

// What a start found and did: nothing (no journal), a torn journal discarded, or a set restored.
struct Recovery {
    enum class Kind { None, Discarded, Restored, Failed } kind = Kind::None;
    std::string what;     // the interrupted change, as its `what`
    std::string message;  // one line for the user
};
// Waits for another kbm's change in the folder to end first. A journal that is not kbm's, or from a
// newer kbm, is left alone (Failed).
Recovery RecoverSet();

// One kbm per set: an advisory lock on the set's folder, held from the first open of a changing
// command to its last close. wait: block until the other kbm lets go; else return EWOULDBLOCK.
int LockSet(bool wait);
void UnlockSet();

// Ends the program with the run-time error report of a change that failed, saying whether the set
// is as it was or will be put back at the next start.
[[noreturn]] void ChangeError(const ChangeResult& result);

// Lets go of a lock a command that "ended" in a test still held.
void ResetSetChangeState();

}  // namespace levels
