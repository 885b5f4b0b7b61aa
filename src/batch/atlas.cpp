// kbm atlas OUT.svg: the whole set in one picture, every level's start and finish side by side.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "batch/atlas_svg.h"
#include "batch/inspect.h"
#include "batch/options.h"
#include "levels/shown_text.h"

namespace batch {

namespace {

// The exit statuses told here come from several places: 1 from the read lock the runner takes when
// --no-wait is given, 2 from SetUpAtlas for bad arguments and from WriteAtlas for an unreadable
// set or a failed write. The promise of the same bytes holds as long as AtlasSvg puts in nothing
// but the set's own names and contents, so no date or folder may be added to the picture.
constexpr const char* AtlasHelp =
    "\n"
    "Writes one SVG picture of the whole level set: every level numbered, its starting and finishing\n"
    "boards side by side, each shape in its PC colour (the VGA palette), rectangles as one shape two\n"
    "cells wide, and a legend of the colour codes. The same set always gives the same bytes. OUT.svg\n"
    "is replaced if it is there; \"-\" writes the picture to the standard output. No file of the set is\n"
    "changed.\n"
    "\n"
    "  --start NAME   the starting-layout file (default KBSTART.DAT)\n"
    "  --finish NAME  the finishing-layout file (default KBEND.DAT)\n"
    "  DIR, --dir DIR the level set's folder (default: the current folder); OUT.svg stays where it is named\n"
    "  --no-wait      while another kbm is changing the set, say so (status 1) instead of waiting\n"
    "\n"
    "Exit status: 0 written, 1 a change under way (--no-wait), 2 the set cannot be read, the picture cannot be written or the arguments\n"
    "are wrong.\n";

std::string AtlasSvg(const LevelSet& set) {
    const long levelCount = set.Levels();
    // Rounds up, so that a part-filled last row counts: 5 levels at 4 a row give (5 + 3) / 4 = 2,
    // and no levels give 0.
    const long rows = (levelCount + PerRow - 1) / PerRow;
    const int top = Margin + TitleHeight + LegendHeight;
    // Every row brings the Spacing below it, and the last row's is taken off again; an empty set
    // has none to take off. With 5 levels: 126 + 2 * 162 - 24 + 20 = 446.
    const int height = static_cast<int>(top + rows * (LevelHeight + Spacing) - (rows > 0 ? Spacing : 0) + Margin);
    const std::string title = set.start.file.Shown() + " and " + set.finish.file.Shown() + ": " +
                              std::to_string(levelCount) + (levelCount == 1 ? " level" : " levels");
    std::string svg = SvgHead(height, title) + LegendSvg();

    for (long level = 1; level <= levelCount; ++level) {
        // Levels count from 1, places from 0: level 6 is in column 1 of row 1, at x = 20 + 276 =
        // 296 and y = 126 + 162 = 288.
        const int x = Margin + static_cast<int>((level - 1) % PerRow) * (LevelWidth + Spacing);
        const int y = top + static_cast<int>((level - 1) / PerRow) * (LevelHeight + Spacing);
        svg += "<g id=\"level-" + Num(static_cast<int>(level)) + "\">\n";
        svg += "  " + Text(x, y + 13, "Level " + std::to_string(level), " font-weight=\"bold\"") +
               Text(x + Board - 2, y + 13, "start", " text-anchor=\"end\"") +
               Text(x + Board + BoardGap + Board - 2, y + 13, "finish", " text-anchor=\"end\"") + "\n";
        svg += BoardSvg(set.start, level, x, y + LabelHeight);
        // The two layouts may hold different numbers of levels; BoardSvg draws a "no level" board
        // for the one that ends sooner.
        svg += BoardSvg(set.finish, level, x + Board + BoardGap, y + LabelHeight);
        svg += "</g>\n";
    }
    svg += "</svg>\n";
    return svg;
}

// The picture of a set that was read, written to `out` (an absolute name, or "-").
int WriteAtlas(const LevelSet& set, const std::string& out) {
    // Must come before the file is opened: "wb" empties a picture that is already there, and an
    // unreadable set should leave the old one alone.
    if (!ReportUnreadable(set, "atlas", true)) return 2;

    const std::string svg = AtlasSvg(set);
    FILE* file = out == "-" ? stdout : std::fopen(out.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "kbm atlas: %s: %s\n", levels::ShownText(out).c_str(), std::strerror(errno));
        return 2;
    }
    const bool written = std::fwrite(svg.data(), 1, svg.size(), file) == svg.size();
    // Buffered bytes may reach the disk only here, so a full disk can show up first in the flush
    // or close. The standard output is flushed but stays open.
    const bool closed = file == stdout ? std::fflush(file) == 0 : std::fclose(file) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "kbm atlas: %s: %s\n", levels::ShownText(out).c_str(), std::strerror(errno));
        return 2;
    }
    return 0;
}

}  // namespace

// Returns an exit status when the command ends here, or -1 for the runner to go on. Nothing is
// read or drawn yet: the reading is left in call.locked and the drawing in call.after.
int SetUpAtlas(int argc, char** argv, Call& call) {
    Options options("atlas", "OUT.svg [DIR]", AtlasHelp);
    SetNames names;
    SetNameOptions(options, names, false);
    FolderOption(options, call.folder);
    options.Flag("--no-wait", call.noWait);
    std::vector<std::string> operands;
    if (const int status = options.Parse(argc, argv, operands); status >= 0) return status;
    if (operands.empty()) return options.Usage("no picture named");
    if (const int status = TakeFolder(options, operands, 1, call.folder, "a picture and at most a folder, please");
        status >= 0)
        return status;
    std::string out = operands[0];
    // Only a picture's name is written to, so that a slip of the keyboard cannot overwrite a level file.
    if (out != "-" && !EndsWithSvg(out)) return options.Usage("\"" + levels::ShownText(out) + "\" does not end in .svg");
    // OUT.svg stays where it is named, in the folder kbm started in.
    if (out != "-" && out[0] != '/' && !call.folder.empty()) {
        // The runner enters call.folder before WriteAtlas runs, so a relative name has to be made
        // absolute while kbm is still in the folder it started in. Without a folder to enter, the
        // name can stay relative.
        char here[PATH_MAX];
        if (getcwd(here, sizeof here) == nullptr) {
            std::fprintf(stderr, "kbm atlas: the current folder: %s\n", std::strerror(errno));
            return 2;
        }
        out = std::string(here) + "/" + out;
    }
    // The set is still empty here; it is filled when the runner calls call.locked. The shared
    // pointer keeps it alive for both steps.
    const auto set = ReadSetLocked(call, names);
    // Runs once the read lock is released, so a slow write of the picture does not hold up a
    // change of the set.
    call.after = [set, out] { return WriteAtlas(*set, out); };
    return -1;
}

int RunAtlas(int argc, char** argv) { return RunCommand("atlas", argc, argv); }

}  // namespace batch
