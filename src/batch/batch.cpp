#include "batch/batch.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "batch/commands.h"
#include "batch/inspect.h"
#include "batch/set_order.h"

namespace batch {

const Command Commands[] = {
    // name       run         summary
    {"check",     RunCheck,   "check every file of a level set and list what is wrong"},
    {"show",      RunShow,    "print levels' start and finish boards side by side"},
    {"atlas",     RunAtlas,   "draw every level of a set in one SVG picture"},
    {"diff",      RunDiff,    "show the levels two sets (folders or export texts) hold differently"},
    {"swap",      RunSwap,    "exchange two levels in every file of a set"},
    {"move",      RunMove,    "take a level out and put it in at another place"},
    {"reorder",   RunReorder, "put every level of a set in a new order"},
    {"export",    RunExport,  "write the layout files as text, one line per row"},
    {"import",    RunImport,  "rebuild the layout files from that text"},
    {nullptr, nullptr, nullptr},
};
const int CommandCount = static_cast<int>(std::size(Commands)) - 1;

bool IsBatchCommand(int argc, char** argv) { return argc > 1 && argv[1][0] != '-'; }

int Run(int argc, char** argv) {
    for (int i = 0; i < CommandCount; ++i)
        if (std::strcmp(Commands[i].name, argv[1]) == 0) return Commands[i].run(argc - 1, argv + 1);
    std::fprintf(stderr,
                 "kbm: unknown command \"%s\": started without arguments, kbm asks for its files on the screen; "
                 "kbm --help lists the commands\n",
                 argv[1]);
    return 2;
}

}  // namespace batch
