// The main screen's areas, in the main window's coordinates: the fields the level commands ask in,
// the two boards and the message cell. The shell blanks them between commands; the levels use them.
#pragma once
#include <cstdint>

namespace shell {

struct MainField {
    uint8_t column, row, width;
};

namespace area {
// field                                col  row width
constexpr MainField FileName        {11,  8, 12};  // Create/Modify: the layout file
constexpr MainField Level           {17, 11,  2};  // Create/Modify: the level
constexpr MainField SwapStart       {63,  8, 12};  // Swap: the starting-layout file
constexpr MainField SwapFinish      {63,  9, 12};  // Swap: the finishing-layout file
constexpr MainField SwapScoreboard  {63, 10, 12};  // Swap: the scoreboard
constexpr MainField SwapFrom        {66, 12,  2};  // Swap: the level to move
constexpr MainField SwapTo          {66, 13,  2};  // Swap: the level to move it to
constexpr MainField Fields[] = {FileName, Level, SwapStart, SwapFinish, SwapScoreboard, SwapFrom, SwapTo};

// The boards: seven rows of 14 cells each; the upper shows a level's stored rows, the lower is
// where a row's colours are typed, with its refusal mark left of it.
constexpr uint8_t BoardColumn = 31, BoardWidth = 14, BoardRows = 7;
constexpr uint8_t UpperBoardRow = 7, LowerBoardRow = 17;  // each board's first row
constexpr uint8_t MarkColumn = 28;
// "Invalid level" and the no-level message, over the upper board's first row.
constexpr uint8_t MessageColumn = 32, MessageRow = 7;
}  // namespace area

}  // namespace shell
