#include "levels/create_modify.h"

#include <cerrno>
#include <cstdio>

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
    } while (RowEntry.Length() <= 7);
}

// The set's lock is held from the open to the close, so that no other kbm changes the set
// meanwhile; shared while a person types, so that readers read on, and exclusive only while a row is
// written, so that no reader sees half of it. A journal kbm left alone stops every change.
void AskLayoutFile() {
    PromptColumn = shell::area::FileName.column;
    PromptRow = shell::area::FileName.row;
    FileName = "KB";
    AskFileName();
    const int locked = LockSet(false);
    if (locked != 0) FileError(-locked, "lock", ".");
    if (platform::StampOf(JournalName).exists) FileError(EEXIST, "create", JournalName);
    OpenLayoutFile(LevelFile, FileName.View());
    const int held = HoldFileForEditing(LevelFile.descriptor);
    if (held != 0) FileError(-held, "lock", LevelFile.name);
    ShareSetLock(true);
}

void CloseLevelFile() {
    CloseLayoutFile(LevelFile);
    UnlockSet();
}

void WriteRowWhole(const LayoutRow& row, bool over) {
    ShareSetLock(false);
    if (over)
        RewriteRow(LevelFile, row);
    else
        WriteRow(LevelFile, row);
    ShareSetLock(true);
}

// Asks for a level until its seven rows lie in the file; returns its number.
long AskModifiedLevel() {
    PromptColumn = shell::area::Level.column;
    PromptRow = shell::area::Level.row;
    for (;;) {
        AskLevel();
        const long level = LevelNumber();
        if (RowsPerLevel * level <= RecordCount(LevelFile)) return level;
        screen::SetTextColour(140);
        screen::WriteTextAt(shell::area::MessageColumn, shell::area::MessageRow, "Invalid level");
    }
}

}  // namespace

void CreateLevel() {
    AskLayoutFile();
    char number[24];
    std::snprintf(number, sizeof number, "%2ld", LevelCount(LevelFile) + 1);
    LevelText = number;  // level 100 shows as 10: the field has two cells
    screen::SetBackground(0);
    screen::SetTextColour(14);
    screen::WriteTextAt(17, 11, LevelText.View());
    // At the level boundary: stray records after the last full level belong to no level, and a new
    // level written after them would not be the level the game reads.
    GoToLevel(LevelFile, LevelCount(LevelFile) + 1);
    for (RowNumber = 1; RowNumber <= RowsPerLevel; ++RowNumber) {
        AskRowColours(screen::Text<14>());
        EnterRow();
        WriteRowWhole(MakeLayoutRow(EncodedRow.View()), false);
    }
    CloseLevelFile();
}

void ModifyLevel() {
    AskLayoutFile();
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
    for (RowNumber = 1; RowNumber <= RowsPerLevel; ++RowNumber) {
        ReadRow(LevelFile, row);
        AskRowColours(screen::Text<14>(OfferedShapes(row).codes));
        EnterRow();
        WriteRowWhole(MakeLayoutRow(EncodedRow.View()), true);
    }
    CloseLevelFile();
}

}  // namespace levels
