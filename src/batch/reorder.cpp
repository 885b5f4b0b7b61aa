// kbm reorder LIST [DIR] and kbm reorder --file FILE [DIR]: a whole new order in one change.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "batch/change_command.h"
#include "batch/layout_text.h"
#include "batch/options.h"
#include "batch/set_order.h"
#include "batch/whole_file.h"
#include "levels/shown_text.h"

namespace batch {

namespace {

// After the usage line, which the options make.
constexpr char ReorderHelp[] =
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
    "Exit status: 0 done, 1 refused (nothing changed), 2 bad arguments or a file that cannot be read or written.\n";

// The levels of an order file, one a line, as a list; comments and blank lines skipped. -1 when it
// was read, else the exit status (said on stderr).
int ReadOrderFile(const std::string& file, std::string& list) {
    std::string bytes;
    if (const int error = ReadWholeFile(file, bytes, MostTextBytes); error != 0) {
        std::fprintf(stderr, "kbm reorder: %s: %s\n", levels::ShownText(file).c_str(), ReadError(error).c_str());
        return 2;
    }
    LineReader lines{bytes};
    std::string_view lineText;
    while (lines.Next(lineText)) {
        // The line number is taken from the reader, which counts blank and comment lines too, so a
        // message points at the line an editor shows.
        std::string text(lineText);
        const long line = lines.number;
        while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) text.pop_back();
        const std::size_t start = text.find_first_not_of(" \t");
        if (start == std::string::npos || text[start] == '#') continue;
        // A line holds one level: "4-10" is refused here, although the same range is accepted in a
        // typed LIST.
        if (LevelArgument(text.substr(start)) == 0) {
            std::fprintf(stderr, "%s:%ld: \"%s\" is not a level from 1 to 99\n", levels::ShownText(file).c_str(),
                         line, levels::ShownText(text.substr(start)).c_str());
            return 1;
        }
        list += text.substr(start) + ",";
    }
    return -1;
}

}  // namespace

// "3,1,2,4-6" gives 3, 1, 2, 4, 5, 6. An empty result comes with `why` filled in, which is how
// callers tell a failure. Levels named twice or left out pass through, as the text alone does not
// tell how many levels the set has.
std::vector<int> OrderArgument(const std::string& text, std::string& why) {
    std::vector<int> order;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t stop = text.find_first_of(", \t\n", at);
        if (stop == std::string::npos) stop = text.size();
        const std::string piece = text.substr(at, stop - at);
        at = stop + 1;
        if (piece.empty()) continue;
        // Splits at the first dash, so "-5", "4-" and "1-2-3" each leave a part that LevelArgument
        // turns down with 0.
        const std::size_t dash = piece.find('-');
        const int first = LevelArgument(piece.substr(0, dash));
        const int last = dash == std::string::npos ? first : LevelArgument(piece.substr(dash + 1));
        if (first == 0 || last == 0) {
            why = "\"" + piece + "\" is not a level from 1 to 99 or a range of them such as 4-10";
            return {};
        }
        // The end is tested after the push, so both ends are included in either direction: "10-8"
        // gives 10, 9, 8 and "5-5" gives a single 5.
        for (int level = first;; level += first <= last ? 1 : -1) {
            order.push_back(level);
            if (level == last) break;
        }
        // A set that can be ordered has 99 levels at most: a longer list is never read to its end.
        if (order.size() > static_cast<std::size_t>(levels::ScoreboardLevels)) {
            // One piece adds 99 levels at most, so the list has grown to no more than 198 when it
            // is turned down.
            why = "the order names more than 99 levels; a set kbm orders has 99 at most";
            return {};
        }
    }
    if (order.empty()) why = "no levels given";
    return order;
}

// Checks the arguments and the order file and leaves the work on the set in call.locked, so a
// mistake in either is told without the set being read. Returns -1 when the call is ready, else
// the exit status.
int SetUpReorder(int argc, char** argv, Call& call) {
    Options options("reorder", "LIST [DIR]", ReorderHelp);
    SetNames names;
    std::string file;
    options.Flag("--dry-run", call.dryRun);
    options.Flag("-q", call.quiet);
    SetNameOptions(options, names, true);
    options.Value("--file", "FILE", file, Options::HelpOnly);
    FolderOption(options, call.folder);
    std::vector<std::string> operands;
    if (const int status = options.Parse(argc, argv, operands); status >= 0) return status;
    std::string list;
    if (file.empty()) {
        if (operands.empty()) return options.Usage("a list of levels and at most a folder, please");
        // The list may come in pieces ("3,1,2 4-6"); a last piece that is no level or range is the folder.
        if (operands.size() > 1 && !LevelLike(operands.back())) {
            // Reached with two or more operands only: a lone "sets" is taken as the list and
            // refused as no level.
            if (!call.folder.empty()) return FolderTwice(options);
            call.folder = operands.back();
            operands.pop_back();
        }
        for (const std::string& piece : operands) list += piece + ",";
    } else {
        if (const int status = TakeFolder(options, operands, 0, call.folder, "with --file, at most a folder, please");
            status >= 0)
            return status;
        // The current folder has not been changed yet, so a relative FILE is looked up where the
        // command was called.
        if (const int status = ReadOrderFile(file, list); status >= 0) return status;
    }
    std::string why;
    const std::vector<int> order = OrderArgument(list, why);
    // A bad typed list is a usage error with status 2; bad contents of an order file give 1,
    // without the usage line.
    if (order.empty() && file.empty()) return options.Usage(why);
    if (order.empty()) {
        std::fprintf(stderr, "kbm reorder: %s: %s\n", levels::ShownText(file).c_str(), levels::EscapedText(why).c_str());
        return 1;
    }
    // The levels that change place, and the places they go to: only their move files are looked for.
    std::vector<int> moved;
    // Places count from 1, the vector from 0. The order 3,1,2,4 collects 3,1, 1,2, 2,3, which
    // becomes 1, 2, 3 after the sorting below; level 4 keeps its place and is left out.
    for (std::size_t place = 1; place <= order.size(); ++place)
        if (order[place - 1] != static_cast<int>(place)) {
            moved.push_back(order[place - 1]);
            moved.push_back(static_cast<int>(place));
        }
    std::sort(moved.begin(), moved.end());
    // std::unique drops equal neighbours only, hence the sort before it.
    moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
    // Everything is captured by copy, because the call outlives this function's locals. The inner
    // lambda may use references: order lives in the outer one while ChangeOrder runs.
    call.locked = [names, dryRun = call.dryRun, quiet = call.quiet, order, moved] {
        return ChangeOrder("reorder", names, dryRun, quiet, [&](const SetImage& set) { return PlanReorder(set, order); },
                           &moved);
    };
    return -1;
}

int RunReorder(int argc, char** argv) { return RunCommand("reorder", argc, argv); }

}  // namespace batch
