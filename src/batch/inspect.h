// The read-only commands: the whole set checked, shown, or drawn in one picture. None of them
// changes a file or puts a set back from a journal.
#pragma once
#include <string>
#include <vector>

#include "batch/commands.h"
#include "batch/level_set.h"
#include "levels/set_change.h"

namespace batch {

int RunCheck(int argc, char** argv);  // kbm check [DIR]
int RunShow(int argc, char** argv);   // kbm show [LEVEL ...]
int RunAtlas(int argc, char** argv);  // kbm atlas OUT.svg
int RunDiff(int argc, char** argv);   // kbm diff A B

// Their set-ups, for the table of commands.
int SetUpCheck(int argc, char** argv, Call& call);
int SetUpShow(int argc, char** argv, Call& call);
int SetUpAtlas(int argc, char** argv, Call& call);
int SetUpDiff(int argc, char** argv, Call& call);
int SetUpHistory(int argc, char** argv, Call& call);

// The commands that take changes back and make them again (history.cpp).
int SetUpUndo(int argc, char** argv, Call& call);
int SetUpRedo(int argc, char** argv, Call& call);

// One finding of `kbm check`. level and row 0 when the finding is about the whole file.
struct Finding {
    std::string file;
    int level = 0;
    int row = 0;
    bool error = false;
    std::string text;
};

// Every finding on a set that was read, sorted by file, level and row; `journal` is what
// levels::InspectJournal tells of a journal found there.
std::vector<Finding> CheckSet(const LevelSet& set, const levels::JournalReport& journal = {});

}  // namespace batch
