// The file-name and level prompts that every level command starts with.
#pragma once
#include <cstdint>

#include "levels/levels_state.h"
#include "levels/record_file.h"
#include "screen/text.h"

namespace levels {


extern const screen::CharSet FileNameChars;
extern const screen::CharSet LevelChars;

void AskFileName();
// The entry it found is kept in FileEntry, so that the folder is not read again for the same name.
void AskLevel();
// The decimal value of LevelText (1 to 99 after AskLevel).
int LevelNumber();

}  // namespace levels
