// The file-name and level prompts that every level command starts with.
#pragma once
#include <cstdint>

#include "levels/record_file.h"
#include "screen/text.h"

namespace levels {

extern uint8_t PromptColumn, PromptRow;  // the field's first cell, in the main window's coordinates
extern screen::Text<12> FileName;       // offered before AskFileName, the accepted name after it
extern screen::Text<2> LevelText;       // the level as typed: 7 and 07 both possible

extern const screen::CharSet FileNameChars;
extern const screen::CharSet LevelChars;

void AskFileName();
// The entry the accepted name found (not found: a name Create makes); passed on, so that the
// folder is not read again for the same name.
extern EntryMatch FileEntry;
void AskLevel();
// The decimal value of LevelText (1 to 99 after AskLevel).
int LevelNumber();

}  // namespace levels
