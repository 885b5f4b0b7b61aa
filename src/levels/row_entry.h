// Row entry: the colour codes of a row, then its shapes in the shape window, built into the stored form.
#pragma once
#include <cstdint>

#include "levels/levels_state.h"
#include "screen/text.h"
#include "screen/windows.h"

namespace levels {

// The shape window of row entry, over the middle of the main screen.
constexpr screen::WindowDefinition ShapeWindow{3, 20, 5, 60, 15, 0, 3, 0x0C};

// Positions 1 to 17 at indexes 0 to 16; a code's colour number is its position minus 1.
extern const char ColourCodes[17][3];
extern const char LowerColourLetters[14];  // "bklgrcyemadwh"
extern const char UpperColourLetters[14];  // "BKLGRCYEMADWH"
extern const char ColourLetterMap[14];     // NUL, then the capitals, indexed by position in either list
extern const screen::CharSet ColourChars;
extern const screen::CharSet ShapeChars;


// The colour field of row RowNumber on the new-data board, editing RowEntry; Create, Modify and the
// colour check all open it.
void EditRowColours();

// Checks RowEntry, asks for the shapes and leaves a valid row in EncodedRow.
void EnterRow();

// The colour number of a two-letter code, -1 for the blank pair, -2 for no code.
int ColourNumber(char first, char second);

}  // namespace levels
