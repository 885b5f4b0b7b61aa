#include "levels/create_modify.h"

#include <cerrno>
#include <cstdio>

#include "levels/history.h"
#include "levels/level_commands.h"
#include "levels/prompts.h"
#include "levels/row_codec.h"
#include "levels/row_entry.h"
#include "levels/set_change.h"
#include "platform/files.h"
#include "screen/console.h"
#include "shell/main_areas.h"
#include "shell/services.h"

namespace levels {

const char NoLevelMessage[] = "No full level";
static_assert(sizeof NoLevelMessage - 1 <= 13, "the message stays within the blanks that clear it");

namespace {

// The row's colour field, asked again from `start` until it holds at least four codes.
void AskRowColours(const screen::Text<14>& start) {
    do {
        RowEntry = start.View();
        EditRowColours();
    } while (!shell::Abandoned && RowEntry.Length() <= 7);
}

// The set's lock is held from the open to the close, shared while a person types: readers read the
// set as before the command, and every other change of the set is refused. A journal kbm left alone
// stops every change. A name that is not there yet is made by the change, at its end; the folder must
// let it be made. True when the file is there (and open, held against every other kbm).
bool AskLayoutFile() {
    PromptColumn = shell::area::FileName.column;
    PromptRow = shell::area::FileName.row;
    FileName = "KB";
    AskFileName();
    if (shell::Abandoned) return false;
    const int locked = LockSet(false);
    if (locked != 0) FileError(-locked, "lock", ".");
    if (platform::StampOf(JournalName).exists) FileError(EEXIST, "create", JournalName);
    const bool there = FindEntry(FileName.View()).found;
    if (there) {
        OpenLayoutFile(LevelFile, FileName.View());
        const int held = HoldFileForEditing(LevelFile.descriptor);
        if (held != 0) FileError(-held, "lock", LevelFile.name);
    } else {
        const std::string typed = FileName.Str();
        const int writable = typed.find('/') == std::string::npos ? platform::FolderWritable() : -EINVAL;
        if (writable != 0) FileError(-writable, "create", typed);
    }
    // Before any row is asked for: the change must be able to leave its entry.
    if (KeepHistory)
        if (const HistoryProblem problem = HistoryFolderProblem(); problem.error != 0) HistoryRefused(problem);
    ShareSetLock(true);
    return there;
}

void CloseLevelFile() {
    CloseLayoutFile(LevelFile);
    UnlockSet();
}

// A command abandoned at one of its fields has written nothing: it lets go of its file and the set.
void GiveWay() {
    if (LevelFile.descriptor >= 0) DropRecordFile(LevelFile);
    UnlockSet();
}

// The seven rows entered, written as one change of the set: whole or not at all, whatever comes.
// A level written over rows that were already the same changes nothing.
void WriteLevel(const std::string& name, bool creates, long level, const LayoutRow (&rows)[RowsPerLevel],
                const std::string& unchanged, const char* command) {
    const std::string bytes(reinterpret_cast<const char*>(rows), sizeof rows);
    SetChange change;
    change.what = std::string(command) + " of level " + std::to_string(level) + " in " + name;
    if (creates) change.creates = {name};
    change.writes = {{name, (level - 1) * RowsPerLevel * LayoutRowSize, bytes}};
    // Exclusive from here: no reader sees the set while it changes.
    ShareSetLock(false);
    if (LevelFile.descriptor >= 0) CloseLayoutFile(LevelFile);
    const ChangeResult result = bytes == unchanged ? ChangeResult() : ApplyChange(change);
    UnlockSet();
    if (result.error != 0) ChangeError(result);
}

// Asks for a level until its seven rows lie in the file; returns its number.
long AskModifiedLevel() {
    PromptColumn = shell::area::Level.column;
    PromptRow = shell::area::Level.row;
    for (;;) {
        AskLevel();
        if (shell::Abandoned) return 0;
        const long level = LevelNumber();
        if (RowsPerLevel * level <= RecordCount(LevelFile)) return level;
        screen::SetTextColour(140);
        screen::WriteTextAt(shell::area::MessageColumn, shell::area::MessageRow, "Invalid level");
    }
}

}  // namespace

void CreateLevel() {
    const bool there = AskLayoutFile();
    if (shell::Abandoned) return;
    const std::string name = there ? LevelFile.name : FileName.Str();
    const long level = (there ? LevelCount(LevelFile) : 0) + 1;
    char number[24];
    std::snprintf(number, sizeof number, "%2ld", level);
    LevelText = number;  // level 100 shows as 10: the field has two cells
    screen::SetBackground(0);
    screen::SetTextColour(14);
    screen::WriteTextAt(17, 11, LevelText.View());
    // At the level boundary: stray records after the last full level belong to no level, and a new
    // level written after them would not be the level the game reads.
    LayoutRow rows[RowsPerLevel];
    for (RowNumber = 1; RowNumber <= RowsPerLevel; ++RowNumber) {
        AskRowColours(screen::Text<14>());
        if (!shell::Abandoned) EnterRow();
        if (shell::Abandoned) return GiveWay();
        rows[RowNumber - 1] = MakeLayoutRow(EncodedRow.View());
    }
    WriteLevel(name, !there, level, rows, "", "Create");
}

void ModifyLevel() {
    AskLayoutFile();
    if (shell::Abandoned) return;
    if (LevelCount(LevelFile) == 0) {
        // No number could ever pass the level prompt: say so and give the command prompt back.
        screen::SetTextColour(140);
        screen::WriteTextAt(shell::area::MessageColumn, shell::area::MessageRow, NoLevelMessage);
        shell::ErrorCue();
        shell::WaitKeyAndFlush();
        CloseLevelFile();
        return;
    }
    const long level = AskModifiedLevel();
    if (shell::Abandoned) return GiveWay();
    screen::SetTextColour(1);
    screen::WriteTextAt(shell::area::MessageColumn, shell::area::MessageRow, "             ");

    GoToLevel(LevelFile, level);
    screen::SetTextColour(15);
    LayoutRow row;
    for (RowNumber = 1; RowNumber <= RowsPerLevel; ++RowNumber) {
        ReadRow(LevelFile, row);
        const OfferedRow decoded = OfferedShapes(row);
        LevelShapes[RowNumber] = decoded.shapes;
        screen::WriteTextAt(shell::area::BoardColumn, shell::area::UpperBoardRow - 1 + RowNumber, decoded.codes);
    }

    GoToLevel(LevelFile, level);
    LayoutRow rows[RowsPerLevel];
    std::string before;
    for (RowNumber = 1; RowNumber <= RowsPerLevel; ++RowNumber) {
        ReadRow(LevelFile, row);
        before.append(reinterpret_cast<const char*>(&row), sizeof row);
        AskRowColours(screen::Text<14>(OfferedShapes(row).codes));
        if (!shell::Abandoned) EnterRow();
        if (shell::Abandoned) return GiveWay();
        rows[RowNumber - 1] = MakeLayoutRow(EncodedRow.View());
    }
    const std::string name = LevelFile.name;
    WriteLevel(name, false, level, rows, before, "Modify");
}

}  // namespace levels
