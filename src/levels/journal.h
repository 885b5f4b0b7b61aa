// The journal's bytes, the bottom room of a set's storage: what a change needs to be put back, its
// encoding, and every check a journal read from the folder must pass before any of it is believed.
// A journal may have been left by anyone who can write into the folder: its names are plain entry
// names of the kinds a change makes, its lengths fit the file, and it is obeyed only from a user
// trusted with the set (JournalOwnerProblem).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace levels {

// In the set's folder while a change is under way; the game never uses this name.
inline constexpr char JournalName[] = "KBMJOURN.JNL";

// The largest layout file a change accepts: 1 MiB, 69,905 rows (a set of 99 levels is 10,395 bytes).
constexpr long MostLayoutBytes = 1L << 20;
// The largest journal kbm writes or reads: a change's before-images are at most both layout files
// whole (an import written in place), the scoreboard's two blocks (49,500 bytes), the best scores,
// and the move files' renames; 4 MiB holds all of that with room to spare.
constexpr long MostJournalBytes = 4L << 20;
// A file's name in a journal, as the folder's entries have them.
constexpr std::size_t MostNameBytes = 255;
// The temporary names of a change of whole files; never more files than this in one change.
constexpr std::size_t MostReplaces = 8;
std::string TempName(std::size_t i);    // KBMNEW0.TMP ...
std::string BackupName(std::size_t i);  // KBMOLD0.TMP ...

// FNV-1a, 64 bits: the journal's checksum and the move files' fingerprints. A plain hash: it finds a
// torn write, not a forgery (who may leave a journal is a question of owners).
constexpr uint64_t HashStart = 1469598103934665603ULL;
uint64_t Hash(std::string_view bytes, uint64_t hash = HashStart);

// New bytes at a byte offset of a file, named as its entry is found in the folder before the change.
struct RecordWrite {
    std::string file;
    long offset = 0;
    std::string bytes;
};

// What stays the same for a move file across renames and can be had without reading it whole: what
// the file system tells (device, inode, size, modification time) and a hash of its first 64 KiB.
// Two files are taken for one when their sizes and first bytes agree (SameFile).
struct EntryIdentity {
    uint64_t device = 0, inode = 0;
    int64_t size = -1, modified = 0;
    uint64_t head = 0;
};
constexpr std::size_t IdentityHeadBytes = 65536;
// Of the entry itself, a link not followed; size -1 when there is no such plain file.
EntryIdentity IdentityOf(const std::string& name);

// Fills `bytes` (sized by the caller) from the start of the open file, as far as the file has them:
// how many were read (a read may stop short), or the negated error when not one was.
long ReadFromStart(int fd, std::string& bytes);
bool SameFile(const EntryIdentity& a, const EntryIdentity& b);

// One written file: its size before the change (Absent: the change creates it), the bytes the change
// writes over in order, and for a file reached through a symbolic link the file it led to.
constexpr long Absent = -1;
struct JournalFile {
    std::string name;
    long size = 0;
    bool link = false;
    uint64_t device = 0, inode = 0;  // where the link led
    std::vector<RecordWrite> before;
    bool removed = false;  // the change removes the file: `before` holds all of it
};

struct JournalRename {
    std::string from, to;
    EntryIdentity file;
};

// A file replaced whole: its new content waits under `temp`, the old file is kept under `backup`.
struct JournalReplace {
    std::string target, temp, backup;
    bool existed = true;
};

// A file as a change leaves it: its size (Absent: removed) and a hash of all its bytes.
struct FileAfter {
    std::string name;
    long size = Absent;
    uint64_t hash = 0;
};

// What a journal carries for the history, which it joins once its change stands (history.h).
// Recovery does not need it.
struct HistoryRecord {
    bool kept = false;  // the change is to stand as a history entry
    uint32_t number = 0;
    int64_t time = 0;  // seconds since 1970
    std::string user;
    // UndoTo: every entry after one taken back, the set made as it was right after that one.
    enum class Kind : uint8_t { Change, Undo, Redo, UndoTo } kind = Kind::Change;
    std::vector<uint32_t> targets;    // the entries an undo or a redo takes back, newest first
    std::vector<FileAfter> after;     // each file the change wrote
    std::vector<JournalFile> images;  // files replaced whole, as they were before (Absent: not there)
};
constexpr std::size_t MostTargets = 256;

struct Journal {
    uint32_t version = 0;  // as read; 0 for one being written
    bool standing = false;  // the change is made; only its temporaries are left to remove
    std::string what;
    std::vector<JournalRename> renames;
    std::vector<JournalFile> files;
    std::vector<JournalReplace> replaces;
    HistoryRecord record;  // from version 5
};

// The byte that marks a change of whole files as made, written alone (a byte cannot be torn).
constexpr long StandingOffset = 24;

std::string EncodeJournal(const Journal& journal);

enum class JournalRead {
    Whole,
    Torn,          // cut short or damaged while it was written: no file had changed
    Foreign,       // not a journal of kbm
    NewerVersion,  // from a newer kbm
    Unsound,       // whole, but a name or a length is not one kbm writes: `why` tells which
};
// Reads a journal's bytes; nothing it allocates is larger than the bytes themselves.
JournalRead DecodeJournal(std::string_view bytes, Journal& journal, std::string& why);

// Why a journal of this owner and mode may not be obeyed ("" when it may): it must be a plain file
// owned by the user kbm runs as or by the folder's owner, and writable by no one else (on a file
// system without owners, where the mount gives every entry the same owner and mode, the mode is not
// the file's own and is not asked).
std::string JournalOwnerProblem(const platform::EntryStamp& journal, const platform::EntryStamp& folder,
                                unsigned user, bool unixLike);
// A mode as messages about owners and modes show it: "0644".
std::string ModeText(unsigned mode);

}  // namespace levels
