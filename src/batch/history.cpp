// kbm history, undo and redo: the set's history of changes listed, and its changes taken back and
// made again, each one change of its own that the history records too.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "batch/board_text.h"
#include "batch/change_command.h"
#include "batch/commands.h"
#include "batch/diff.h"
#include "batch/options.h"
#include "levels/history_undo.h"
#include "levels/set_files.h"
#include "levels/shown_text.h"

namespace batch {

namespace {

using levels::HistoryEntry;
using levels::HistoryRecord;
using levels::ShownText;

const char HistoryHelp[] =
    "Lists the changes of the set in DIR (the current folder if none) that kbm keeps in its history\n"
    "folder KBMHIST, newest first: number, local date and time, user, what it was, the files it touched.\n"
    "\"[undo]\" marks each change that kbm undo takes back, the first of them next; \"[redo]\" the undo\n"
    "that kbm redo makes again. The newest 50 changes are kept, in 8 MiB at most.\n"
    "  DIR, --dir DIR the level set's folder (default: the current folder)\n"
    "  --json        one object for each entry, newest first\n"
    "  --no-wait     a change under way is told (status 1) instead of waited for\n"
    "Exit status: 0 listed, 1 a change under way (--no-wait), 2 the history cannot be read.\n";

const char UndoHelp[] =
    "Takes back the newest change of the set in DIR that is still in effect, as one change of its own,\n"
    "which the history records too: each file comes back as it was before the change. A file changed\n"
    "since the change left it (by hand, or by the game) stops the undo, which then changes nothing.\n"
    "Repeated, it steps further back; kbm redo makes again what it took back.\n"
    "  DIR, --dir DIR the level set's folder (default: the current folder)\n"
    "  --to N        take back every entry after entry N, newest first, as one change: the set as it\n"
    "                was right after entry N (kbm diff DIR@N+ DIR shows the difference)\n"
    "  --force       take the change back even over a file changed since, and say which bytes it writes\n"
    "  --dry-run     show what would change, as kbm diff shows it, and change nothing\n"
    "  -q            say nothing of a change that was made\n"
    "  --no-wait     a change under way is told (status 1) instead of waited for\n"
    "Exit status: 0 done, 1 nothing to take back or refused, 2 trouble.\n";

const char RedoHelp[] =
    "Makes again the change that the newest kbm undo of the set in DIR took back (any other change\n"
    "since ends what redo can make), as one change of its own, which the history records too.\n"
    "  DIR, --dir DIR the level set's folder (default: the current folder)\n"
    "  --force       make it even over a file changed since, and say which bytes it writes\n"
    "  --dry-run     show what would change, as kbm diff shows it, and change nothing\n"
    "  -q            say nothing of a change that was made\n"
    "  --no-wait     a change under way is told (status 1) instead of waited for\n"
    "Exit status: 0 done, 1 nothing to redo or refused, 2 trouble.\n";

// The "?" stays when the seconds cannot be turned into a local date. The usual result, such as
// "2024-05-06 07:08:09", has 19 characters, well within the buffer.
std::string LocalTime(int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    char text[32] = "?";
    if (localtime_r(&t, &local) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// The names for a listing, already fit to be shown: first the files the change wrote, then those
// it only renamed.
std::vector<std::string> FilesOf(const levels::Journal& journal) {
    std::vector<std::string> files;
    for (const levels::FileAfter& a : journal.record.after) files.push_back(ShownText(a.name));
    // Each move file renamed, once (a swap's pass through MOVES.TMP is no file of the set).
    for (const levels::JournalRename& r : journal.renames) {
        // Made showable before the search, because files holds shown names and a raw one might not
        // match its own entry. A swap made of A to MOVES.TMP, B to A and MOVES.TMP to B adds A and
        // B.
        const std::string name = ShownText(r.from);
        if (r.from != levels::MovesTempName && std::find(files.begin(), files.end(), name) == files.end())
            files.push_back(name);
    }
    return files;
}

std::string Json(const std::string& text) { return levels::JsonString(text); }

// Reads the history for all three commands: 0 to go on, or the exit status. A history folder that
// does not exist is no error, just a set without recorded changes, and each caller then tells of
// the empty list in its own words.
int ReadEntries(const char* command, std::vector<HistoryEntry>& entries) {
    const int read = levels::ReadHistory(entries);
    if (read == -ENOENT) return 0;
    if (read < 0) {
        std::fprintf(stderr, "kbm %s: %s cannot be read: %s\n", command, levels::HistoryFolder, std::strerror(-read));
        return 2;
    }
    return 0;
}

int HistoryLocked(bool json) {
    std::vector<HistoryEntry> entries;
    if (const int status = ReadEntries("history", entries)) return status;
    // Trouble with the history folder is only a warning: it goes to standard error, so the JSON on
    // standard output stays whole, and the exit status does not change.
    const levels::HistoryProblem problem = levels::HistoryFolderProblem();
    if (problem.error != 0) std::fprintf(stderr, "kbm history: warning: %s\n", problem.reason.c_str());
    const levels::HistoryState state = levels::StateOf(entries);
    auto has = [](const std::vector<uint32_t>& list, uint32_t n) {
        return std::find(list.begin(), list.end(), n) != list.end();
    };
    // The whole listing is gathered in one string and written at the end. An empty history gives
    // "[]" in JSON and a sentence otherwise.
    std::string out = json ? "[" : "";
    if (!json && entries.empty()) out = "no change of this set is recorded\n";
    // The entries are held oldest first, so walking them backwards lists the newest first.
    for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
        // Every entry in state.done gets the undo mark, but only the last of state.undone gets the
        // redo mark, as a redo makes one undo again at a time. back() needs the test for an empty
        // list before it.
        const bool undo = has(state.done, e->number), redo = !state.undone.empty() && state.undone.back() == e->number;
        const HistoryRecord& record = e->journal.record;
        // The journal of an entry with a problem is not to be relied on, so no files are taken
        // from it. Such an entry is still listed, with its number and the problem, in both forms.
        const std::vector<std::string> files = e->problem.empty() ? FilesOf(e->journal) : std::vector<std::string>();
        if (json) {
            // The comma goes before each object but the first, so none is left hanging after the
            // last, even when continue ends an entry early.
            out += std::string(e == entries.rbegin() ? "\n" : ",\n") + "  {\"number\": " + std::to_string(e->number);
            if (!e->problem.empty()) {
                out += ", \"problem\": " + Json(e->problem) + "}";
                continue;
            }
            // Indexed by the value of record.kind, so the words must stand in the order of
            // HistoryRecord::Kind, and a new kind needs its word here or the index runs past the
            // array. Two kinds share the word "undo".
            static const char* const Kinds[] = {"change", "undo", "redo", "undo"};
            std::string list, targets;
            for (const std::string& f : files) list += (list.empty() ? "" : ", ") + Json(f);
            for (const uint32_t t : record.targets) targets += (targets.empty() ? "" : ", ") + std::to_string(t);
            out += ", \"time\": " + Json(LocalTime(record.time)) + ", \"user\": " + Json(record.user) +
                   ", \"what\": " + Json(e->journal.what) + ", \"kind\": \"" + Kinds[static_cast<int>(record.kind)] +
                   "\", \"targets\": [" + targets + "], \"files\": [" + list + "], \"undo\": " +
                   (undo ? "true" : "false") + ", \"redo\": " + (redo ? "true" : "false") + "}";
            continue;
        }
        // Padded to four places so that the columns line up; a longer number just takes more room.
        // The largest uint32_t has ten digits, which the buffer holds.
        char number[16];
        std::snprintf(number, sizeof number, "%4u", e->number);
        if (!e->problem.empty()) {
            out += std::string(number) + "  (" + ShownText(e->name) + " cannot be used: " + e->problem + ")\n";
            continue;
        }
        std::string list;
        for (const std::string& f : files) list += (list.empty() ? "" : " ") + f;
        // Names and descriptions come from stored records, so they pass through ShownText before
        // they reach a terminal; the JSON form escapes them with Json instead.
        out += std::string(number) + "  " + LocalTime(record.time) + "  " + ShownText(record.user) + "  " +
               ShownText(e->journal.what) + "  (" + list + ")" + (undo ? "  [undo]" : "") + (redo ? "  [redo]" : "") +
               "\n";
    }
    if (json) out += entries.empty() ? "]\n" : "\n]\n";
    std::fputs(out.c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 2;
}

// The layout files as the plan has them, now and after it, for a dry run's picture.
void PrintPlan(const levels::TakeBack& plan, const SetNames& names) {
    // Side 0 is the set now and side 1 the set after the plan, each made of the starting and the
    // finishing layout.
    DiffSide sides[2];
    for (int s = 0; s < 2; ++s) {
        std::string bytes[2];
        const std::string files[2] = {names.start, names.finish};
        for (int l = 0; l < 2; ++l) {
            const auto& map = s == 0 ? plan.now : plan.then;
            // A layout the plan does not touch is in neither map. It is then read from the folder
            // for both sides, so it shows no difference.
            const auto found = map.find(files[l]);
            levels::PlannedFile file;
            if (found != map.end())
                file = found->second;
            else
                levels::ReadPlannedFile(files[l], file);
            bytes[l] = file.bytes;
        }
        sides[s].name = sides[s].shown = s == 0 ? "now" : "after";
        SetSideLayouts(sides[s], bytes[0], bytes[1]);
    }
    std::fputs(DiffReport(sides[0], sides[1], OutputDepth(true)).c_str(), stdout);
    // Steps into or out of the temporary name are left out, since that name is only a stop on the
    // way.
    for (const auto& r : plan.change.renames)
        if (r.from != levels::MovesTempName && r.to != levels::MovesTempName)
            std::printf("rename %s to %s\n", ShownText(r.from).c_str(), ShownText(r.to).c_str());
    // Every name in plan.then must be in plan.now as well, for at() throws on a missing one.
    for (const auto& [name, will] : plan.then) {
        const levels::PlannedFile& was = plan.now.at(name);
        // The layouts were drawn by the diff above, and a file that is the same before and after
        // is no news.
        if (name == names.start || name == names.finish || (was.there == will.there && was.bytes == will.bytes)) continue;
        // Gone afterwards is "remove", not there before is "create", and there both times with
        // other bytes is "change".
        std::printf("%s %s\n", !will.there ? "remove" : !was.there ? "create" : "change", ShownText(name).c_str());
    }
}

// The work of undo and redo under the lock: choose the entries, plan the files, name the change,
// then show or apply it. A `to` of 0 means that --to was not given. Returns the exit status.
int TakeBackLocked(const char* command, bool redo, uint32_t to, bool force, bool dryRun, bool quiet,
                   const SetNames& names) {
    std::vector<HistoryEntry> entries;
    if (const int status = ReadEntries(command, entries)) return status;
    std::string why;
    // The targets point into entries, which must therefore stay unchanged and alive until the end
    // of this function. `to` plays no part in a redo.
    const std::vector<const HistoryEntry*> targets =
        redo ? levels::RedoTargets(entries, why) : levels::UndoTargets(entries, to, why);
    if (targets.empty()) {
        std::fprintf(stderr, "kbm %s: nothing to %s: %s\n", command, command, why.c_str());
        return 1;
    }
    // Nothing is written yet: the plan holds the files as they are and as they would be. A problem
    // in it ends the command with status 1, before a dry run could show anything.
    levels::TakeBack plan = levels::PlanTakeBack(targets, force);
    if (!plan.problem.empty()) {
        std::fprintf(stderr, "kbm %s: %s\n", command, plan.problem.c_str());
        return 1;
    }
    // Told before the dry run and whatever -q says, so a forced overwrite is never silent.
    for (const std::string& bytes : plan.overwritten)
        std::fprintf(stderr, "kbm %s: --force: %s\n", command, bytes.c_str());
    // A reference into the plan, not a copy: the description and history fields set below are part
    // of what PrintPlan and ApplyChange are given.
    levels::SetChange& change = plan.change;
    if (redo) {
        const std::string undone = targets[0]->journal.what;
        // For a redo, the target is the undo entry itself, so the 8 characters of "undo of " are
        // cut off its description: "undo of entry 12 (swap 3 5)" becomes "redo of entry 12 (swap 3
        // 5)". Text without that beginning is kept whole.
        change.what = "redo of " + (undone.rfind("undo of ", 0) == 0 ? undone.substr(8) : undone);
    } else if (to != 0) {
        change.what = "undo of every change after entry " + std::to_string(to);
    } else {
        // Without --to, one entry: the newest change in effect.
        change.what = "undo of entry " + std::to_string(targets[0]->number) + " (" + targets[0]->journal.what + ")";
    }
    // The kind tells an undo of one entry from an undo back to an entry, though both are made the
    // same way here.
    change.history.kind = redo ? HistoryRecord::Kind::Redo : to != 0 ? HistoryRecord::Kind::UndoTo : HistoryRecord::Kind::Undo;
    // Recorded with the change, so that the history can tell which entries it reversed; kbm
    // history --json lists these numbers as its targets.
    for (const HistoryEntry* t : targets) change.history.targets.push_back(t->number);
    // This comes after every check, so a dry run is refused with the same words and status as the
    // real command, and before ApplyChange, so it writes nothing.
    if (dryRun) {
        std::printf("%s (dry run: nothing changed)\n", ShownText(change.what).c_str());
        PrintPlan(plan, names);
        return std::fflush(stdout) == 0 ? 0 : 2;
    }
    // ReportChange turns the outcome into messages and an exit status; the change is announced
    // only when that status is 0.
    const int status = ReportChange(command, levels::ApplyChange(change), OrderWords);
    if (status == 0) SayMade(command, change, quiet);
    return status;
}

// The one number --to takes: an entry's.
bool EntryArgument(const std::string& text, uint32_t& number) {
    // Eight digits at most, so the largest number, 99999999, fits a uint32_t and the sum below
    // cannot overflow.
    if (text.empty() || text.size() > 8) return false;
    number = 0;
    for (const char c : text) {
        // Digits only: a sign, a space or a letter refuses the whole text. Leading zeros pass, so
        // "007" is entry 7.
        if (c < '0' || c > '9') return false;
        number = number * 10 + static_cast<uint32_t>(c - '0');
    }
    // 0 is refused because TakeBackLocked reads it as no --to at all, and would take back just one
    // entry.
    return number > 0;
}

// The one set-up behind undo and redo. It returns an exit status when the command line already
// settles the matter, or -1 once call.locked holds the work. command and help are kept as
// pointers, so they must outlive the call, as the literals and constants passed below do.
int SetUpTakeBack(const char* command, const char* help, bool redo, int argc, char** argv, Call& call) {
    Options options(command, "[DIR]", help);
    SetNames names;
    std::string to;
    bool force = false;
    options.Flag("--dry-run", call.dryRun);
    options.Flag("--force", force);
    // Offered for undo alone, so in a redo `to` stays empty and entry stays 0.
    if (!redo) options.Value("--to", "N", to);
    options.Flag("-q", call.quiet);
    options.Flag("--no-wait", call.noWait, Options::HelpOnly);
    SetNameOptions(options, names, false);
    FolderOption(options, call.folder);
    std::vector<std::string> operands;
    if (const int status = options.Parse(argc, argv, operands); status >= 0) return status;
    // The 0 says that no operand comes before the folder; import passes 1, as its text file comes
    // first.
    if (const int status = TakeFolder(options, operands, 0, call.folder, "more than one folder given"); status >= 0)
        return status;
    uint32_t entry = 0;
    if (!to.empty() && !EntryArgument(to, entry))
        return options.Usage("--to takes the number of an entry, as kbm history lists it");
    // Everything is captured by value, because the lambda runs after this function and its locals
    // are gone. The flags are copied only here, once Parse has filled them in.
    call.locked = [command, redo, entry, force, dryRun = call.dryRun, quiet = call.quiet, names] {
        return TakeBackLocked(command, redo, entry, force, dryRun, quiet, names);
    };
    return -1;
}

}  // namespace

// No layout names are asked for, unlike in undo and redo: the listing takes its file names from
// the recorded changes and reads no layout file.
int SetUpHistory(int argc, char** argv, Call& call) {
    Options options("history", "[DIR]", HistoryHelp);
    bool json = false;
    options.Flag("--json", json);
    options.Flag("--no-wait", call.noWait, Options::HelpOnly);
    FolderOption(options, call.folder);
    std::vector<std::string> operands;
    if (const int status = options.Parse(argc, argv, operands); status >= 0) return status;
    if (const int status = TakeFolder(options, operands, 0, call.folder, "more than one folder given"); status >= 0)
        return status;
    call.locked = [json] { return HistoryLocked(json); };
    return -1;
}

int SetUpUndo(int argc, char** argv, Call& call) { return SetUpTakeBack("undo", UndoHelp, false, argc, argv, call); }

int SetUpRedo(int argc, char** argv, Call& call) { return SetUpTakeBack("redo", RedoHelp, true, argc, argv, call); }

}  // namespace batch
