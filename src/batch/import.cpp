// kbm import FILE [DIR]: both layout files rebuilt from the text kbm export writes, in one change.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "batch/change_command.h"
#include "batch/layout_text.h"
#include "batch/options.h"
#include "batch/set_order.h"
#include "batch/whole_file.h"
#include "levels/layout_file.h"
#include "levels/shown_text.h"
#include "platform/files.h"

namespace batch {

namespace {

// After the usage line, which the options make.
constexpr char ImportHelp[] =
    "\n"
    "Rebuilds the set's two layout files from FILE (- for standard input), the text kbm export writes.\n"
    "Every bad line is reported as FILE:LINE: text, and then nothing is written. Both layout files\n"
    "change as one change of the set, made whole or not at all: after a kill or a power cut the next kbm\n"
    "in the folder puts the old pair back. The files keep their permissions. The scoreboard, best scores\n"
    "and move files are left alone; import says so when the number of levels changes. A text that would\n"
    "give a set of at most 99 levels more than 99 is refused, as is one with no level at all.\n"
    "\n"
    "  --dry-run      read and check FILE, say what would change, change nothing\n"
    "  -q             say nothing of a change that was made\n"
    "  --empty        take a text with no level: both layout files become empty\n"
    "  --start NAME   the starting-layout file (default KBSTART.DAT)\n"
    "  --finish NAME  the finishing-layout file (default KBEND.DAT)\n"
    "  DIR, --dir DIR the level set's folder (default: the current folder)\n"
    "\n"
    "Exit status: 0 done, 1 bad lines in FILE or refused, 2 bad arguments or a file that cannot be read or written.\n";

constexpr ChangeWords ImportWords = {"nothing written", "nothing written", true};

// What an import is asked to do, once its text is read and sound.
struct Import {
    std::string file;  // as given: "-" for standard input
    SetNames names;
    bool dryRun = false, empty = false, quiet = false;
    ParsedLayouts parsed;
};

// A layout file that cannot be written (read-only, say) stops the import before any change; a
// dry run needs only to read. 0, or the exit status.
int CheckWritable(const LayoutImage& layout, bool dryRun) {
    if (!layout.file.Found()) return 0;
    int error = layout.file.error;
    if (error == 0 && !dryRun) {
        const int fd = platform::OpenFile(layout.file.name, platform::OpenMode::ReadWrite);
        if (fd < 0) error = -fd;
        else platform::CloseFile(fd);
    }
    if (error == 0) return 0;
    std::fprintf(stderr, "kbm import: %s: %s; nothing written\n", levels::ShownText(layout.file.name).c_str(),
                 LayoutReadError(error).c_str());
    return 2;
}

// A set the swaps can order stays one, and a text with no level empties the files only when asked.
// 0 to go on, or the exit status.
int CheckLevelCounts(const Import& import, long oldLevels, long newLevels) {
    const std::string shownFile = levels::ShownText(TextName(import.file));
    // The scoreboard and the best scores hold 99 levels.
    if (oldLevels <= levels::ScoreboardLevels && newLevels > levels::ScoreboardLevels) {
        std::fprintf(stderr,
                     "%s:%ld: level %d: the set has %ld levels and would have %ld; a set holds 99 at most here (the "
                     "scoreboard and the best scores hold 99, and no swap, move or reorder reaches a level past 99)\n"
                     "kbm import: nothing written\n",
                     shownFile.c_str(), import.parsed.firstLevelPastLast, levels::ScoreboardLevels + 1, oldLevels,
                     newLevels);
        return 1;
    }
    if (newLevels == 0 && !import.empty) {
        std::fprintf(stderr,
                     "%s:%ld: the text holds no level; it would empty both layout files (--empty does that)\n"
                     "kbm import: nothing written\n",
                     shownFile.c_str(), import.parsed.lastLine);
        return 1;
    }
    if (newLevels == 0)
        std::fprintf(stderr, "kbm import: --empty: both layout files %s empty (they held %ld levels)\n",
                     import.dryRun ? "would become" : "become", oldLevels);
    return 0;
}

// Both files in one change of the set, each replaced whole: a kill leaves each file old or new, and
// the next kbm puts back the old pair or keeps the new one. A dry run tells each file instead.
int ReplaceLayouts(const Import& import, const LevelSet& set) {
    const LayoutImage* layouts[2] = {&set.start, &set.finish};
    const std::string* bytes[2] = {&import.parsed.start, &import.parsed.end};
    levels::SetChange change;
    change.what = "import of " + (import.file == "-" ? std::string("the standard input") : import.file.substr(0, 200));
    for (int i = 0; i < 2; ++i) {
        const FileImage& layout = layouts[i]->file;
        const std::string name = layout.Found() ? layout.name : layout.asked;
        const bool same = layout.Found() && layout.bytes == *bytes[i];
        if (import.dryRun) {
            std::printf("%s %s: %zu bytes (%zu levels)\n", same ? "unchanged" : "would write", levels::ShownText(name).c_str(),
                        bytes[i]->size(), bytes[i]->size() / (levels::RowsPerLevel * levels::LayoutRowSize));
            continue;
        }
        if (same) continue;
        change.replaces.push_back({name, *bytes[i]});
    }
    if (change.replaces.empty()) return 0;
    const int status = ReportChange("import", levels::ApplyChange(change), ImportWords);
    if (status == 0) SayMade("import", change, import.quiet);
    return status;
}

// The work under the lock, after the recovery.
int ImportLocked(const Import& import) {
    LevelSet set;
    ReadLevelSetByName(set, import.names);
    if (!NoJournal(set, "import") || !DistinctFiles(set, "import", false)) return 1;
    for (const LayoutImage* layout : {&set.start, &set.finish})
        if (const int status = CheckWritable(*layout, import.dryRun)) return status;
    const long oldLevels = std::max(set.start.Levels(), set.finish.Levels());
    const long newLevels = std::max(import.parsed.startLevels, import.parsed.endLevels);
    if (const int status = CheckLevelCounts(import, oldLevels, newLevels)) return status;
    if (const int status = ReplaceLayouts(import, set)) return status;
    if (newLevels != oldLevels)
        std::fprintf(stderr,
                     "kbm import: the set had %ld levels and %s %ld; the scoreboard, best scores and move files are "
                     "left as they were (kbm check tells what no longer fits)\n",
                     oldLevels, import.dryRun ? "would have" : "has", newLevels);
    if (import.dryRun) std::printf("(dry run: nothing changed)\n");
    return std::fflush(stdout) == 0 ? 0 : 2;
}

}  // namespace

int SetUpImport(int argc, char** argv, Call& call) {
    const auto import = std::make_shared<Import>();
    Options options("import", "FILE [DIR]", ImportHelp);
    options.Flag("--dry-run", import->dryRun);
    options.Flag("-q", import->quiet);
    options.Flag("--empty", import->empty);
    SetNameOptions(options, import->names, false);
    FolderOption(options, call.folder);
    std::vector<std::string> operands;
    if (const int status = options.Parse(argc, argv, operands); status >= 0) return status;
    if (operands.empty()) return options.Usage("a text file and at most a folder, please");
    if (const int status = TakeFolder(options, operands, 1, call.folder, "a text file and at most a folder, please");
        status >= 0)
        return status;
    import->file = operands[0];

    // The text is read and checked before the set is touched.
    std::string text;
    if (const int error = ReadWholeFile(import->file, text, MostTextBytes); error != 0) {
        std::fprintf(stderr, "kbm import: %s: %s\n", levels::ShownText(import->file).c_str(), ReadError(error).c_str());
        return 2;
    }
    import->parsed = ParseLayoutText(text, TextName(import->file));
    if (!import->parsed.errors.empty()) {
        for (const std::string& e : import->parsed.errors) std::fprintf(stderr, "%s\n", e.c_str());
        std::fprintf(stderr, "kbm import: nothing written\n");
        return 1;
    }
    call.dryRun = import->dryRun;
    call.locked = [import] { return ImportLocked(*import); };
    return -1;
}

int RunImport(int argc, char** argv) { return RunCommand("import", argc, argv); }

}  // namespace batch
