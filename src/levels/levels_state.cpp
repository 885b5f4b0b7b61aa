/*
 * Holds state that the level commands share, such as the layout file and the text entries, and a
 * reset that empties the entries, drops the layout file and then resets the swap and set-change
 * state.
 */
#include "levels/create_modify.h"
#include "levels/level_commands.h"
#include "levels/levels_state.h"
#include "levels/prompts.h"
#include "levels/row_entry.h"
#include "levels/set_change.h"
#include "levels/swap.h"
#include "shell/main_areas.h"

namespace levels {

LayoutFile LevelFile;
uint8_t PromptColumn = shell::area::FileName.column, PromptRow = shell::area::FileName.row;
screen::Text<12> FileName;
EntryMatch FileEntry;
screen::Text<2> LevelText;
uint8_t RowNumber = 0;
screen::Text<14> RowEntry;
uint8_t EntryLength = 0;
screen::Text<14> EncodedRow;
screen::Text<7> LevelShapes[8];
int BestScoresAttempts = 0;
int BestScoresBusy = 0;

void ResetState() {
    // The same starting cell as in the definitions above; the two places have to change together.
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
