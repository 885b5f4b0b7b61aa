// The Swap command: two levels change places in every file of a level set.
// Everything the exchange needs is read and checked first; then one change of the set, journalled,
// makes the exchange whole or not at all.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "levels/create_modify.h"
#include "levels/layout_file.h"
#include "levels/level_commands.h"
#include "levels/prompts.h"
#include "levels/set_change.h"
#include "levels/set_files.h"
#include "levels/swap.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "screen/console.h"
#include "shell/main_areas.h"
#include "shell/services.h"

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
SetChange Change;

// The layout files are known by the entries found from here on; the scoreboard keeps the name as
// typed, which its "missing" message shows.
std::string AskName(const char* offered, const shell::MainField& field, bool asTyped = false) {
    FileName = offered;
    PromptColumn = field.column;
    PromptRow = field.row;
    AskFileName();
    return asTyped ? FileName.Str() : FileEntry.name;
}

// The second layout file must be another file than the first, or only half the set would swap.
bool SameFile(const std::string& a, const std::string& b) {
    const EntryMatch first = FindEntry(a), second = FindEntry(b);
    if (first.name == second.name) return true;
    const long long id = platform::FileIdentity(first.name);
    return id >= 0 && id == platform::FileIdentity(second.name);
}

// The prompt has found the name; a swap never makes a file, so one gone since is an error.
void OpenExistingLayout(LayoutFile& file, const std::string& name) {
    const EntryMatch entry = FindEntry(name);
    if (!entry.found) FileError(ENOENT, "open", name);
    const int error = OpenRecordFile(file, entry.name, LayoutRowSize);
    if (error != 0) FileError(-error, "open", entry.name);
}

// Each answer opens the files as the swap will, so a file that refuses writing is reported there.
long LevelsIn(const std::string& name, bool toRead = false) {
    LayoutFile file;
    const EntryMatch entry = FindEntry(name);
    if (!entry.found) FileError(ENOENT, "open", name);
    const int error = toRead ? OpenRecordFileToRead(file, entry.name, LayoutRowSize)
                             : OpenRecordFile(file, entry.name, LayoutRowSize);
    if (error != 0) FileError(-error, "open", entry.name);
    const long count = LevelCount(file);
    CloseLayoutFile(file);
    return count;
}

// A level must lie in both layout files, or its rows could not be exchanged; otherwise the
// question comes again, silently.
int AskSwapLevel(const shell::MainField& field, screen::Text<2>& text) {
    PromptColumn = field.column;
    PromptRow = field.row;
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
// (or "MOVES.TMP") would stop the exchange. A move file must be a plain file: anything else
// under its name stops the swap before it begins.
void PlanMoveFiles() {
    const std::string f = MoveFileName(FromText.View()), t = MoveFileName(ToText.View());
    const EntryMatch fEntry = FindEntry(f), tEntry = FindEntry(t);
    for (const EntryMatch* entry : {&fEntry, &tEntry})
        if (entry->found && !entry->regular) FileError(EINVAL, "check", entry->name);
    if (fEntry.found && tEntry.found) {
        if (fEntry.name == tEntry.name) return;  // one file for both levels: it keeps its name
        const EntryMatch temp = FindEntry(MovesTempName);
        if (temp.found) FileError(EEXIST, "rename", temp.name);
        Change.renames = {{fEntry.name, MovesTempName}, {tEntry.name, fEntry.name}, {MovesTempName, tEntry.name}};
    } else if (fEntry.found) {
        Change.renames = {{fEntry.name, t}};
    } else if (tEntry.found) {
        Change.renames = {{tEntry.name, f}};
    }
    if (Change.renames.empty()) return;
    if (const int error = platform::FolderWritable()) FileError(-error, "rename", Change.renames[0].from);
}

std::string Bytes(const void* data, std::size_t size) { return std::string(static_cast<const char*>(data), size); }

void ReadRows(LayoutFile& file, int level, LayoutRow* rows) {
    GoToLevel(file, level);
    for (int i = 0; i < RowsPerLevel; ++i) ReadRow(file, rows[i]);
}

void PlanRows(LayoutFile& file) {
    ReadRows(file, FromLevel, RowsA);
    ReadRows(file, ToLevel, RowsB);
    const long levelBytes = static_cast<long>(sizeof RowsA);
    Change.writes.push_back({file.name, (FromLevel - 1) * levelBytes, Bytes(RowsB, sizeof RowsB)});
    Change.writes.push_back({file.name, (ToLevel - 1) * levelBytes, Bytes(RowsA, sizeof RowsA)});
    DropRecordFile(file);
}

void ReadEntries(int level, int block, ScoreboardRecord* entries) {
    SeekRecord(ScoreboardFile, ScoreboardLevelRecord(level, block));
    for (int i = 0; i < ScoreboardEntries; ++i) ReadRecord(ScoreboardFile, &entries[i]);
}

void PlanEntries(int level, int block, ScoreboardRecord* entries) {
    for (int i = 0; i < ScoreboardEntries; ++i) SetLevelField(entries[i], level, block);
    Change.writes.push_back({ScoreboardFile.name, ScoreboardLevelRecord(level, block) * ScoreboardRecordSize,
                             Bytes(entries, sizeof EntriesA)});
}

void PlanScoreboard() {
    for (int block = 1; block <= 2; ++block) {
        ReadEntries(FromLevel, block, EntriesA);
        ReadEntries(ToLevel, block, EntriesB);
        PlanEntries(FromLevel, block, EntriesB);
        PlanEntries(ToLevel, block, EntriesA);
    }
    DropRecordFile(ScoreboardFile);
}

void PlanBestScores() {
    SeekRecord(BestScoresFile, 0);
    ReadRecord(BestScoresFile, &BestScores);
    const uint16_t toValue = BestScore(BestScores, ToLevel);
    SetBestScore(BestScores, ToLevel, BestScore(BestScores, FromLevel));
    SetBestScore(BestScores, FromLevel, toValue);
    Change.writes.push_back({BestScoresFile.name, 0, Bytes(&BestScores, sizeof BestScores)});
    DropRecordFile(BestScoresFile);
}

// Opens every file and reads every record the exchange needs; a failure ends the program here,
// before any file has changed. The files are closed again: the change reopens them.
void PlanSwap() {
    Change = SetChange();
    Change.what = "swap of levels " + FromText.Str() + " and " + ToText.Str();
    CheckLayoutFile(StartFile, StartName);
    CheckLayoutFile(EndFile, EndName);
    OpenScoreboard(ScoreboardFile, ScoreboardName);
    const long needed = ScoreboardLevelRecord(std::max(FromLevel, ToLevel), 2) + ScoreboardEntries;
    if (RecordCount(ScoreboardFile) < needed) FileError(100, "read", ScoreboardFile.name);
    OpenBestScores(BestScoresFile);
    if (RecordCount(BestScoresFile) < 1) FileError(100, "read", BestScoresFile.name);
    PlanMoveFiles();
    PlanRows(StartFile);
    PlanRows(EndFile);
    PlanScoreboard();
    PlanBestScores();
}

// Neither layout file may be without a full level, or no level could ever pass the prompt.
bool BothHoldALevel() {
    if (LevelsIn(StartName, true) > 0 && LevelsIn(EndName, true) > 0) return true;
    screen::SetTextColour(140);
    screen::WriteTextAt(shell::area::MessageColumn, shell::area::MessageRow, NoLevelMessage);
    shell::ErrorCue();
    shell::WaitKeyAndFlush();
    return false;
}

}  // namespace

void SwapLevels() {
    StartName = AskName("KBSTART.DAT", shell::area::SwapStart);
    for (;;) {
        EndName = AskName("KBEND.DAT", shell::area::SwapFinish);
        if (!SameFile(StartName, EndName)) break;
        shell::ErrorCue();
    }
    ScoreboardName = AskName("KBSCR.DAT", shell::area::SwapScoreboard, true);
    if (!BothHoldALevel()) return;
    FromLevel = AskSwapLevel(shell::area::SwapFrom, FromText);
    ToLevel = AskSwapLevel(shell::area::SwapTo, ToText);

    // One kbm at a time changes a set: from the first open to the last close.
    const int locked = LockSet(false);
    if (locked != 0) FileError(-locked, "lock", ".");
    PlanSwap();
    const ChangeResult result = ApplyChange(Change);
    UnlockSet();
    if (result.error != 0) ChangeError(result);
}

void ResetSwapState() {
    StartName.clear();
    EndName.clear();
    ScoreboardName.clear();
    FromLevel = ToLevel = 0;
    FromText.Clear();
    ToText.Clear();
    Change = SetChange();
    for (RecordFile* file : {&StartFile, &EndFile, &ScoreboardFile, &BestScoresFile}) DropRecordFile(*file);
    ResetSetFilesState();
}

}  // namespace levels
