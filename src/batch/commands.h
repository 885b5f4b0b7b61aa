// The batch commands, one row each in the table of batch.cpp. A command's set-up reads its own
// arguments (argv[0] is the command's name) and leaves its work in a Call; the runner then does
// what the row's steps say, the same for every command, and runs the work.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "batch/level_set.h"

namespace batch {

// What a command's set-up leaves for the runner.
struct Call {
    std::string folder;            // entered with EntersFolder; empty: the current folder stays
    std::string lockFolder = ".";  // whose lock a reader takes: export of one FILE locks that file's folder
    bool noWait = false;           // a reader tells a change under way (status 1) instead of waiting for it
    bool dryRun = false;           // a changer then puts back no interrupted change first
    bool quiet = false;            // a changer says nothing of a change that was made
    // The work under the lock: an exit status, or -1 to go on to `after`, once the lock is released.
    std::function<int()> locked;
    std::function<int()> after;
};

// The steps the runner takes before a command's work, in this order.
enum Step : unsigned {
    EntersFolder = 1u << 0,   // makes Call::folder the current folder
    ReadLocked = 1u << 1,     // the set's lock shared, while Call::locked reads the set
    ChangeLocked = 1u << 2,   // the set's lock exclusive, for the whole of Call::locked
    Recovers = 1u << 3,       // first puts back a change that did not finish, unless a dry run
    WaitsForChange = 1u << 4, // ChangeLocked: waits for a change in the act, unless Call::noWait
};

// -1 when the runner is to go on with `call`; otherwise the exit status (after --help, bad arguments).
using SetUp = int (*)(int argc, char** argv, Call& call);

struct Command {
    const char* name;
    SetUp setUp;
    unsigned steps;
    const char* summary;  // one line for `kbm --help`
};

extern const Command Commands[];
extern const int CommandCount;

// For a reading command: the set, to be read in whole under the lock by `call.locked`, for its `after`.
std::shared_ptr<LevelSet> ReadSetLocked(Call& call, const SetNames& names);

// Runs the command of that name from its table row: its set-up, its steps, its work; the exit status.
int RunCommand(const char* name, int argc, char** argv);

}  // namespace batch
