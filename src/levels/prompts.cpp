#include "levels/prompts.h"

#include "levels/record_file.h"
#include "shell/main_areas.h"
#include "shell/services.h"

namespace levels {

// Every file prompt, Swap's too, is as wide as the file-name field; every level prompt as the level's.
static_assert(shell::area::SwapStart.width == shell::area::FileName.width &&
              shell::area::SwapFinish.width == shell::area::FileName.width &&
              shell::area::SwapScoreboard.width == shell::area::FileName.width, "file prompts are one width");
static_assert(shell::area::SwapFrom.width == shell::area::Level.width &&
              shell::area::SwapTo.width == shell::area::Level.width, "level prompts are one width");


const screen::CharSet FileNameChars = screen::CharSet::Of(".") | screen::CharSet::Range('A', 'Z') |
                                      screen::CharSet::Range('a', 'z');
const screen::CharSet LevelChars = screen::CharSet::Range('0', '9');

namespace {

// Only a name the field could have produced names a file: "Wrong Name ?" itself never does.
bool TypableName(std::string_view name) {
    for (char c : name)
        if (!FileNameChars.Has(static_cast<uint8_t>(c))) return false;
    return !name.empty();
}

// A directory is never a layout file, whatever the command; Create takes any other typable name.
bool NameAccepted() {
    FileEntry = EntryMatch();
    if (!TypableName(FileName.View())) return false;
    const EntryMatch match = FindEntry(FileName.View());
    FileEntry = match;
    if (match.directory) return false;
    return match.found || shell::CurrentCommand == 'C';
}

}  // namespace


void AskFileName() {
    for (;;) {
        shell::AskInField(FileName, FileNameChars, PromptColumn, PromptRow, shell::area::FileName.width, 14, 142);
        if (shell::Abandoned || NameAccepted()) return;
        // An empty Create name is asked again as it is; a wrong one is pointed out in the field.
        if (!(shell::CurrentCommand == 'C' && FileName.Empty())) FileName = "Wrong Name ?";
        shell::ErrorCue();
    }
}

int LevelNumber() {
    int value = 0;
    for (char c : LevelText.View()) value = value * 10 + (c - '0');
    return value;
}

void AskLevel() {
    for (;;) {
        LevelText = "99";
        shell::AskInField(LevelText, LevelChars, PromptColumn, PromptRow, shell::area::Level.width, 14, 142);
        if (shell::Abandoned || (!LevelText.Empty() && LevelNumber() != 0)) return;
        shell::ErrorCue();
    }
}

}  // namespace levels
