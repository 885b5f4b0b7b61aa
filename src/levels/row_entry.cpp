#include "levels/row_entry.h"

#include <cstring>
#include <string>

#include "screen/console.h"
#include "screen/windows.h"
#include "shell/main_areas.h"
#include "shell/services.h"

namespace levels {

const char ColourCodes[17][3] = {
    // code    position  colour
    "BK",  //  1  0 black
    "BL",  //  2  1 blue
    "GR",  //  3  2 green
    "CY",  //  4  3 cyan
    "RE",  //  5  4 red
    "MA",  //  6  5 magenta
    "BR",  //  7  6 brown
    "LA",  //  8  7 light grey
    "DG",  //  9  8 dark grey
    "LB",  // 10  9 light blue
    "LG",  // 11 10 light green
    "LC",  // 12 11 light cyan
    "LR",  // 13 12 light red
    "LM",  // 14 13 light magenta
    "YE",  // 15 14 yellow
    "WH",  // 16 15 white
    "  ",  // 17  a blank pair: matches, adds nothing
};
const char LowerColourLetters[14] = "bklgrcyemadwh";
const char UpperColourLetters[14] = "BKLGRCYEMADWH";
const char ColourLetterMap[14] = {'\0', 'B', 'K', 'L', 'G', 'R', 'C', 'Y', 'E', 'M', 'A', 'D', 'W', 'H'};
const screen::CharSet ColourChars = screen::CharSet::Of("BKLGRCYEMADWHbklgrcyemadwh");
const screen::CharSet ShapeChars = screen::CharSet::Of("RSrs");


namespace {

constexpr int BlankPair = -1, NoCode = -2;
using shell::area::MarkColumn;
// Row RowNumber of the lower board, where its colours are typed.
int EntryRow() { return shell::area::LowerBoardRow - 1 + RowNumber; }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Position 1 to 13 in either letter list, 0 for any other character.
int LetterPosition(char c) {
    if (c == '\0') return 0;
    if (const char* at = std::strchr(LowerColourLetters, c)) return static_cast<int>(at - LowerColourLetters) + 1;
    if (const char* at = std::strchr(UpperColourLetters, c)) return static_cast<int>(at - UpperColourLetters) + 1;
    return 0;
}

// Step B: EncodedRow from the entry's pairs. On a refusal `mark` holds what blinks left of the field.
bool ColoursRefused(std::string& mark) {
    EncodedRow.Clear();
    int pairs = 0, blacks = 0;
    int i = 1;
    for (; 2 * i <= EntryLength; ++i) {
        const char first = RowEntry.At(2 * i - 1), second = RowEntry.At(2 * i);
        const int colour = ColourNumber(first, second);
        if (colour == NoCode) {
            mark = {first, second};
            return true;
        }
        if (colour == BlankPair) continue;
        EncodedRow.Append(static_cast<char>('0' + colour / 10));
        EncodedRow.Append(static_cast<char>('0' + colour % 10));
        ++pairs;
        if (colour == 0) ++blacks;
    }
    // A lone last letter can never be matched by a number of shapes: refuse it like a bad pair.
    if (EntryLength % 2 == 1) {
        mark = {RowEntry.At(EntryLength), ' '};
        return true;
    }
    // Only 7 - pairs shapes can be rectangles and black must be a square: too many blacks can never fill 7 cells.
    if (blacks > 2 * pairs - 7) {
        mark = ColourCodes[0];
        return true;
    }
    return false;
}

void AskRowAgain() {
    do EditRowColours();
    while (!shell::Abandoned && RowEntry.Length() <= 7);
}

void CheckColours() {
    std::string mark;
    while (ColoursRefused(mark)) {
        screen::SetTextColour(140);
        screen::WriteTextAt(MarkColumn, EntryRow(), mark);
        shell::ErrorCue();
        AskRowAgain();
        EntryLength = static_cast<uint8_t>(RowEntry.Length());
        screen::SetTextColour(1);
        screen::SetBackground(1);
        screen::WriteTextAt(MarkColumn, EntryRow(), "  ");
        if (shell::Abandoned) return;
        // The field showed blanks after the capitals; they become NUL, which no code holds.
        screen::Text<14> mapped;
        for (char c : RowEntry.View()) mapped.Append(ColourLetterMap[LetterPosition(c)]);
        RowEntry = mapped.View();
    }
}

void OpenShapeWindow() {
    screen::DefineWindow(ShapeWindow);
    screen::OpenWindow(ShapeWindow.n);
    screen::SetTextColour(10);
    screen::WriteTextAt(4, 1, "Enter shape. R=rectangle S=square.");
    screen::WriteTextAt(5, 2, "Must = 7 squares. Rectangle = 2.");
    screen::SetTextColour(11);
    screen::WriteTextAt(9, 3, "Black MUST be a square.");
}

void ShapeMessage(const char* text) { screen::WriteTextAt(9, 9, text); }

// Cells the shape letters fill, 0 when their number is not one per colour code.
int CellCount(const screen::Text<7>& shapes) {
    if (2 * shapes.Length() != EntryLength) return 0;
    int cells = 0;
    for (char c : shapes.View()) cells += Upper(c) == 'R' ? 2 : Upper(c) == 'S' ? 1 : 0;
    return cells;
}

bool BlackRectangle(const screen::Text<7>& shapes) {
    for (std::size_t j = 1; j <= shapes.Length() && 2 * j <= EncodedRow.Length(); ++j)
        if (Upper(shapes.At(j)) == 'R' && EncodedRow.At(2 * j - 1) == '0' && EncodedRow.At(2 * j) == '0') return true;
    return false;
}

void AskShapes() {
    for (;;) {
        screen::Text<7> shapes;
        if (shell::CurrentCommand != 'C') shapes = LevelShapes[RowNumber].View();
        shell::AskInField(shapes, ShapeChars, 17, 5, 7, 30, 142);
        if (shell::Abandoned) return;
        if (CellCount(shapes) != 7) {
            ShapeMessage("Incorrect combination.");
            shell::ErrorCue();
            continue;
        }
        if (BlackRectangle(shapes)) {
            ShapeMessage("Black MUST be a square.");
            shell::ErrorCue();
            continue;
        }
        for (std::size_t j = 1; j <= shapes.Length() && 2 * j <= EncodedRow.Length(); ++j)
            if (Upper(shapes.At(j)) == 'R') EncodedRow.At(2 * j - 1) = static_cast<char>(EncodedRow.At(2 * j - 1) + 2);
        return;
    }
}

}  // namespace

void EditRowColours() {
    shell::AskInField(RowEntry, ColourChars, shell::area::BoardColumn, static_cast<uint8_t>(EntryRow()),
                      shell::area::BoardWidth, 14, 131);
}

int ColourNumber(char first, char second) {
    for (int k = 0; k < 17; ++k)
        if (ColourCodes[k][0] == first && ColourCodes[k][1] == second) return k == 16 ? BlankPair : k;
    return NoCode;
}

void EnterRow() {
    EntryLength = static_cast<uint8_t>(RowEntry.Length());
    std::string padded;
    for (char c : RowEntry.View()) padded += Upper(c);
    padded.resize(14, ' ');
    RowEntry = padded;

    CheckColours();
    if (shell::Abandoned) return;
    OpenShapeWindow();
    AskShapes();
    if (shell::Abandoned) {
        screen::CloseWindow();
        return;
    }

    screen::SetTextColour(137);
    ShapeMessage("Press any key to continue.");
    shell::WaitKeyAndFlush();
    shell::SuccessCue();
    screen::CloseWindow();
}

}  // namespace levels
