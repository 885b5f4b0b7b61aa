// The level commands' program-wide state: every variable shared between the files of levels/ or kept
// from one command to the next, and the reset that puts them all back. Two files keep state private
// to them, reset from here as well: swap.cpp (ResetSwapState) and set_change.cpp (ResetSetChangeState).
#pragma once
#include <cstdint>

#include "levels/layout_file.h"
#include "levels/record_file.h"
#include "screen/text.h"

namespace levels {

// Create and Modify
extern LayoutFile LevelFile;              // the layout file of the running Create or Modify; closed between commands

// The prompts
extern uint8_t PromptColumn, PromptRow;   // the prompt field's first cell, in the main window's coordinates
extern screen::Text<12> FileName;         // offered before AskFileName, the accepted name after it
extern EntryMatch FileEntry;              // the entry the accepted name found (not found: a name Create makes)
extern screen::Text<2> LevelText;         // the level as typed: 7 and 07 both possible

// Row entry
extern uint8_t RowNumber;                 // 1 to 7
extern screen::Text<14> RowEntry;         // the colour entry as typed; EnterRow rewrites it
extern uint8_t EntryLength;               // the length of the colour entry tested last
extern screen::Text<14> EncodedRow;       // the row in stored form
extern screen::Text<7> LevelShapes[8];    // rows 1 to 7: the stored rows' shape letters (Modify)

// The set's files
extern int BestScoresAttempts;            // attempts the last OpenBestScores made
// Attempts of OpenBestScores still to be refused as if another program held the file: lets a test
// stand in for the game keeping it busy. 0 in the program.
extern int BestScoresBusy;

// Start values of all of the above, for start-up and test fixtures.
void ResetState();

}  // namespace levels
