// The commands that change a set's order or carry its layouts as text: kbm swap, move, reorder,
// export and import. Each changing one takes the set's lock, first puts the set back from a
// journal an interrupted change left, and changes nothing with --dry-run.
#pragma once

#include "batch/level_set.h"
#include "batch/order_plan.h"

namespace batch {

int RunSwap(int argc, char** argv);     // kbm swap A B [DIR]
int RunMove(int argc, char** argv);     // kbm move FROM TO [DIR]
int RunReorder(int argc, char** argv);  // kbm reorder LIST [DIR], kbm reorder --file FILE [DIR]
int RunExport(int argc, char** argv);   // kbm export [DIR | FILE]
int RunImport(int argc, char** argv);   // kbm import FILE [DIR]

// What planning needs of a set that was read.
SetImage ImageOf(const LevelSet& set);

// A level as given on the command line: 1 to 99, with or without a leading zero; 0 if it is none.
int LevelArgument(const std::string& text);
// A whole order: levels and ranges separated by commas or blanks ("3,1,2", "99-1"). Empty, with
// the reason in `why`, when a piece is no level or range.
std::vector<int> OrderArgument(const std::string& text, std::string& why);

}  // namespace batch
