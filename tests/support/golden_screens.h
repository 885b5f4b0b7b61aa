// The program's screens as the user sees them, one picture each, read by every test that needs it:
// code page 437 glyphs in UTF-8, one line a screen row.
#pragma once

namespace golden {

// The main window over a cleared screen and the main form in it: the boards' cells as full blocks,
// the command field empty.
constexpr const char* MainForm = R"(
╒══════════════════════════════════════════════════════════════════════════════╕
│                      KALEIDOBLOCK - FILE MAINTENANCE                         │
│                                                                              │
│                Choose action.   Create Modify Swap Help Finish.              │
│                                                                              │
│        CREATE / MODIFY        CURRENT DATA.               SWAP               │
│                                                                              │
│         Enter filename                               Enter filenames         │
│                                                 layout start                 │
│                                                  layout end                  │
│           Enter level                            scoreboard                  │
│                                                          Enter level         │
│                                                            from              │
│                                                             to               │
│                     Mono                         Mono                        │
│        BLACK      BK         ENTER NEW DATA.      XX DG ████ DARKGREY        │
│         BLUE      BL $$                           OO LB ████ LIGHTBLUE       │
│        GREEN      GR ZZ                           ♥♥ LG ████ LIGHTGREEN      │
│         CYAN      CY YY                           II LC ████ LIGHTCYAN       │
│          RED      RE --                           ☺☺ LR ████ LIGHTRED        │
│      MAGENTA      MA ==                           ++ LM ████ LIGHTMAGENTA    │
│        BROWN      BR ??                           :: YE ████ YELLOW          │
│    LIGHTGRAY      LA HH                           ♣♣ WH ████ WHITE           │
│     ENTER LETTERS ^^                                 ^^ ENTER LETTERS        │
╘══════════════════════════════════════════════════════════════════════════════╛
)";

// The help window over a cleared screen and each help page's form in it (the pager adds the page
// number and the keys).
constexpr const char* HelpPages[3] = {
    R"(
╒══════════════════════════════════════════════════════════════════════════════╕
│                          KALEIDOBLOCK  - FILE MAINTENANCE                    │
│                                                                              │
│  Kaleidoblock Maintenance(KBM) is a program that allows you to easily create │
│ puzzles and patterns that can be run using  Kaleidoblock (KB).   Besides the │
│ 25 puzzles on this disk you can add puzzles 26-99 and / or create a complete │
│ new set of puzzles yourself.                                                 │
│                                                                              │
│  To create a puzzle you first need to enter a starting position layout  (how │
│ the board looks when you start)  and a  finishing  position layout  (how the │
│ board looks when you have successfully finished).                            │
│                                                                              │
│                       KBM has the following options.                         │
│                                                                              │
│     C - Create a new level.           M - Modify an existing level.          │
│     S - Swap two existing levels.     H - Help.                              │
│     F - Finish using the program and exit.                                   │
│                                                                              │
│  To add puzzles 26-99 the following  filenames should be used whilst running │
│ KBM with a backup of the original disk.                                      │
│       Starting position layout - KBSTART.DAT                                 │
│       Finishing position layout - KBEND.DAT                                  │
│       Scoreboard file - KBSCR.DAT                                            │
│                                                                              │
╘══════════════════════════════════════════════════════════════════════════════╛
)",
    R"(
╒══════════════════════════════════════════════════════════════════════════════╕
│                       KALEIDOBLOCK - FILE MAINTENANCE                        │
│                                                                              │
│  To create a complete new set of puzzles copy KBM.EXE & KB.EXE to a new disk │
│ and run KBM.   You can use the filenames shown on the prior page or use your │
│ own (maximum name allowed is only 14 positions).  After you have created the │
│ starting and finishing layouts you can play using your own puzzles.          │
│                                                                              │
│  You need to use a new disk to avoid destroying the AUTOPLAY, scoreboard and │
│ layout  files on the original disk.  If you use different  filenames then to │
│ run the program with your new puzzles type :-                                │
│                                                                              │
│        KB YOURSTARTNAME YOURENDNAME YOURSCOREBOARDNAME                       │
│                                                                              │
│  Follow the steps below to create a puzzle and test it :-                    │
│     1) Type KBM at the A: prompt and press enter.                            │
│     2) Select C and press enter.                                             │
│     3) Type starting position layout filename and press enter.               │
│     4) Enter the letters for the 7 colours/symbols for the first row.        │
│     4A) Enter s or r for square or rectangle for each shape in the row.      │
│     5) Repeat steps 4 and 4A for rows 2-7.                                   │
│     6) Repeat steps 2-5 for the finishing position layout (Change filename). │
│     7) Select F and press enter.                                             │
│                                                                              │
╘══════════════════════════════════════════════════════════════════════════════╛
)",
    R"(
╒══════════════════════════════════════════════════════════════════════════════╕
│                       KALEIDOBLOCK - FILE MAINTENANCE                        │
│                                                                              │
│     8) Type KB at the A: prompt and press enter.                             │
│     9) Play the level you have just created to make sure the correct  number │
│        of identified squares have been created to end the game successfully. │
│    10) If you do not like the colours/symbols used or you have made an error │
│        type KBM at the A: prompt and press enter.                            │
│    11) Select M (for modify) and press enter.                                │
│    12) Enter appropriate filename of data to be modified.                    │
│    13) Enter level number you wish to modify.   DO NOT MODIFY LEVELS 1-25 ON │
│        THE ORIGINAL DISK.                                                    │
│    14) All the current data will now be shown in the top half of the screen. │
│        The first row will be shown in the bottom  half of the screen for you │
│        to modify.                                                            │
│    15) Move the cursor along to the appropriate spot & type valid data. When │
│        the row is right press enter.  Type s r for each shape & press enter. │
│    16) Repeat step 15 for rows 2-7.                                          │
│    17) Repeat steps 7-9 until you are satisfied with your new puzzle.        │
│                                                                              │
│  Use the swap function  when you wish to swap  levels in a set.  This option │
│ allows you to sequence your set of puzzles from easiest to hardest.          │
│                                                                              │
│                                                                              │
╘══════════════════════════════════════════════════════════════════════════════╛
)",
};

// The shape window as it opens for a new row, screen columns 20 to 60, rows 5 to 15: its shape field
// empty, no message yet.
constexpr int ShapeWindowLeft = 20, ShapeWindowTop = 5;
// The corners follow from the size: 41 glyphs from column 20 end at 20 + 41 - 1 = 60, and 11 rows
// from row 5 end at 15, so a change to the picture's size or place must keep these numbers in
// step. The seven underscores are expected screen characters, not placeholders; they stand in
// columns 37 to 43 of row 10. picture::Lines drops just the line break after the opening bracket
// and the one before the closing bracket, so an extra blank line would count as a row. Frame
// glyphs take several bytes in UTF-8, so a row's byte length is not its width.
constexpr const char* ShapeWindow = R"(
╒═══════════════════════════════════════╕
│   Enter shape. R=rectangle S=square.  │
│    Must = 7 squares. Rectangle = 2.   │
│        Black MUST be a square.        │
│                                       │
│                _______                │
│                                       │
│                                       │
│                                       │
│                                       │
╘═══════════════════════════════════════╛
)";

}  // namespace golden
