/*
 * Holds the fixed texts and field backgrounds of the help pages and the main form as one constant
 * array. DrawForm walks a range of it by index and DrawRecord writes each entry, so array order is
 * drawing order and a later record overwrites an earlier one on the same cells. The ranges in
 * forms.h address records by position: 0 to 23, 24 to 42 and 43 to 61 for help, 62 to 161 for the
 * main form. The main form's field records share their cells with area::Fields and with the
 * command prompt at (32, 3), so a field has to move in both places.
 */
#include <iterator>

#include "shell/forms.h"

namespace shell {

// The texts are code page 437 bytes; the colour legend's glyphs are written as their codes.
constexpr FormRecord FormTable[] = {
    // kind x   y  attr len text
    // Help page 1
    {'T',  26,  1, 0x4A, 34, " KALEIDOBLOCK  - FILE MAINTENANCE "},  // 0
    {'T',   3,  3, 0x0A, 75, "Kaleidoblock Maintenance(KBM) is a program that allows you to easily create"},  // 1
    {'T',   2,  4, 0x0A, 76, "puzzles and patterns that can be run using  Kaleidoblock (KB).   Besides the"},  // 2
    {'T',   2,  5, 0x0A, 76, "25 puzzles on this disk you can add puzzles 26-99 and / or create a complete"},  // 3
    {'T',   2,  6, 0x0A, 76, "new set of puzzles yourself.                                                "},  // 4
    {'T',   3,  8, 0x0A, 75, "To create a puzzle you first need to enter a starting position layout  (how"},  // 5
    {'T',   2,  9, 0x0A, 76, "the board looks when you start)  and a  finishing  position layout  (how the"},  // 6
    {'T',   2, 10, 0x0A, 76, "board looks when you have successfully finished).                           "},  // 7
    {'T',  24, 12, 0x0A, 30, "KBM has the following options."},  // 8
    {'T',   6, 14, 0x0B,  1, "C"},  // 9
    {'T',   8, 14, 0x0A, 30, "- Create a new level.         "},  // 10
    {'T',  40, 14, 0x0B,  1, "M"},  // 11
    {'T',  42, 14, 0x0A, 30, "- Modify an existing level.   "},  // 12
    {'T',   6, 15, 0x0B,  1, "S"},  // 13
    {'T',   8, 15, 0x0A, 30, "- Swap two existing levels.   "},  // 14
    {'T',  40, 15, 0x0B,  1, "H"},  // 15
    {'T',  42, 15, 0x0A,  7, "- Help."},  // 16
    {'T',   6, 16, 0x0B,  1, "F"},  // 17
    {'T',   8, 16, 0x0A, 36, "- Finish using the program and exit."},  // 18
    {'T',   3, 18, 0x0A, 75, "To add puzzles 26-99 the following  filenames should be used whilst running"},  // 19
    {'T',   2, 19, 0x0A, 39, "KBM with a backup of the original disk."},  // 20
    {'T',   8, 20, 0x0A, 38, "Starting position layout - KBSTART.DAT"},  // 21
    {'T',   8, 21, 0x0A, 37, "Finishing position layout - KBEND.DAT"},  // 22
    {'T',   8, 22, 0x0A, 27, "Scoreboard file - KBSCR.DAT"},  // 23
    // Help page 2: record 33 writes "KB" over the first two characters of record 32
    {'T',  23,  1, 0x4A, 33, " KALEIDOBLOCK - FILE MAINTENANCE "},  // 24
    {'T',   3,  3, 0x0A, 75, "To create a complete new set of puzzles copy KBM.EXE & KB.EXE to a new disk"},  // 25
    {'T',   2,  4, 0x0A, 76, "and run KBM.   You can use the filenames shown on the prior page or use your"},  // 26
    {'T',   2,  5, 0x0A, 76, "own (maximum name allowed is only 14 positions).  After you have created the"},  // 27
    {'T',   2,  6, 0x0A, 76, "starting and finishing layouts you can play using your own puzzles.         "},  // 28
    {'T',   3,  8, 0x0A, 75, "You need to use a new disk to avoid destroying the AUTOPLAY, scoreboard and"},  // 29
    {'T',   2,  9, 0x0A, 76, "layout  files on the original disk.  If you use different  filenames then to"},  // 30
    {'T',   2, 10, 0x0A, 76, "run the program with your new puzzles type :-                               "},  // 31
    {'T',   9, 12, 0x0B, 60, "ZR YOURSTARTNAME YOURENDNAME YOURSCOREBOARDNAME             "},  // 32
    {'T',   9, 12, 0x0B,  2, "KB"},  // 33
    {'T',   3, 14, 0x0A, 75, "Follow the steps below to create a puzzle and test it :-                   "},  // 34
    {'T',   6, 15, 0x0A, 72, "1) Type KBM at the A: prompt and press enter.                           "},  // 35
    {'T',   6, 16, 0x0A, 30, "2) Select C and press enter.  "},  // 36
    {'T',   6, 17, 0x0A, 72, "3) Type starting position layout filename and press enter.              "},  // 37
    {'T',   6, 18, 0x0A, 72, "4) Enter the letters for the 7 colours/symbols for the first row.       "},  // 38
    {'T',   6, 19, 0x0A, 72, "4A) Enter s or r for square or rectangle for each shape in the row.     "},  // 39
    {'T',   6, 20, 0x0A, 72, "5) Repeat steps 4 and 4A for rows 2-7.                                  "},  // 40
    {'T',   6, 21, 0x0A, 72, "6) Repeat steps 2-5 for the finishing position layout (Change filename)."},  // 41
    {'T',   6, 22, 0x0A, 72, "7) Select F and press enter.                                            "},  // 42
    // Help page 3
    {'T',  23,  1, 0x4A, 33, " KALEIDOBLOCK - FILE MAINTENANCE "},  // 43
    {'T',   6,  3, 0x0A, 72, "8) Type KB at the A: prompt and press enter.                            "},  // 44
    {'T',   6,  4, 0x0A, 72, "9) Play the level you have just created to make sure the correct  number"},  // 45
    {'T',   9,  5, 0x0A, 69, "of identified squares have been created to end the game successfully."},  // 46
    {'T',   5,  6, 0x0A, 73, "10) If you do not like the colours/symbols used or you have made an error"},  // 47
    {'T',   9,  7, 0x0A, 69, "type KBM at the A: prompt and press enter.                           "},  // 48
    {'T',   5,  8, 0x0A, 73, "11) Select M (for modify) and press enter.                               "},  // 49
    {'T',   5,  9, 0x0A, 73, "12) Enter appropriate filename of data to be modified.                   "},  // 50
    {'T',   5, 10, 0x0A, 73, "13) Enter level number you wish to modify.   DO NOT MODIFY LEVELS 1-25 ON"},  // 51
    {'T',   9, 11, 0x0A, 30, "THE ORIGINAL DISK.            "},  // 52
    {'T',   5, 12, 0x0A, 73, "14) All the current data will now be shown in the top half of the screen."},  // 53
    {'T',   9, 13, 0x0A, 69, "The first row will be shown in the bottom  half of the screen for you"},  // 54
    {'T',   9, 14, 0x0A, 69, "to modify.                                                           "},  // 55
    {'T',   5, 15, 0x0A, 73, "15) Move the cursor along to the appropriate spot & type valid data. When"},  // 56
    {'T',   9, 16, 0x0A, 69, "the row is right press enter.  Type s r for each shape & press enter."},  // 57
    {'T',   5, 17, 0x0A, 73, "16) Repeat step 15 for rows 2-7.                                         "},  // 58
    {'T',   5, 18, 0x0A, 73, "17) Repeat steps 7-9 until you are satisfied with your new puzzle.       "},  // 59
    {'T',   3, 20, 0x0A, 75, "Use the swap function  when you wish to swap  levels in a set.  This option"},  // 60
    {'T',   2, 21, 0x0A, 76, "allows you to sequence your set of puzzles from easiest to hardest.         "},  // 61
    // Main form: title, menu line, headings, prompts and input fields
    {'T',  22,  1, 0x4A, 29, " KALEIDOBLOCK - FILE MAINTENANCE "},  // 62: drawn whole, all 33 characters
    {'T',  17,  3, 0x1A, 14, "Choose action."},  // 63
    {'F',  32,  3, 0x00,  1, ""},  // 64
    {'T',  34,  3, 0x4F,  1, "C"},  // 65
    {'T',  35,  3, 0x1A,  5, "reate"},  // 66
    {'T',  41,  3, 0x4F,  1, "M"},  // 67
    {'T',  42,  3, 0x1A,  5, "odify"},  // 68
    {'T',  48,  3, 0x4F,  1, "S"},  // 69
    {'T',  49,  3, 0x1A,  3, "wap"},  // 70
    {'T',  53,  3, 0x4F,  1, "H"},  // 71
    {'T',  54,  3, 0x1A,  3, "elp"},  // 72
    {'T',  58,  3, 0x4F,  1, "F"},  // 73
    {'T',  59,  3, 0x1A,  6, "inish."},  // 74
    {'T',   8,  5, 0x4B, 17, " CREATE / MODIFY "},  // 75
    {'T',  32,  5, 0x0A, 13, "CURRENT DATA."},  // 76
    {'T',  59,  5, 0x4B,  6, " SWAP "},  // 77
    {'T',  10,  7, 0x1A, 14, "Enter filename"},  // 78
    {'T',  55,  7, 0x1A, 15, "Enter filenames"},  // 79
    {'F',  11,  8, 0x02, 12, ""},  // 80
    {'T',  50,  8, 0x1C, 12, "layout start"},  // 81
    {'F',  63,  8, 0x02, 12, ""},  // 82
    {'T',  51,  9, 0x1C, 10, "layout end"},  // 83
    {'F',  63,  9, 0x02, 12, ""},  // 84
    {'T',  12, 10, 0x1A, 11, "Enter level"},  // 85
    {'T',  51, 10, 0x1C, 10, "scoreboard"},  // 86
    {'F',  63, 10, 0x02, 12, ""},  // 87
    {'F',  17, 11, 0x02,  2, ""},  // 88
    {'T',  59, 11, 0x1A, 11, "Enter level"},  // 89
    {'T',  61, 12, 0x1C,  4, "from"},  // 90
    {'F',  66, 12, 0x02,  2, ""},  // 91
    {'T',  62, 13, 0x1C,  2, "to"},  // 92
    {'F',  66, 13, 0x02,  2, ""},  // 93
    {'T',  22, 14, 0x1A,  4, "Mono"},  // 94
    {'T',  51, 14, 0x1A,  4, "Mono"},  // 95
    // Colour legend: rows 15-22 carry colour c on the left and c + 8 on the right; blue has no left sample.
    {'T',   5, 15, 0x1B,  9, "    BLACK"},  // 96
    {'T',  15, 15, 0x0F,  4, "    "},  // 97
    {'T',  20, 15, 0x1F,  2, "BK"},  // 98
    {'T',  23, 15, 0x02,  2, "  "},  // 99: black's pair is two blanks, green on black
    {'T',  31, 15, 0x0F, 15, "ENTER NEW DATA."},  // 100
    {'T',  52, 15, 0x0E,  2, "XX"},  // 101
    {'T',  55, 15, 0x1F,  2, "DG"},  // 102
    {'T',  58, 15, 0x08,  4, "\xDB\xDB\xDB\xDB"},  // 103
    {'T',  63, 15, 0x1B, 12, "DARKGREY    "},  // 104
    {'T',   5, 16, 0x1B,  9, "     BLUE"},  // 105
    {'T',  20, 16, 0x1F,  2, "BL"},  // 106
    {'T',  23, 16, 0x0E,  2, "$$"},  // 107
    {'T',  52, 16, 0x0E,  2, "OO"},  // 108
    {'T',  55, 16, 0x1F,  2, "LB"},  // 109
    {'T',  58, 16, 0x09,  4, "\xDB\xDB\xDB\xDB"},  // 110
    {'T',  63, 16, 0x1B, 12, "LIGHTBLUE   "},  // 111
    {'T',   5, 17, 0x1B,  9, "    GREEN"},  // 112
    {'T',  15, 17, 0x2F,  4, "    "},  // 113
    {'T',  20, 17, 0x1F,  2, "GR"},  // 114
    {'T',  23, 17, 0x0E,  2, "ZZ"},  // 115
    {'T',  52, 17, 0x0E,  2, "\x03\x03"},  // 116: two hearts
    {'T',  55, 17, 0x1F,  2, "LG"},  // 117
    {'T',  58, 17, 0x0A,  4, "\xDB\xDB\xDB\xDB"},  // 118
    {'T',  63, 17, 0x1B, 12, "LIGHTGREEN  "},  // 119
    {'T',   5, 18, 0x1B,  9, "     CYAN"},  // 120
    {'T',  15, 18, 0x3F,  4, "    "},  // 121
    {'T',  20, 18, 0x1F,  2, "CY"},  // 122
    {'T',  23, 18, 0x0E,  2, "YY"},  // 123
    {'T',  52, 18, 0x0E,  2, "II"},  // 124
    {'T',  55, 18, 0x1F,  2, "LC"},  // 125
    {'T',  58, 18, 0x0B,  4, "\xDB\xDB\xDB\xDB"},  // 126
    {'T',  63, 18, 0x1B, 12, "LIGHTCYAN   "},  // 127
    {'T',   5, 19, 0x1B,  9, "      RED"},  // 128
    {'T',  15, 19, 0x4F,  4, "    "},  // 129
    {'T',  20, 19, 0x1F,  2, "RE"},  // 130
    {'T',  23, 19, 0x0E,  2, "--"},  // 131
    {'T',  52, 19, 0x0E,  2, "\x01\x01"},  // 132: two smiling faces
    {'T',  55, 19, 0x1F,  2, "LR"},  // 133
    {'T',  58, 19, 0x0C,  4, "\xDB\xDB\xDB\xDB"},  // 134
    {'T',  63, 19, 0x1B, 12, "LIGHTRED    "},  // 135
    {'T',   5, 20, 0x1B,  9, "  MAGENTA"},  // 136
    {'T',  15, 20, 0x5F,  4, "    "},  // 137
    {'T',  20, 20, 0x1F,  2, "MA"},  // 138
    {'T',  23, 20, 0x0E,  2, "=="},  // 139
    {'T',  52, 20, 0x0E,  2, "++"},  // 140
    {'T',  55, 20, 0x1F,  2, "LM"},  // 141
    {'T',  58, 20, 0x0D,  4, "\xDB\xDB\xDB\xDB"},  // 142
    {'T',  63, 20, 0x1B, 12, "LIGHTMAGENTA"},  // 143
    {'T',   5, 21, 0x1B,  9, "    BROWN"},  // 144
    {'T',  15, 21, 0x6F,  4, "    "},  // 145
    {'T',  20, 21, 0x1F,  2, "BR"},  // 146
    {'T',  23, 21, 0x0E,  2, "??"},  // 147
    {'T',  52, 21, 0x0E,  2, "::"},  // 148
    {'T',  55, 21, 0x1F,  2, "YE"},  // 149
    {'T',  58, 21, 0x0E,  4, "\xDB\xDB\xDB\xDB"},  // 150
    {'T',  63, 21, 0x1B, 12, "YELLOW      "},  // 151
    {'T',   5, 22, 0x1B,  9, "LIGHTGRAY"},  // 152
    {'T',  15, 22, 0x7F,  4, "    "},  // 153
    {'T',  20, 22, 0x1F,  2, "LA"},  // 154
    {'T',  23, 22, 0x0E,  2, "HH"},  // 155
    {'T',  52, 22, 0x0E,  2, "\x05\x05"},  // 156: two clubs
    {'T',  55, 22, 0x1F,  2, "WH"},  // 157
    {'T',  58, 22, 0x0F,  4, "\xDB\xDB\xDB\xDB"},  // 158
    {'T',  63, 22, 0x1B, 12, "WHITE       "},  // 159
    // The notes under the two columns of colour codes
    {'T',   6, 23, 0x1C, 16, "ENTER LETTERS ^^"},  // 160
    {'T',  55, 23, 0x1C, 16, "^^ ENTER LETTERS"},  // 161
};
// The array bound comes from the extern declaration in forms.h, so the empty brackets in the
// definition still mean 162 elements. A longer list is refused by the compiler, while a shorter
// one gets past this line and is caught by the check on the records below. Adding a record to help
// page 1, for instance, takes FormRecordCount to 163, that page's range to {0, 24}, and both ends
// of each range after it up by one; RangesCoverTheTable in forms.h stops the build if the ranges
// no longer join up.
static_assert(std::size(FormTable) == FormRecordCount, "the form table holds 162 records");

// The declared bound would quietly zero-fill a short list; every real record has a kind.
constexpr bool EveryRecordFilled() {
    // An element without an initialiser has kind 0 and a null text. With 161 records written, the
    // loop would reach index 161, find kind 0 there and return false. The text pointer is tested
    // too because DrawRecord turns a null text into an empty one, so a record without text would
    // leave no trace on the screen. Field records carry "" and pass, since the pointer is compared
    // and not the characters behind it.
    for (const FormRecord& r : FormTable)
        if (r.kind == 0 || r.text == nullptr) return false;
    // True means that each record has a kind and a text pointer, and no more than that. A letter
    // other than T, H or F passes here and then draws nothing in DrawRecord. The length is not
    // compared with the text either: record 62 says 29 for 33 characters and passes, because text
    // is drawn whole, but for an F record the length is the number of blanks written and must be
    // right.
    return true;
}
// The check has to stand in this file: the array is constexpr here, so the compiler can read its
// elements, while forms.h shows other files only an extern const declaration without values. It
// costs nothing at run time.
static_assert(EveryRecordFilled(), "the form table has fewer than 162 records");

}  // namespace shell
