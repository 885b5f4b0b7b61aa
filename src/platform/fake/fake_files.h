// The unit tests' files: the real files of the test's folder, reached through a counter that can
// end the program at the Nth operation (as a kill would), fail it (as a bad disk would), and take
// back what was not yet flushed (as a power cut would).
#pragma once
#include <string>

namespace fake {

// What a crash does to the data not yet flushed: nothing (a kill: the system still writes them),
// dropped (a power cut), or kept but for the last write, which reached the disk only half.
enum class PowerCut { None, DropUnflushed, TearLast };

struct FileFaultPlan {
    long crashAt = 0;   // the operation (counted from 1) before which the program dies; 0: never
    PowerCut power = PowerCut::None;  // unflushed data are tracked only when a power cut is planned
    long failAt = 0;    // the first operation that fails instead of being made; 0: none
    long failCount = 1; // how many from there fail
    int failError = 5;  // EIO
    bool noLinks = false;  // a file system without hard links: every link is refused (EPERM)
    bool fat = false;      // a file system without owners and modes of its own, as FAT
};
extern FileFaultPlan FileFaults;

// Operations counted so far: every one that changes a file or the folder, or flushes one (creating,
// writing, truncating, flushing, renaming, removing).
extern long FileOperations;
// Reads of the whole folder so far.
extern long FolderReads;
// Flushes of files and of the folder, and bytes written, so far.
extern long Flushes;
extern long BytesWritten;

// Thrown at the crash point; every file the program had open is closed, its lock let go.
struct Crashed {
    long operation;
};

// No faults planned, the counts at 0, nothing pending.
void ResetFiles();

}  // namespace fake
