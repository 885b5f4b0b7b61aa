// The commands that change a set's order or carry its layouts as text: kbm swap, move, reorder,
// export and import, a file each (swap and move share one). Each changing one takes the set's lock,
// first puts the set back from a journal an interrupted change left, and changes nothing with
// --dry-run: the runner does those steps (commands.h).
#pragma once
#include <string>
#include <vector>

#include "batch/commands.h"
#include "batch/level_set.h"
#include "batch/order_plan.h"

namespace batch {

int RunSwap(int argc, char** argv);     // kbm swap A B [DIR]
int RunMove(int argc, char** argv);     // kbm move FROM TO [DIR]
int RunReorder(int argc, char** argv);  // kbm reorder LIST [DIR], kbm reorder --file FILE [DIR]
int RunExport(int argc, char** argv);   // kbm export [DIR | FILE]
int RunImport(int argc, char** argv);   // kbm import FILE [DIR]

// Their set-ups, for the table of commands.
int SetUpSwap(int argc, char** argv, Call& call);
int SetUpMove(int argc, char** argv, Call& call);
int SetUpReorder(int argc, char** argv, Call& call);
int SetUpExport(int argc, char** argv, Call& call);
int SetUpImport(int argc, char** argv, Call& call);

// A level as given on the command line: 1 to 99, with or without a leading zero; 0 if it is none.
int LevelArgument(const std::string& text);
// A whole order: levels and ranges separated by commas or blanks ("3,1,2", "99-1"). Empty, with
// the reason in `why`, when a piece is no level or range.
std::vector<int> OrderArgument(const std::string& text, std::string& why);

}  // namespace batch
