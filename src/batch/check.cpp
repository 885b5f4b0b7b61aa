// kbm check [DIR]: every file of a set read once, one finding a line (what is found: check_findings.cpp).
#include <cstdio>
#include <string>
#include <vector>

#include "batch/inspect.h"
#include "batch/options.h"
#include "levels/history.h"
#include "levels/set_change.h"
#include "levels/shown_text.h"
#include "platform/files.h"

namespace batch {

namespace {

// Checks a level set on disk and prints what is wrong with it as lines or as JSON. SetUpCheck
// parses the arguments and leaves the work in the Call as a closure, which runs CheckLocked while
// the lock is held. CheckLocked reads the set, inspects a journal if there is one, joins the
// findings of CheckSet and CheckHistory into one list, and prints it. The exit status follows from
// the same list, so what is printed and what is returned agree.
constexpr const char* CheckHelp =
    "\n"
    "Reads every file of the level set in DIR (default: the current folder) and prints one finding a\n"
    "line, FILE:LEVEL:ROW: error|warning: text (LEVEL and ROW left out where the finding is about\n"
    "a whole file or level). A sound set prints nothing. No file is changed.\n"
    "\n"
    "  --start NAME   the starting-layout file (default KBSTART.DAT)\n"
    "  --finish NAME  the finishing-layout file (default KBEND.DAT)\n"
    "  --scores NAME  the scoreboard file (default KBSCR.DAT)\n"
    "  DIR, --dir DIR the level set's folder (default: the current folder)\n"
    "  --json         the findings as a JSON array of {file, level, row, severity, text}\n"
    "  --strict       warnings count as errors\n"
    "  --no-wait      while another kbm is changing the set, say so (status 1) instead of waiting\n"
    "\n"
    "Exit status: 0 no error, 1 errors found, 2 the set cannot be read or the arguments are wrong.\n";

// The findings as a JSON array of {file, level, row, severity, text}.
void PrintJson(const std::vector<Finding>& findings) {
    std::string text = "[";
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const Finding& f = findings[i];
        // The separator goes before each item, so no comma trails the last one; an empty list
        // comes out as "[]" on one line.
        text += i == 0 ? "\n" : ",\n";
        text += "  {\"file\": " + levels::JsonString(f.file) +
                ", \"level\": " + std::to_string(f.level) +
                ", \"row\": " + std::to_string(f.row) + ", \"severity\": \"" + (f.error ? "error" : "warning") +
                "\", \"text\": " + levels::JsonString(f.text) + "}";
    }
    text += findings.empty() ? "]\n" : "\n]\n";
    std::fputs(text.c_str(), stdout);
}

// The findings one a line: FILE:LEVEL:ROW: error|warning: text.
void PrintLines(const std::vector<Finding>& findings) {
    for (const Finding& f : findings) {
        std::string place = f.file;
        // A row without a level still prints the level as 0, so a row number never stands where a
        // reader expects a level: level 3 gives FILE:3, level 0 with row 2 gives FILE:0:2.
        if (f.level > 0 || f.row > 0) place += ":" + std::to_string(f.level);
        if (f.row > 0) place += ":" + std::to_string(f.row);
        std::printf("%s: %s: %s\n", levels::ShownText(place).c_str(), f.error ? "error" : "warning", f.text.c_str());
    }
}

// The history folder, where there is one: a folder that refuses every change is an error, an entry
// that cannot be used a warning (undo stops at it).
void CheckHistory(std::vector<Finding>& findings) {
    if (!platform::StampOf(levels::HistoryFolder).exists) return;
    const levels::HistoryProblem problem = levels::HistoryFolderProblem();
    if (problem.error != 0) {
        findings.push_back({levels::HistoryFolder, 0, 0, true,
                            problem.reason + "; every change of the set is refused until it is dealt with"});
        // The entries are not read after this; the problem with the folder itself is the one
        // finding.
        return;
    }
    std::vector<levels::HistoryEntry> entries;
    levels::ReadHistory(entries);
    for (const levels::HistoryEntry& e : entries)
        if (!e.problem.empty())
            findings.push_back({std::string(levels::HistoryFolder) + "/" + e.name, 0, 0, false,
                                "a history entry that cannot be used (" + e.problem +
                                "); undo and redo do not reach past it"});
}

// The whole check, under the set's lock until its findings are out.
int CheckLocked(const SetNames& names, bool json, bool strict) {
    LevelSet set;
    ReadLevelSet(set, names);
    if (!ReportUnreadable(set, "check")) return 2;
    const levels::JournalReport journal =
        set.journal.Found() ? levels::InspectJournal() : levels::JournalReport();

    std::vector<Finding> findings = CheckSet(set, journal);
    // Appended after CheckSet has sorted its own findings, so those of the history come last
    // whatever their file name.
    CheckHistory(findings);
    bool failed = false;
    for (Finding& f : findings) {
        // Raised before printing, so under --strict the printed severity changes along with the
        // exit status.
        if (strict) f.error = true;
        failed = failed || f.error;
    }
    if (json)
        PrintJson(findings);
    else
        PrintLines(findings);
    // Output may still sit in the buffer; a list that could not be written out returns 2 rather
    // than pass for a complete one.
    if (std::fflush(stdout) != 0) return 2;
    return failed ? 1 : 0;
}

}  // namespace

int SetUpCheck(int argc, char** argv, Call& call) {
    Options options("check", "[DIR]", CheckHelp);
    SetNames names;
    bool json = false, strict = false;
    SetNameOptions(options, names, true);
    options.Flag("--json", json);
    options.Flag("--strict", strict);
    options.Flag("--no-wait", call.noWait, Options::HelpOnly);
    FolderOption(options, call.folder);
    std::vector<std::string> operands;
    // A status of 0 or more ends the command here; -1 means the arguments were read and the set-up
    // goes on.
    if (const int status = options.Parse(argc, argv, operands); status >= 0) return status;
    if (const int status = TakeFolder(options, operands, 0, call.folder, "more than one folder given"); status >= 0)
        return status;
    // Captured by value, because the work runs after this function has returned and its locals are
    // gone. It must also stay below Parse, which fills in the captured options.
    call.locked = [names, json, strict] { return CheckLocked(names, json, strict); };
    return -1;
}

int RunCheck(int argc, char** argv) { return RunCommand("check", argc, argv); }

}  // namespace batch
