#include "shell/main_screen.h"

#include <cstring>

#include "levels/level_commands.h"
#include "screen/console.h"
#include "screen/field_editor.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "shell/forms.h"
#include "shell/help.h"

namespace shell {

screen::Text<1> CommandText;

const char MenuLetters[11] = "cCmMsSfFhH";
const char MenuCommands[11] = {'\0', 'C', 'C', 'M', 'M', 'S', 'S', 'F', 'F', 'H', 'H'};
const screen::CharSet CommandChars = screen::CharSet::Of("CFHMScfhms");

namespace {

// The input fields that the level commands fill, as (column, row, width) in the main window.
struct Area {
    uint8_t column, row, width;
};
constexpr Area InputFields[] = {
    // col row width
    {11, 8, 12},   // Create/Modify file name
    {17, 11, 2},   // Create/Modify level
    {63, 8, 12},   // Swap starting layout
    {63, 9, 12},   // Swap finishing layout
    {63, 10, 12},  // Swap scoreboard
    {66, 12, 2},   // Swap from
    {66, 13, 2},   // Swap to
};

constexpr std::string_view Blanks = "            ";
static_assert(Blanks.size() == 12, "as wide as the widest input field");
// A board row of 14 full blocks.
constexpr std::string_view Blocks = "\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB";
static_assert(Blocks.size() == 14, "a board row is 14 cells");

char SelectCommand() {
    if (CommandText.Empty()) return 0;
    const char* at = std::strchr(MenuLetters, CommandText.At(1));
    const int position = at != nullptr && *at != '\0' ? static_cast<int>(at - MenuLetters) + 1 : 0;
    return MenuCommands[position];
}

}  // namespace

void ResetMainAreas() {
    CommandText = "F";
    screen::SetBackground(0);
    for (const Area& a : InputFields) screen::WriteTextAt(a.column, a.row, Blanks.substr(0, a.width));
    screen::SetTextColour(1);
    for (int row = 7; row <= 13; ++row) screen::WriteTextAt(31, row, Blocks);
    for (int row = 17; row <= 23; ++row) screen::WriteTextAt(31, row, Blocks);
}

void CommandLoop() {
    CommandText = "C";
    for (;;) {
        AskInField(CommandText, CommandChars, 32, 3, 1, 14, 142);
        CurrentCommand = SelectCommand();
        if (CurrentCommand == 'F') return;
        switch (CurrentCommand) {
            case 'C': levels::CreateLevel(); break;
            case 'M': levels::ModifyLevel(); break;
            case 'S': levels::SwapLevels(); break;
            case 'H': ShowHelp(); break;
            default: break;
        }
        ResetMainAreas();
    }
}

void RunMainScreen() {
    screen::DefineWindow(1, 1, 1, 80, 25, 1, 3, 0x1F);
    screen::OpenWindow(1);
    DrawMainForm();
    CommandLoop();
    screen::CloseWindow();
}

int RunProgram() {
    screen::InitConsole();
    screen::InitScreenLibrary();
    screen::ClearWindow();
    screen::ResetFieldLimits();
    screen::SetCursorShape(8, 0);
    RunMainScreen();
    screen::SetCursorShape(6, 7);
    screen::ShutdownWindows();
    screen::SetBackground(0);
    screen::ClearWindow();
    return 0;
}

void ResetState() {
    CurrentCommand = 0;
    CommandText.Clear();
    HelpPage = 1;
    HelpPageCount = 3;
    HelpDone = false;
}

}  // namespace shell
