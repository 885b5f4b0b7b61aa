// What the user must see: the main screen and the three help pages, cell by cell.
// Text rows as shown on an 80 x 25 terminal; colour rows give each cell's PC colour as a hex digit
// ('.' where a blank shows no foreground). The command field's cell shows its letter in the picture.
#pragma once
#include <string>

#include "support/golden_screens.h"
#include "vterm_session.h"

namespace e2e {

// The main screen after start-up, the first prompt showing "C": the main form as a terminal shows
// it, where a full block is a blank in its colour.
inline const Rows MainScreenText = [] {
    // The lambda runs once, when MainScreenText is initialised, so the rows can be edited here and
    // still end up in a const object. The edits below touch only this local copy; golden::MainForm
    // itself keeps its full blocks.
    Rows rows = SplitRows(golden::MainForm);
    // The rows are UTF-8, where the full block takes three bytes but fills one screen cell.
    // Replacing exactly 3 bytes with one space keeps the cell count while the string gets two
    // bytes shorter: a row of 80 cells with four blocks and otherwise plain ASCII goes from 88
    // bytes to 80. Replacing fewer bytes would leave broken UTF-8 behind and shift the rest of the
    // row. The search starts again from the row's beginning each time and still ends, because
    // every pass removes one block and the space put in never matches. The row must be taken by
    // reference, or the changes would be lost.
    for (std::string& row : rows)
        for (std::size_t at; (at = row.find("\u2588")) != std::string::npos;) row.replace(at, 3, " ");
    // Row and column count from 1: row 4, column 33 is the cell that holds the lone "e" in
    // MainScreenFg and the "0" just before the "4" in MainScreenBg, so the three pictures must
    // change together if the field moves. The letter is part of the expected text because the
    // tests compare the whole screen again after refused keys, and that comparison also shows that
    // the offered "C" was left untouched.
    return WithCell(rows, 4, 33, "C");
}();

// Foreground colours of the main screen.
inline const Rows MainScreenFg = SplitRows(R"SCREEN(
ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff
f......................aaaaaaaaaaaa.a.aaaa.aaaaaaaaaaa.........................f
f..............................................................................f
f................aaaaaa.aaaaaaa.e.faaaaa.faaaaa.faaa.faaa.faaaaaa..............f
f..............................................................................f
f........bbbbbb.b.bbbbbb........aaaaaaa.aaaaa...............bbbb...............f
f..............................................................................f
f.........aaaaa.aaaaaaaa...............................aaaaa.aaaaaaaaa.........f
f.................................................cccccc.ccccc.................f
f..................................................cccccc.ccc..................f
f...........aaaaa.aaaaa............................cccccccccc..................f
f..........................................................aaaaa.aaaaa.........f
f............................................................cccc..............f
f.............................................................cc...............f
f.....................aaaa.........................aaaa........................f
f........bbbbb......ff.........fffff.fff.fffff......ee.ff......bbbbbbbb........f
f.........bbbb......ff.ee...........................ee.ff......bbbbbbbbb.......f
f........bbbbb......ff.ee...........................ee.ff......bbbbbbbbbb......f
f.........bbbb......ff.ee...........................ee.ff......bbbbbbbbb.......f
f..........bbb......ff.ee...........................ee.ff......bbbbbbbb........f
f......bbbbbbb......ff.ee...........................ee.ff......bbbbbbbbbbbb....f
f........bbbbb......ff.ee...........................ee.ff......bbbbbb..........f
f....bbbbbbbbb......ff.ee...........................ee.ff......bbbbb...........f
f.....ccccc.ccccccc.cc.................................cc.ccccc.ccccccc........f
ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff
)SCREEN");

// Background colours of the main screen.
inline const Rows MainScreenBg = SplitRows(R"SCREEN(
11111111111111111111111111111111111111111111111111111111111111111111111111111111
11111111111111111111114444444444444444444444444444444441111111111111111111111111
11111111111111111111111111111111111111111111111111111111111111111111111111111111
11111111111111111111111111111111014111111411111141111411114111111111111111111111
11111111111111111111111111111111111111111111111111111111111111111111111111111111
11111111444444444444444441111111000000000000011111111111111444444111111111111111
11111111111111111111111111111111111111111111111111111111111111111111111111111111
11111111111111111111111111111111111111111111111111111111111111111111111111111111
11111111111000000000000111111111111111111111111111111111111111100000000000011111
11111111111111111111111111111111111111111111111111111111111111100000000000011111
11111111111111111111111111111111111111111111111111111111111111100000000000011111
11111111111111111001111111111111111111111111111111111111111111111111111111111111
11111111111111111111111111111111111111111111111111111111111111111100111111111111
11111111111111111111111111111111111111111111111111111111111111111100111111111111
11111111111111111111111111111111111111111111111111111111111111111111111111111111
11111111111111100001111001111110000000000000001111110011118888111111111111111111
11111111111111111111111001111111111111111111111111110011119999111111111111111111
1111111111111112222111100111111111111111111111111111001111aaaa111111111111111111
1111111111111113333111100111111111111111111111111111001111bbbb111111111111111111
1111111111111114444111100111111111111111111111111111001111cccc111111111111111111
1111111111111115555111100111111111111111111111111111001111dddd111111111111111111
1111111111111116666111100111111111111111111111111111001111eeee111111111111111111
1111111111111117777111100111111111111111111111111111001111ffff111111111111111111
11111111111111111111111111111111111111111111111111111111111111111111111111111111
11111111111111111111111111111111111111111111111111111111111111111111111111111111
)SCREEN");

// Help page 1 with its header and footer.
inline const Rows HelpPage1Text = SplitRows(R"SCREEN(
╒══════════════════════════════════════════════════════════════════════════════╕
│  Page 1 of 3.            KALEIDOBLOCK  - FILE MAINTENANCE                    │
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
│                     ↓ = NEXT : ↑ = PREV : Esc = EXIT                         │
╘══════════════════════════════════════════════════════════════════════════════╛
)SCREEN");

// Foreground colours of help page 1.
inline const Rows HelpPage1Fg = SplitRows(R"SCREEN(
cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc
c..eeee.e.ee.ee............aaaaaaaaaaaa..a.aaaa.aaaaaaaaaaa....................c
c..............................................................................c
c..aaaaaaaaaaaa.aaaaaaaaaaaaaaaa.aa.a.aaaaaaa.aaaa.aaaaaa.aaa.aa.aaaaaa.aaaaaa.c
c.aaaaaaa.aaa.aaaaaaaa.aaaa.aaa.aa.aaa.aaaaa..aaaaaaaaaaaa.aaaaa...aaaaaaa.aaa.c
c.aa.aaaaaaa.aa.aaaa.aaaa.aaa.aaa.aaa.aaaaaaa.aaaaa.aaa.a.aa.aaaaaa.a.aaaaaaaa.c
c.aaa.aaa.aa.aaaaaaa.aaaaaaaaa.................................................c
c..............................................................................c
c..aa.aaaaaa.a.aaaaaa.aaa.aaaaa.aaaa.aa.aaaaa.a.aaaaaaaa.aaaaaaaa.aaaaaa..aaaa.c
c.aaa.aaaaa.aaaaa.aaaa.aaa.aaaaaa..aaa.a..aaaaaaaaa..aaaaaaaa.aaaaaa..aaaa.aaa.c
c.aaaaa.aaaaa.aaaa.aaa.aaaa.aaaaaaaaaaaa.aaaaaaaaaa............................c
c..............................................................................c
c.......................aaa.aaa.aaa.aaaaaaaaa.aaaaaaaa.........................c
c..............................................................................c
c.....b.a.aaaaaa.a.aaa.aaaaaa...........b.a.aaaaaa.aa.aaaaaaaa.aaaaaa..........c
c.....b.a.aaaa.aaa.aaaaaaaa.aaaaaaa.....b.a.aaaaa..............................c
c.....b.a.aaaaaa.aaaaa.aaa.aaaaaaa.aaa.aaaaa...................................c
c..............................................................................c
c..aa.aaa.aaaaaaa.aaaaa.aaa.aaaaaaaaa..aaaaaaaaa.aaaaaa.aa.aaaa.aaaaaa.aaaaaaa.c
c.aaa.aaaa.a.aaaaaa.aa.aaa.aaaaaaaa.aaaaa......................................c
c.......aaaaaaaa.aaaaaaaa.aaaaaa.a.aaaaaaaaaaa.................................c
c.......aaaaaaaaa.aaaaaaaa.aaaaaa.a.aaaaaaaaa..................................c
c.......aaaaaaaaaa.aaaa.a.aaaaaaaaa............................................c
c.....................c.c.cccc.c.c.c.cccc.c.ccc.c.cccc.........................c
cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc
)SCREEN");

// Background colours of help page 1.
inline const Rows HelpPage1Bg = SplitRows(R"SCREEN(
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00111111111111110000000000444444444444444444444444444444444400000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
)SCREEN");

// Help page 2 with its header and footer.
inline const Rows HelpPage2Text = SplitRows(R"SCREEN(
╒══════════════════════════════════════════════════════════════════════════════╕
│  Page 2 of 3.         KALEIDOBLOCK - FILE MAINTENANCE                        │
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
│                     ↓ = NEXT : ↑ = PREV : Esc = EXIT                         │
╘══════════════════════════════════════════════════════════════════════════════╛
)SCREEN");

// Foreground colours of help page 2.
inline const Rows HelpPage2Fg = SplitRows(R"SCREEN(
cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc
c..eeee.e.ee.ee.........aaaaaaaaaaaa.a.aaaa.aaaaaaaaaaa........................c
c..............................................................................c
c..aa.aaaaaa.a.aaaaaaaa.aaa.aaa.aa.aaaaaaa.aaaa.aaaaaaa.a.aaaaaa.aa.a.aaa.aaaa.c
c.aaa.aaa.aaaa...aaa.aaa.aaa.aaa.aaaaaaaaa.aaaaa.aa.aaa.aaaaa.aaaa.aa.aaa.aaaa.c
c.aaa.aaaaaaaa.aaaa.aaaaaaa.aa.aaaa.aa.aaaaaaaaaaa..aaaaa.aaa.aaaa.aaaaaaa.aaa.c
c.aaaaaaaa.aaa.aaaaaaaaa.aaaaaaa.aaa.aaa.aaaa.aaaaa.aaaa.aaa.aaaaaaaa..........c
c..............................................................................c
c..aaa.aaaa.aa.aaa.a.aaa.aaaa.aa.aaaaa.aaaaaaaaaa.aaa.aaaaaaaaa.aaaaaaaaaa.aaa.c
c.aaaaaa..aaaaa.aa.aaa.aaaaaaaa.aaaaa..aa.aaa.aaa.aaaaaaaaa..aaaaaaaaa.aaaa.aa.c
c.aaa.aaa.aaaaaaa.aaaa.aaaa.aaa.aaaaaaa.aaaa.aa................................c
c..............................................................................c
c........bb.bbbbbbbbbbbbb.bbbbbbbbbbb.bbbbbbbbbbbbbbbbbb.......................c
c..............................................................................c
c..aaaaaa.aaa.aaaaa.aaaaa.aa.aaaaaa.a.aaaaaa.aaa.aaaa.aa.aa....................c
c.....aa.aaaa.aaa.aa.aaa.aa.aaaaaa.aaa.aaaaa.aaaaaa............................c
c.....aa.aaaaaa.a.aaa.aaaaa.aaaaaa.............................................c
c.....aa.aaaa.aaaaaaaa.aaaaaaaa.aaaaaa.aaaaaaaa.aaa.aaaaa.aaaaaa...............c
c.....aa.aaaaa.aaa.aaaaaaa.aaa.aaa.a.aaaaaaaaaaaaaaa.aaa.aaa.aaaaa.aaaa........c
c.....aaa.aaaaa.a.aa.a.aaa.aaaaaa.aa.aaaaaaaaa.aaa.aaaa.aaaaa.aa.aaa.aaaa......c
c.....aa.aaaaaa.aaaaa.a.aaa.aa.aaa.aaaa.aaaa...................................c
c.....aa.aaaaaa.aaaaa.aaa.aaa.aaa.aaaaaaaaa.aaaaaaaa.aaaaaa.aaaaaaa.aaaaaaaaaa.c
c.....aa.aaaaaa.a.aaa.aaaaa.aaaaaa.............................................c
c.....................c.c.cccc.c.c.c.cccc.c.ccc.c.cccc.........................c
cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc
)SCREEN");

// Background colours of help page 2.
inline const Rows HelpPage2Bg = SplitRows(R"SCREEN(
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00111111111111110000000444444444444444444444444444444444000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
)SCREEN");

// Help page 3 with its header and footer.
inline const Rows HelpPage3Text = SplitRows(R"SCREEN(
╒══════════════════════════════════════════════════════════════════════════════╕
│  Page 3 of 3.         KALEIDOBLOCK - FILE MAINTENANCE                        │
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
│                     ↓ = NEXT : ↑ = PREV : Esc = EXIT                         │
╘══════════════════════════════════════════════════════════════════════════════╛
)SCREEN");

// Foreground colours of help page 3.
inline const Rows HelpPage3Fg = SplitRows(R"SCREEN(
cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc
c..eeee.e.ee.ee.........aaaaaaaaaaaa.a.aaaa.aaaaaaaaaaa........................c
c..............................................................................c
c.....aa.aaaa.aa.aa.aaa.aa.aaaaaa.aaa.aaaaa.aaaaaa.............................c
c.....aa.aaaa.aaa.aaaaa.aaa.aaaa.aaaa.aaaaaaa.aa.aaaa.aaaa.aaa.aaaaaaa..aaaaaa.c
c........aa.aaaaaaaaaa.aaaaaaa.aaaa.aaaa.aaaaaaa.aa.aaa.aaa.aaaa.aaaaaaaaaaaaa.c
c....aaa.aa.aaa.aa.aaa.aaaa.aaa.aaaaaaaaaaaaaaa.aaaa.aa.aaa.aaaa.aaaa.aa.aaaaa.c
c........aaaa.aaa.aa.aaa.aa.aaaaaa.aaa.aaaaa.aaaaaa............................c
c....aaa.aaaaaa.a.aaaa.aaaaaaa.aaa.aaaaa.aaaaaa................................c
c....aaa.aaaaa.aaaaaaaaaaa.aaaaaaaa.aa.aaaa.aa.aa.aaaaaaaaa....................c
c....aaa.aaaaa.aaaaa.aaaaaa.aaa.aaaa.aa.aaaaaaa...aa.aaa.aaaaaa.aaaaaa.aaaa.aa.c
c........aaa.aaaaaaaa.aaaaa....................................................c
c....aaa.aaa.aaa.aaaaaaa.aaaa.aaaa.aaa.aa.aaaaa.aa.aaa.aaa.aaaa.aa.aaa.aaaaaaa.c
c........aaa.aaaaa.aaa.aaaa.aa.aaaaa.aa.aaa.aaaaaa..aaaa.aa.aaa.aaaaaa.aaa.aaa.c
c........aa.aaaaaaa............................................................c
c....aaa.aaaa.aaa.aaaaaa.aaaaa.aa.aaa.aaaaaaaaaaa.aaaa.a.aaaa.aaaaa.aaaaa.aaaa.c
c........aaa.aaa.aa.aaaaa.aaaaa.aaaaaa..aaaa.a.a.aaa.aaaa.aaaaa.a.aaaaa.aaaaaa.c
c....aaa.aaaaaa.aaaa.aa.aaa.aaaa.aaaa..........................................c
c....aaa.aaaaaa.aaaaa.aaa.aaaaa.aaa.aaa.aaaaaaaaa.aaaa.aaaa.aaa.aaaaaaa........c
c..............................................................................c
c..aaa.aaa.aaaa.aaaaaaaa..aaaa.aaa.aaaa.aa.aaaa..aaaaaa.aa.a.aaaa..aaaa.aaaaaa.c
c.aaaaaa.aaa.aa.aaaaaaaa.aaaa.aaa.aa.aaaaaaa.aaaa.aaaaaaa.aa.aaaaaaaa..........c
c..............................................................................c
c.....................c.c.cccc.c.c.c.cccc.c.ccc.c.cccc.........................c
cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc
)SCREEN");

// Background colours of help page 3.
inline const Rows HelpPage3Bg = SplitRows(R"SCREEN(
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00111111111111110000000444444444444444444444444444444444000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
00000000000000000000000000000000000000000000000000000000000000000000000000000000
)SCREEN");

}  // namespace e2e
