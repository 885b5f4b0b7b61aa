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

}  // namespace golden
