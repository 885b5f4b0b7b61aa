#include "batch/batch.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>

#include "batch/change_command.h"
#include "batch/commands.h"
#include "batch/inspect.h"
#include "batch/options.h"
#include "batch/set_order.h"

namespace batch {

// Where each one's folder comes from: check, export the DIR operand (export not for a FILE); show,
// atlas --dir; swap, move, reorder, import the DIR operand after the others; diff has two sides,
// each read under its own folder's lock, and so no steps of the runner.
const Command Commands[] = {
    // name       set-up        steps before the work                     summary
    {"check",     SetUpCheck,   EntersFolder | ReadLocked,                "check every file of a level set and list what is wrong"},
    {"show",      SetUpShow,    EntersFolder | ReadLocked,                "print levels' start and finish boards side by side"},
    {"atlas",     SetUpAtlas,   EntersFolder | ReadLocked,                "draw every level of a set in one SVG picture"},
    {"diff",      SetUpDiff,    0,                                        "show the levels two sets (folders or export texts) hold differently"},
    {"swap",      SetUpSwap,    EntersFolder | ChangeLocked | Recovers,   "exchange two levels in every file of a set"},
    {"move",      SetUpMove,    EntersFolder | ChangeLocked | Recovers,   "take a level out and put it in at another place"},
    {"reorder",   SetUpReorder, EntersFolder | ChangeLocked | Recovers,   "put every level of a set in a new order"},
    {"export",    SetUpExport,  EntersFolder | ReadLocked,                "write the layout files as text, one line per row"},
    {"import",    SetUpImport,  EntersFolder | ChangeLocked | Recovers,   "rebuild the layout files from that text"},
    {"history",   SetUpHistory, EntersFolder | ReadLocked,                "list the changes kept in the set's history, newest first"},
    {"undo",      SetUpUndo,    EntersFolder | ChangeLocked | Recovers | WaitsForChange, "take back the newest change still in effect"},
    {"redo",      SetUpRedo,    EntersFolder | ChangeLocked | Recovers | WaitsForChange, "make again the change the newest undo took back"},
    {nullptr, nullptr, 0, nullptr},
};
const int CommandCount = static_cast<int>(std::size(Commands)) - 1;

namespace {

// The lock the row asks for, held while the command's locked work runs; -1 to go on to `after`.
int RunLocked(const Command& command, const Call& call) {
    const auto work = [&call] { return call.locked ? call.locked() : -1; };
    if ((command.steps & ReadLocked) != 0) {
        ReadLock lock(command.name, call.noWait, call.lockFolder);
        if (lock.Status() != 0) return lock.Status();
        return work();
    }
    if ((command.steps & ChangeLocked) != 0) {
        ChangeLock lock(command.name, (command.steps & WaitsForChange) != 0 && !call.noWait);
        if (!lock.Held()) return lock.Status();
        if ((command.steps & Recovers) != 0 && !call.dryRun)
            if (const int status = Recover()) return status;
        return work();
    }
    return work();
}

// The steps of a row and then the command's work.
int RunSteps(const Command& command, const Call& call) {
    if ((command.steps & EntersFolder) != 0 && !EnterFolder(command.name, call.folder)) return 2;
    if (const int status = RunLocked(command, call); status >= 0) return status;
    return call.after ? call.after() : 0;
}

}  // namespace

std::shared_ptr<LevelSet> ReadSetLocked(Call& call, const SetNames& names) {
    const auto set = std::make_shared<LevelSet>();
    call.locked = [set, names] {
        ReadLevelSetByName(*set, names);
        return -1;
    };
    return set;
}

int RunCommand(const char* name, int argc, char** argv) {
    for (int i = 0; i < CommandCount; ++i) {
        if (std::strcmp(Commands[i].name, name) != 0) continue;
        Call call;
        if (const int status = Commands[i].setUp(argc, argv, call); status >= 0) return status;
        return RunSteps(Commands[i], call);
    }
    std::fprintf(stderr,
                 "kbm: unknown command \"%s\": started without arguments, kbm asks for its files on the screen; "
                 "kbm --help lists the commands\n",
                 name);
    return 2;
}

bool IsBatchCommand(int argc, char** argv) { return argc > 1 && argv[1][0] != '-'; }

int Run(int argc, char** argv) { return RunCommand(argv[1], argc - 1, argv + 1); }

}  // namespace batch
