/*
 * Starts the screen, opens the main window and runs the command loop until F is chosen.
 * CommandLoop asks for a letter, SelectCommand turns it into a command, and the level commands or
 * the help screen do the work. After each pass ResetMainAreas blanks the input fields and boards
 * for the next command. CurrentCommand, AbandonKeysOn and Abandoned are shared with the prompts in
 * services.cpp.
 */
#include "shell/main_screen.h"

#include <cstring>

#include "levels/level_commands.h"
#include "screen/console.h"
#include "screen/field_editor.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "shell/forms.h"
#include "shell/help.h"
#include "shell/main_areas.h"

namespace shell {


const char MenuLetters[11] = "cCmMsSfFhH";
const char MenuCommands[11] = {'\0', 'C', 'C', 'M', 'M', 'S', 'S', 'F', 'F', 'H', 'H'};
const screen::CharSet CommandChars = screen::CharSet::Of("CFHMScfhms");

namespace {

constexpr std::string_view Blanks = "            ";
static_assert(Blanks.size() == 12, "as wide as the widest input field");
// A board row of 14 full blocks.
constexpr std::string_view Blocks = "\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB";
static_assert(Blocks.size() == area::BoardWidth, "a board row is 14 cells");

// Maps either case of a letter to its capital through two parallel tables. For 'm' the offset in
// MenuLetters is 2, the position 3, and MenuCommands[3] is 'M'. An empty field or an unknown
// letter gives 0, which the loop treats as no command.
char SelectCommand() {
    if (CommandText.Empty()) return 0;
    const char* at = std::strchr(MenuLetters, CommandText.At(1));
    // strchr also finds the terminating NUL when asked for it, so that match is turned into
    // position 0 as well.
    const int position = at != nullptr && *at != '\0' ? static_cast<int>(at - MenuLetters) + 1 : 0;
    return MenuCommands[position];
}

}  // namespace

void ResetMainAreas() {
    // After the first command the prompt offers F, so a plain Enter then leaves the program; on
    // entry CommandLoop offers C.
    CommandText = "F";
    screen::SetBackground(0);
    for (const MainField& f : area::Fields) screen::WriteTextAt(f.column, f.row, Blanks.substr(0, f.width));
    // Full blocks show only their foreground, so colour 1 paints both boards in the blue of the
    // main window.
    screen::SetTextColour(1);
    for (int i = 0; i < area::BoardRows; ++i) screen::WriteTextAt(area::BoardColumn, area::UpperBoardRow + i, Blocks);
    for (int i = 0; i < area::BoardRows; ++i) screen::WriteTextAt(area::BoardColumn, area::LowerBoardRow + i, Blocks);
}

void CommandLoop() {
    CommandText = "C";
    for (;;) {
        AskInField(CommandText, CommandChars, 32, 3, 1, 14, 142);
        CurrentCommand = SelectCommand();
        if (CurrentCommand == 'F') return;
        // Set only around the three level commands, so the menu prompt and the help screen run
        // with the abandon keys off.
        AbandonKeysOn = CurrentCommand == 'C' || CurrentCommand == 'M' || CurrentCommand == 'S';
        switch (CurrentCommand) {
            case 'C': levels::CreateLevel(); break;
            case 'M': levels::ModifyLevel(); break;
            case 'S': levels::SwapLevels(); break;
            case 'H': ShowHelp(); break;
            default: break;
        }
        AbandonKeysOn = false;
        // Abandoned must be cleared after the cue, or the next command would start out as
        // abandoned.
        if (Abandoned) shell::ErrorCue();
        Abandoned = false;
        ResetMainAreas();
    }
}

void RunMainScreen() {
    screen::DefineWindow(MainWindow);
    screen::OpenWindow(MainWindow.n);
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

}  // namespace shell
