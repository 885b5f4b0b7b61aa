// kbm show [LEVEL ...]: each level's start and finish side by side, in the terminal's PC colours or
// as text.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "batch/board_text.h"
#include "batch/inspect.h"
#include "batch/options.h"
#include "levels/shown_text.h"

namespace batch {

namespace {

// Prints the chosen levels of a set with the start and finish boards next to each other. SetUpShow
// parses the command line, separates a trailing folder from the level numbers and leaves a
// callback in the Call. That callback runs ShowSet on the set that was read: it checks every
// requested level before printing, then has ShowLevel build and write them one at a time. A set-up
// result of -1 means carry on, while zero or more is an exit status.
constexpr const char* ShowHelp =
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
    "cannot be read or the arguments are wrong.\n";

using platform::ground::ColourDepth;

// Holds a reference, so it must not outlive the LevelSet it was made from.
struct Side {
    const LayoutImage& layout;
    const char* name;  // "start", "finish"
};

void ShowLevel(const LevelSet& set, long level, ColourDepth depth) {
    const Side sides[2] = {{set.start, "start"}, {set.finish, "finish"}};
    // The three leading blanks match a one-digit row number and its two blanks; the extra 3 in the
    // padding matches the gap between the boards.
    std::string text = "Level " + std::to_string(level) + "\n   " + Padded("start", BoardWidth + 3) + "finish\n";
    std::string faults;
    for (int r = 1; r <= levels::RowsPerLevel; ++r) {
        text += std::to_string(r) + "  ";
        for (int s = 0; s < 2; ++s) {
            const Side& side = sides[s];
            std::string board;
            // Each file is tested by itself, as one can hold fewer levels than the other. The
            // notice fills the first row only, and the later rows are padded blanks, which keep
            // the finish column in line.
            if (level > side.layout.Levels()) {
                board = Padded(r == 1 ? " (no such level in " + side.layout.file.Shown() + ")" : "", BoardWidth);
            } else {
                const DecodedRow d = DecodeRow(side.layout.Row(level, r));
                board = BoardRowText(d, depth);
                // Faults are collected and put below the boards, since a message here would break
                // the row.
                if (!d.Ok())
                    faults += "   " + std::string(side.name) + " row " + std::to_string(r) + ": " + DescribeFault(d) + "\n";
            }
            text += board + (s == 0 ? "   " : "");
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        text += "\n";
    }
    std::fputs((text + faults).c_str(), stdout);
}

// The levels asked for, of a set that was read: what is no level number is a wrong argument (2); a
// level the set lacks is refused (1), as by every other command.
int ShowSet(const LevelSet& set, const Options& options, const std::vector<std::string>& operands, bool plain,
            const std::string& when) {
    if (!ReportUnreadable(set, "show", true)) return 2;

    // Order and repeats are kept: "3 1 3" prints level 3 twice. A bad operand returns before
    // anything is printed, even when good ones precede it.
    std::vector<long> wanted;
    for (const std::string& operand : operands) {
        char* end = nullptr;
        // strtol sets errno on overflow but never clears it, so an old value would reject a good
        // number.
        errno = 0;
        const long level = std::strtol(operand.c_str(), &end, 10);
        const std::string problem = "no level \"" + levels::ShownText(operand) + "\": " +
                                    (set.Levels() == 0 ? std::string("the set has no levels")
                                                       : "the set has levels 1 to " + std::to_string(set.Levels()));
        // The empty test is needed because strtol leaves end at the terminator for "" too. "12x"
        // fails on *end, "0" on the range.
        if (operand.empty() || *end != '\0' || errno != 0 || level < 1) return options.Usage(problem);
        if (level > set.Levels()) {
            std::fprintf(stderr, "kbm show: %s\n", problem.c_str());
            return 1;
        }
        wanted.push_back(level);
    }
    if (operands.empty())
        for (long level = 1; level <= set.Levels(); ++level) wanted.push_back(level);

    const ColourDepth depth = OutputDepth(plain, when);
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (i > 0) std::fputs("\n", stdout);
        ShowLevel(set, wanted[i], depth);
    }
    // Output is buffered, so a failed write may only show at the flush.
    return std::fflush(stdout) == 0 ? 0 : 2;
}

}  // namespace

int SetUpShow(int argc, char** argv, Call& call) {
    // Kept for ShowSet, which tells a level the set lacks with the usage line (and parses no more).
    const auto options = std::make_shared<Options>("show", "[LEVEL ...] [DIR]", ShowHelp);
    SetNames names;
    bool plain = false;
    std::string when = "auto";
    SetNameOptions(*options, names, false);
    FolderOption(*options, call.folder);
    options->Flag("--plain", plain);
    options->Value("--color", "WHEN", when);
    options->Flag("--no-wait", call.noWait);
    std::vector<std::string> operands;
    if (const int status = options->Parse(argc, argv, operands); status >= 0) return status;
    if (!ColourChoiceKnown(when)) return options->Usage("--color takes auto, always or never");
    // The folder comes last, as for every other command: a last operand that is no level number
    // (nor "-", which names no folder here).
    if (!operands.empty() && operands.back().find_first_not_of("0123456789") != std::string::npos &&
        operands.back() != "-") {
        // With "3 7 boards", "boards" becomes the folder and 3 and 7 stay levels. A folder named
        // "12" counts as a level here and needs --dir.
        if (!call.folder.empty()) return FolderTwice(*options);
        call.folder = operands.back();
        operands.pop_back();
    }
    const auto set = ReadSetLocked(call, names);
    // Everything is captured by value, after parsing has filled it, because these locals are gone
    // once the callback runs.
    call.after = [set, options, operands, plain, when] { return ShowSet(*set, *options, operands, plain, when); };
    return -1;
}

int RunShow(int argc, char** argv) { return RunCommand("show", argc, argv); }

}  // namespace batch
