// Every command's --help, byte for byte as it was written by hand, and its first line again under a
// wrong argument: the usage lines are made from the option declarations that parse them.
#include <gtest/gtest.h>

#include <string>

#include "batch/kbm_batch_run.h"

namespace {

using batchrun::Kbm;

// One row of the table, and the table itself in the same declaration: the const after the closing
// brace applies to the array, not to the type. Each row drives two runs of the same command, one
// asking for help and one with a wrong option, and both expected answers come from this row. So a
// reworded help text is changed here in one place, and a changed usage line alters what both runs
// must print. Both members point at string literals, which live as long as the program, so nothing
// has to be freed or copied.
struct HelpCase {
    // The word passed as the first argument. It is also built into the expected error text, twice,
    // so it must be spelt exactly as the command prints its own name.
    const char* command;
    // The whole expected standard output of --help, final newline included; adjacent literals are
    // joined into one string. It must begin with the usage line and hold a newline, since the
    // second run cuts its expected text at the first one. Without a newline, find would give npos,
    // npos + 1 wraps to 0, and the expected usage line would be empty.
    const char* help;
} const HelpCases[] = {
    {"check",
     "usage: kbm check [--start NAME] [--finish NAME] [--scores NAME] [--json] [--strict] [DIR]\n"
     "\n"
     "Reads every file of the level set in DIR (default: the current folder) and prints one finding a\n"
     "line, FILE:LEVEL:ROW: error|warning: text (LEVEL and ROW left out where the finding is about\n"
     "a whole file or level). A sound set prints nothing. No file is changed.\n"
     "\n"
     "  --start NAME   the starting-layout file (default KBSTART.DAT)\n"
     "  --finish NAME  the finishing-layout file (default KBEND.DAT)\n"
     "  --scores NAME  the scoreboard file (default KBSCR.DAT)\n"
     "  DIR, --dir DIR the level set's folder (default: the current folder)\n"
     "  --json         the findings as a JSON array of {file, level, row, severity, text}\n"
     "  --strict       warnings count as errors\n"
     "  --no-wait      while another kbm is changing the set, say so (status 1) instead of waiting\n"
     "\n"
     "Exit status: 0 no error, 1 errors found, 2 the set cannot be read or the arguments are wrong.\n"},
    {"show",
     "usage: kbm show [--start NAME] [--finish NAME] [--plain] [--color WHEN] [--no-wait] [LEVEL ...] [DIR]\n"
     "\n"
     "Prints each level's starting and finishing boards side by side, seven cells a row, a rectangle\n"
     "as one block two cells wide, in the PC colours of the terminal with each shape's colour code on\n"
     "it. With --plain, or when the output is not a terminal, each shape is its colour code and S\n"
     "(square) or R (rectangle). The levels default to all of them. No file is changed.\n"
     "\n"
     "  --start NAME   the starting-layout file (default KBSTART.DAT)\n"
     "  --finish NAME  the finishing-layout file (default KBEND.DAT)\n"
     "  DIR, --dir DIR the level set's folder (default: the current folder)\n"
     "  --plain        text only, whatever the output is\n"
     "  --color WHEN   auto (the default: colours on a terminal, none where NO_COLOR is set), always,\n"
     "                 never\n"
     "  --no-wait      while another kbm is changing the set, say so (status 1) instead of waiting\n"
     "\n"
     "Exit status: 0 shown, 1 a level the set does not have or a change under way (--no-wait), 2 the set\n"
     "cannot be read or the arguments are wrong.\n"},
    {"atlas",
     "usage: kbm atlas [--start NAME] [--finish NAME] [--no-wait] OUT.svg [DIR]\n"
     "\n"
     "Writes one SVG picture of the whole level set: every level numbered, its starting and finishing\n"
     "boards side by side, each shape in its PC colour (the VGA palette), rectangles as one shape two\n"
     "cells wide, and a legend of the colour codes. The same set always gives the same bytes. OUT.svg\n"
     "is replaced if it is there; \"-\" writes the picture to the standard output. No file of the set is\n"
     "changed.\n"
     "\n"
     "  --start NAME   the starting-layout file (default KBSTART.DAT)\n"
     "  --finish NAME  the finishing-layout file (default KBEND.DAT)\n"
     "  DIR, --dir DIR the level set's folder (default: the current folder); OUT.svg stays where it is named\n"
     "  --no-wait      while another kbm is changing the set, say so (status 1) instead of waiting\n"
     "\n"
     "Exit status: 0 written, 1 a change under way (--no-wait), 2 the set cannot be read, the picture cannot be written or the arguments\n"
     "are wrong.\n"},
    {"swap",
     "usage: kbm swap [--dry-run] [-q] [--start NAME] [--finish NAME] [--scores NAME] A B [DIR]\n"
     "\n"
     "Exchanges levels A and B in every file of the level set in DIR (default: the current folder), as\n"
     "the S command does: both layout files, both scoreboard blocks, the best scores and the move files.\n"
     "7 and 07 are the same level; its move file is found under either spelling and keeps it.\n"
     "\n"
     "  --dry-run      print the planned writes and renames, change nothing\n"
     "  -q             say nothing of a change that was made\n"
     "  --start NAME   the starting-layout file (default KBSTART.DAT)\n"
     "  --finish NAME  the finishing-layout file (default KBEND.DAT)\n"
     "  --scores NAME  the scoreboard file (default KBSCR.DAT)\n"
     "  DIR, --dir DIR the level set's folder (default: the current folder)\n"
     "\n"
     "Exit status: 0 done, 1 refused (nothing changed), 2 bad arguments or a file that cannot be read or written.\n"},
    {"move",
     "usage: kbm move [--dry-run] [-q] [--start NAME] [--finish NAME] [--scores NAME] FROM TO [DIR]\n"
     "\n"
     "Takes level FROM out and puts it in at TO; the levels between move up or down by one place. All\n"
     "of a level moves with it, as with the S command: layouts, scoreboard entries, best score, move file.\n"
     "One change of the set, made whole or not at all.\n"
     "\n"
     "  --dry-run      print the planned writes and renames, change nothing\n"
     "  -q             say nothing of a change that was made\n"
     "  --start, --finish, --scores NAME: the set's files, as for kbm swap\n"
     "  DIR, --dir DIR the level set's folder (default: the current folder)\n"
     "\n"
     "Exit status: 0 done, 1 refused (nothing changed), 2 bad arguments or a file that cannot be read or written.\n"},
    {"reorder",
     "usage: kbm reorder [--dry-run] [-q] [--start NAME] [--finish NAME] [--scores NAME] LIST [DIR]\n"
     "       kbm reorder [options] --file FILE [DIR]\n"
     "\n"
     "Puts every level of the set in a new order: LIST names, place by place, the level that comes\n"
     "there, as levels and ranges separated by commas (\"3,1,2,4-10\"; \"99-1\" reverses 99 levels).\n"
     "With --file the levels are read from FILE (- for standard input), one a line; blank lines and\n"
     "lines starting with # are skipped. The list must name every level of the set once.\n"
     "One change of the set, made whole or not at all; the same as the swaps that give that order.\n"
     "\n"
     "  --dry-run      print the planned writes and renames, change nothing\n"
     "  -q             say nothing of a change that was made\n"
     "  --file FILE    read the order from FILE\n"
     "  --start, --finish, --scores NAME: the set's files, as for kbm swap\n"
     "  DIR, --dir DIR the level set's folder (default: the current folder)\n"
     "\n"
     "Exit status: 0 done, 1 refused (nothing changed), 2 bad arguments or a file that cannot be read or written.\n"},
    {"export",
     "usage: kbm export [--raw] [--no-wait] [--start NAME] [--finish NAME] [DIR | FILE]\n"
     "\n"
     "Writes the set's two layout files to standard output as text, one line per row: the colour codes\n"
     "and shapes as they are typed at the row prompts (\"BKBLGRCY SRRR\"), after a \"level N\" line for\n"
     "each level. The same files always give the same text, so it serves as a git textconv. Given a\n"
     "FILE instead of a folder, exports that one layout file (as git's textconv calls it).\n"
     "A row that does not decode is refused with the finding of kbm check, unless --raw keeps it as\n"
     "30 hex digits, which kbm import gives back byte for byte.\n"
     "\n"
     "  --raw          keep rows that do not decode, as raw bytes\n"
     "  --no-wait      while another kbm is changing the set, say so (status 1) instead of waiting\n"
     "  --start NAME   the starting-layout file (default KBSTART.DAT)\n"
     "  --finish NAME  the finishing-layout file (default KBEND.DAT)\n"
     "  DIR, --dir DIR the level set's folder (default: the current folder)\n"
     "\n"
     "Exit status: 0 done, 1 a row does not decode, a change under way (--no-wait) or one that did not\n"
     "finish, 2 bad arguments or a file that cannot be read.\n"},
    {"import",
     "usage: kbm import [--dry-run] [-q] [--empty] [--start NAME] [--finish NAME] FILE [DIR]\n"
     "\n"
     "Rebuilds the set's two layout files from FILE (- for standard input), the text kbm export writes.\n"
     "Every bad line is reported as FILE:LINE: text, and then nothing is written. Both layout files\n"
     "change as one change of the set, made whole or not at all: after a kill or a power cut the next kbm\n"
     "in the folder puts the old pair back. The files keep their permissions. The scoreboard, best scores\n"
     "and move files are left alone; import says so when the number of levels changes. A text that would\n"
     "give a set of at most 99 levels more than 99 is refused, as is one with no level at all.\n"
     "\n"
     "  --dry-run      read and check FILE, say what would change, change nothing\n"
     "  -q             say nothing of a change that was made\n"
     "  --empty        take a text with no level: both layout files become empty\n"
     "  --start NAME   the starting-layout file (default KBSTART.DAT)\n"
     "  --finish NAME  the finishing-layout file (default KBEND.DAT)\n"
     "  DIR, --dir DIR the level set's folder (default: the current folder)\n"
     "\n"
     "Exit status: 0 done, 1 bad lines in FILE or refused, 2 bad arguments or a file that cannot be read or written.\n"},
};

// Unlike the exit status test, this one makes no level set folder, so neither run may depend on
// finding a set: help and the unknown option both have to be answered from the arguments. The
// checks are EXPECT and not ASSERT, so one command with a wrong text does not hide the results of
// the commands after it.
TEST(BatchHelp, EveryCommandsHelpAndUsageLineAreAsWritten) {
    for (const HelpCase& c : HelpCases) {
        // Puts the command's name into each failure message of this pass through the loop; without
        // it a failure would show only the line, which is the same for every row.
        SCOPED_TRACE(c.command);
        // No operands are given, although swap needs two levels and atlas an output file. Help
        // therefore has to be answered before missing operands are complained about.
        const batchrun::Result help = Kbm({c.command, "--help"});
        // Help that was asked for counts as success, unlike the usage line shown after a mistake,
        // which comes with status 2.
        EXPECT_EQ(help.status, 0);
        // Compares contents and not pointers, because the left side is a string object. One space,
        // line break or option more or less makes it fail.
        EXPECT_EQ(help.out, c.help);
        // Help goes to standard output alone, so it can be piped into a pager whole.
        EXPECT_EQ(help.err, "");
        // A wrong argument repeats the usage line alone.
        const std::string text = c.help;
        // find gives the newline's index, and one more makes it a length that keeps the newline.
        // For check the newline is at index 89, so the first 90 characters are taken. Reorder has
        // a second usage line for --file; it lies after the first newline and is not expected in
        // the error.
        const std::string usage = text.substr(0, text.find('\n') + 1);
        // Again without operands: for a command that needs some, the unknown option must be what
        // is reported, not the missing operand.
        const batchrun::Result wrong = Kbm({c.command, "--bogus"});
        EXPECT_EQ(wrong.status, 2);
        // The complaint must stay out of standard output, where export, for one, writes its data:
        // a redirected file would otherwise receive the error text.
        EXPECT_EQ(wrong.out, "");
        // For swap this is: kbm swap: unknown option "--bogus", then swap's usage line, then (kbm
        // swap --help tells more), each on its own line. The usage text brings its own newline, so
        // none is added before the bracket. The std::string around the command is needed because
        // two plain character pointers cannot be added; from there on each + joins onto a string.
        EXPECT_EQ(wrong.err, "kbm " + std::string(c.command) + ": unknown option \"--bogus\"\n" + usage + "(kbm " +
                                 c.command + " --help tells more)\n");
    }
}

}  // namespace
