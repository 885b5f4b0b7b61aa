// kbm: the file-maintenance program for Kaleidoblock level sets, full-screen in a terminal.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "batch/batch.h"
#include "batch/commands.h"
#include "levels/set_change.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/terminal/terminal.h"
#include "shell/main_screen.h"

namespace {

constexpr const char* Version = "kbm 1.0.0";
constexpr const char* Usage = "usage: kbm [-h | --help | -V | --version]\n       kbm COMMAND [ARGUMENTS] (kbm --help lists the commands)";
constexpr const char* Help =
    "usage: kbm [-h | --help | -V | --version]\n"
    "\n"
    "Creates, modifies and swaps the levels of a Kaleidoblock level set: its layout files\n"
    "(usually KBSTART.DAT and KBEND.DAT), scoreboard (KBSCR.DAT), best scores (KBBEST.DAT) and\n"
    "move files in the current directory, which are changed in place. It runs full-screen in a\n"
    "terminal of at least 80 x 25 characters and asks for every file name on the screen.\n"
    "\n"
    "  -h, --help     show this text\n"
    "  -V, --version  show the version\n";

bool Is(const char* arg, const char* shortForm, const char* longForm) {
    return std::strcmp(arg, shortForm) == 0 || std::strcmp(arg, longForm) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (batch::IsBatchCommand(argc, argv)) return batch::Run(argc, argv);
    if (argc > 1) {
        if (argc == 2 && Is(argv[1], "-h", "--help")) {
            std::fputs(Help, stdout);
            if (batch::CommandCount > 0) std::puts("\nCommands for whole-set work (kbm COMMAND --help for each):");
            for (int i = 0; i < batch::CommandCount; ++i)
                std::printf("  %-9s  %s\n", batch::Commands[i].name, batch::Commands[i].summary);
            return 0;
        }
        if (argc == 2 && Is(argv[1], "-V", "--version")) {
            std::puts(Version);
            return 0;
        }
        const bool optionFirst = Is(argv[1], "-h", "--help") || Is(argv[1], "-V", "--version");
        const char* unexpected = optionFirst && argc > 2 ? argv[2] : argv[1];
        std::fprintf(stderr,
                     "kbm: unexpected argument \"%s\": kbm asks for its files on the screen; start it without "
                     "arguments in the level set's folder\n%s\n",
                     unexpected, Usage);
        return 2;
    }
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fputs("kbm: standard input and output must be a terminal: run kbm in a terminal window, without "
                   "redirecting them\n",
                   stderr);
        return 1;
    }
    // A change that a kill or a power cut interrupted is put back before anything else; the main
    // screen stays as it always is, so the line is shown after the end.
    // Another kbm in the middle of a change holds the set: wait for it, visibly, before the screen.
    if (platform::KindOf(levels::JournalName) != platform::EntryKind::None && levels::LockSet(false) != 0) {
        std::fputs("kbm: another kbm is changing the level set in this folder; waiting for it to finish\n", stderr);
        levels::LockSet(true);
    }
    const levels::Recovery recovery = levels::RecoverSet();
    levels::UnlockSet();
    if (!recovery.message.empty()) platform::ReportAfterEnd(recovery.message.c_str());
    const int failed = platform::terminal::Start();
    if (failed != 0) return failed;
    platform::EndProgram(shell::RunProgram());
}
