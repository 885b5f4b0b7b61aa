// kbm swap A B [DIR] and kbm move FROM TO [DIR]: two levels, then the folder.
#include <algorithm>
#include <string>
#include <vector>

#include "batch/change_command.h"
#include "batch/options.h"
#include "batch/set_order.h"

namespace batch {

namespace {

// After the usage line, which the options make.
constexpr char SwapHelp[] =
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
    "Exit status: 0 done, 1 refused (nothing changed), 2 bad arguments or a file that cannot be read or written.\n";

constexpr char MoveHelp[] =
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
    "Exit status: 0 done, 1 refused (nothing changed), 2 bad arguments or a file that cannot be read or written.\n";

// `span`: every level from one to the other changes place (a move), else only the two (a swap).
int SetUpTwoLevels(const char* command, const char* operandsText, const char* help, int argc, char** argv, Call& call,
                   OrderPlan (*plan)(const SetImage&, int, int), bool span) {
    // The parser and the names are locals of this call, so what the change needs later has to be
    // copied out of them before the function returns.
    Options options(command, operandsText, help);
    SetNames names;
    options.Flag("--dry-run", call.dryRun);
    options.Flag("-q", call.quiet);
    SetNameOptions(options, names, true);
    FolderOption(options, call.folder);
    std::vector<std::string> operands;
    // A status of zero or more ends the command here. A negative one lets the setup go on, and the
    // -1 at the end of this function says the same.
    if (const int status = options.Parse(argc, argv, operands); status >= 0) return status;
    // This comes before operands[0] and operands[1] are read, since indexing a shorter vector is
    // undefined.
    if (operands.size() < 2) return options.Usage("two levels and at most a folder, please");
    if (const int status = TakeFolder(options, operands, 2, call.folder, "two levels and at most a folder, please", true);
        status >= 0)
        return status;
    // LevelArgument gives 0 for text that is no level, so the loop below can test both numbers and
    // quote the first bad operand as it was typed.
    const int a = LevelArgument(operands[0]), b = LevelArgument(operands[1]);
    for (int i = 0; i < 2; ++i)
        if ((i == 0 ? a : b) == 0) return options.Usage("\"" + operands[i] + "\" is not a level from 1 to 99");
    // Only the move files of the levels that change place are looked for.
    std::vector<int> moved;
    // Either operand may be the larger. For 7 and 3 a move lists 3, 4, 5, 6, 7 and a swap lists 3
    // and 7; equal operands list their level once.
    for (int level = std::min(a, b); level <= std::max(a, b); ++level)
        if (span || level == a || level == b) moved.push_back(level);
    // Everything is captured by value because the locals are gone when this is called, and
    // `&moved` points into the closure's own copy. The two flags are copied only now, after
    // parsing has had its chance to set them. Of `command` just the pointer is copied, which holds
    // because both callers pass a string literal.
    call.locked = [command, names, dryRun = call.dryRun, quiet = call.quiet, plan, a, b, moved] {
        return ChangeOrder(command, names, dryRun, quiet, [&](const SetImage& set) { return plan(set, a, b); }, &moved);
    };
    return -1;
}

}  // namespace

// Turns digits into a level from 1 to 99, with 0 standing for everything else, so a sign, a space
// or a letter is refused. Leading zeros count for nothing: "7", "07" and "007" all give 7.
int LevelArgument(const std::string& text) {
    // Three characters keep the number at 999 or below, so it cannot overflow; "100" gets past
    // this test and is turned down by the range at the end.
    if (text.empty() || text.size() > 3) return 0;
    int level = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        // For "42" the value is 4 after the first digit and 4 * 10 + 2 = 42 after the second.
        level = level * 10 + (c - '0');
    }
    return level >= 1 && level <= 99 ? level : 0;
}

int SetUpSwap(int argc, char** argv, Call& call) {
    return SetUpTwoLevels("swap", "A B [DIR]", SwapHelp, argc, argv, call, PlanSwap, false);
}

// A move passes true for `span` because the levels between shift too: moving 3 to 6 touches 3, 4,
// 5 and 6.
int SetUpMove(int argc, char** argv, Call& call) {
    return SetUpTwoLevels("move", "FROM TO [DIR]", MoveHelp, argc, argv, call, PlanMove, true);
}

int RunSwap(int argc, char** argv) { return RunCommand("swap", argc, argv); }

int RunMove(int argc, char** argv) { return RunCommand("move", argc, argv); }

}  // namespace batch
