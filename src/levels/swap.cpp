// The Swap command: two levels change places in every file of a level set.
// Everything the exchange needs is checked before the first byte changes, so a set is either
// swapped whole or left as it was.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "levels/layout_file.h"
#include "levels/level_commands.h"
#include "levels/prompts.h"
#include "levels/set_files.h"
#include "levels/swap.h"
#include "platform/platform.h"

namespace levels {

namespace {

// Held for the length of one command.
std::string StartName, EndName, ScoreboardName;  // as typed
int FromLevel = 0, ToLevel = 0;
screen::Text<2> FromText, ToText;
LayoutRow RowsA[RowsPerLevel], RowsB[RowsPerLevel];
ScoreboardRecord EntriesA[ScoreboardEntries], EntriesB[ScoreboardEntries];
BestScoresRecord BestScores;

LayoutFile StartFile, EndFile;
RecordFile ScoreboardFile, BestScoresFile;

// The renames of the move files, worked out before anything changes.
struct Rename {
    std::string from, to;
};
Rename Renames[3];
int RenameCount = 0;

std::string AskName(const char* offered, uint8_t row) {
    FileName = offered;
    PromptColumn = 63;
    PromptRow = row;
    AskFileName();
    return FileName.Str();
}

// The prompt has found the name; a swap never makes a file, so one gone since is an error.
void OpenExistingLayout(LayoutFile& file, const std::string& name) {
    const EntryMatch entry = FindEntry(name);
    if (!entry.found) FileError(ENOENT, "open", name);
    const int error = OpenRecordFile(file, entry.name, LayoutRowSize);
    if (error != 0) FileError(error, "open", entry.name);
}

long LevelsIn(const std::string& name) {
    LayoutFile file;
    OpenExistingLayout(file, name);
    const long count = LevelCount(file);
    CloseLayoutFile(file);
    return count;
}

// A level must lie in both layout files, or its rows could not be exchanged; otherwise the
// question comes again, silently.
int AskSwapLevel(uint8_t row, screen::Text<2>& text) {
    PromptColumn = 66;
    PromptRow = row;
    for (;;) {
        AskLevel();
        const int level = LevelNumber();
        if (level <= LevelsIn(StartName) && level <= LevelsIn(EndName)) {
            text = LevelText.View();
            return level;
        }
    }
}

void CheckLayoutFile(LayoutFile& file, const std::string& name) {
    OpenExistingLayout(file, name);
    if (LevelCount(file) < std::max(FromLevel, ToLevel)) FileError(100, "read", file.name);
}

// Works out the renames that exchange the move files' names, and ends the program if one of them
// could not be made: a rename never replaces a file, so an entry already bearing a target name
// (or "MOVES.TMP") would stop the exchange half-way.
void PlanMoveFiles() {
    RenameCount = 0;
    const std::string f = MoveFileName(FromText.View()), t = MoveFileName(ToText.View());
    const bool fThere = MoveFileExists(f), tThere = MoveFileExists(t);
    const EntryMatch fEntry = FindEntry(f), tEntry = FindEntry(t);
    if (fThere && tThere) {
        if (fEntry.name == tEntry.name) return;  // one file for both levels: it keeps its name
        const EntryMatch temp = FindEntry(MovesTempName);
        if (temp.found) FileError(EEXIST, "rename", temp.name);
        Renames[0] = {fEntry.name, MovesTempName};
        Renames[1] = {tEntry.name, fEntry.name};
        Renames[2] = {MovesTempName, tEntry.name};
        RenameCount = 3;
    } else if (fThere) {
        if (tEntry.found) FileError(EEXIST, "rename", tEntry.name);
        Renames[0] = {fEntry.name, t};
        RenameCount = 1;
    } else if (tThere) {
        if (fEntry.found) FileError(EEXIST, "rename", fEntry.name);
        Renames[0] = {tEntry.name, f};
        RenameCount = 1;
    }
    if (RenameCount > 0 && faccessat(AT_FDCWD, ".", W_OK | X_OK, AT_EACCESS) != 0)
        FileError(errno, "rename", Renames[0].from);
}

// Opens every file and checks every record the exchange reads; a failure ends the program here,
// before any file has changed.
void CheckSet() {
    CheckLayoutFile(StartFile, StartName);
    CheckLayoutFile(EndFile, EndName);
    OpenScoreboard(ScoreboardFile, ScoreboardName);
    const long needed = ScoreboardLevelRecord(std::max(FromLevel, ToLevel), 2) + ScoreboardEntries;
    if (RecordCount(ScoreboardFile) < needed) FileError(100, "read", ScoreboardFile.name);
    OpenBestScores(BestScoresFile);
    if (RecordCount(BestScoresFile) < 1) FileError(100, "read", BestScoresFile.name);
    PlanMoveFiles();
}

void ReadRows(LayoutFile& file, int level, LayoutRow* rows) {
    GoToLevel(file, level);
    for (int i = 0; i < RowsPerLevel; ++i) ReadRow(file, rows[i]);
}

void WriteRows(LayoutFile& file, int level, const LayoutRow* rows) {
    GoToLevel(file, level);
    for (int i = 0; i < RowsPerLevel; ++i) WriteRow(file, rows[i]);
}

void SwapRows(LayoutFile& file) {
    ReadRows(file, FromLevel, RowsA);
    ReadRows(file, ToLevel, RowsB);
    WriteRows(file, FromLevel, RowsB);
    WriteRows(file, ToLevel, RowsA);
    CloseLayoutFile(file);
}

void ReadEntries(int level, int block, ScoreboardRecord* entries) {
    SeekRecord(ScoreboardFile, ScoreboardLevelRecord(level, block));
    for (int i = 0; i < ScoreboardEntries; ++i) ReadRecord(ScoreboardFile, &entries[i]);
}

void WriteEntries(int level, int block, ScoreboardRecord* entries) {
    SeekRecord(ScoreboardFile, ScoreboardLevelRecord(level, block));
    for (int i = 0; i < ScoreboardEntries; ++i) {
        SetLevelField(entries[i], level, block);
        WriteRecord(ScoreboardFile, &entries[i]);
    }
}

void SwapEntries() {
    for (int block = 1; block <= 2; ++block) {
        ReadEntries(FromLevel, block, EntriesA);
        ReadEntries(ToLevel, block, EntriesB);
        WriteEntries(FromLevel, block, EntriesB);
        WriteEntries(ToLevel, block, EntriesA);
    }
    CloseRecordFile(ScoreboardFile);
}

// The new names reach the disk before the next file changes.
void SyncDirectory() {
    const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) FileError(errno, "flush", ".");
    const int result = fsync(fd);
    const int error = errno;
    close(fd);
    if (result != 0 && error != EINVAL && error != EROFS) FileError(error, "flush", ".");
}

// A move file can refuse its rename where the folder allows it (an immutable file, another user's
// file in a sticky folder); the renames made before it are taken back, so the set stays as it was.
void SwapMoveFiles() {
    for (int i = 0; i < RenameCount; ++i) {
        const int error = RenameEntry(Renames[i].from, Renames[i].to);
        if (error == 0) continue;
        for (int k = i - 1; k >= 0; --k) RenameEntry(Renames[k].to, Renames[k].from);
        FileError(error, "rename", Renames[i].from);
    }
    if (RenameCount > 0) SyncDirectory();
}

void SwapBestScores() {
    SeekRecord(BestScoresFile, 0);
    ReadRecord(BestScoresFile, &BestScores);
    const uint16_t toValue = BestScore(BestScores, ToLevel);
    SetBestScore(BestScores, ToLevel, BestScore(BestScores, FromLevel));
    SetBestScore(BestScores, FromLevel, toValue);
    SeekRecord(BestScoresFile, 0);
    WriteRecord(BestScoresFile, &BestScores);
    CloseRecordFile(BestScoresFile);
}

}  // namespace

void SwapLevels() {
    StartName = AskName("KBSTART.DAT", 8);
    EndName = AskName("KBEND.DAT", 9);
    ScoreboardName = AskName("KBSCR.DAT", 10);
    FromLevel = AskSwapLevel(12, FromText);
    ToLevel = AskSwapLevel(13, ToText);

    CheckSet();
    // Each file is closed, and so flushed to the disk, before the next one changes; a signal
    // meanwhile waits for the end, so that a swap once started is finished. The move files go
    // first: their renames are the one change that can still be refused, and can be taken back.
    platform::HoldSignals(true);
    SwapMoveFiles();
    SwapRows(StartFile);
    SwapRows(EndFile);
    SwapEntries();
    SwapBestScores();
    platform::HoldSignals(false);
}

void ResetSwapState() {
    StartName.clear();
    EndName.clear();
    ScoreboardName.clear();
    FromLevel = ToLevel = 0;
    FromText.Clear();
    ToText.Clear();
    RenameCount = 0;
    for (RecordFile* file : {&StartFile, &EndFile, &ScoreboardFile, &BestScoresFile}) DropRecordFile(*file);
    ResetSetFilesState();
}

}  // namespace levels
