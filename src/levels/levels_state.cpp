#include "levels/create_modify.h"
#include "levels/level_commands.h"
#include "levels/prompts.h"
#include "levels/row_entry.h"
#include "levels/set_change.h"
#include "levels/swap.h"
#include "shell/main_areas.h"

namespace levels {

void ResetState() {
    PromptColumn = shell::area::FileName.column;
    PromptRow = shell::area::FileName.row;
    FileName.Clear();
    FileEntry = EntryMatch();
    LevelText.Clear();
    RowNumber = 0;
    RowEntry.Clear();
    EntryLength = 0;
    EncodedRow.Clear();
    for (auto& shapes : LevelShapes) shapes.Clear();
    // A command that ended the program left its file open; let go of it unflushed.
    DropRecordFile(LevelFile);
    ResetSwapState();
    ResetSetChangeState();
}

}  // namespace levels
