// What the changing commands share: the exclusive lock, the recovery first, the set's checks, the
// change applied, and one report of a change that failed.
#include "batch/change_command.h"

#include <strings.h>

#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "batch/options.h"
#include "levels/history.h"
#include "levels/shown_text.h"
#include "platform/files.h"

namespace batch {

// LockSet gives 0 or a negative errno. Without waitForChange a busy set is given up at once; with
// it the loop waits, but only while another kbm holds the set for a change. Callers must ask
// Held() before touching the set, and otherwise pass on Status(): 1 for a busy set, 2 for a folder
// that cannot be locked.
ChangeLock::ChangeLock(const char* command, bool waitForChange) {
    int error = levels::LockSet(false);
    for (int tries = 1; waitForChange && error == -EWOULDBLOCK; ++tries) {
        // Shared now: readers, or a person typing in a Create or Modify, whom a change does not wait for.
        if (levels::LockSetToRead(false) == 0) {
            // The shared lock was only a probe, showing that no change is under way. It is given
            // back before one last try for the exclusive lock; if readers still hold the set, that
            // try fails and the wait ends.
            levels::UnlockSet();
            error = levels::LockSet(false);
            break;
        }
        // Said once, after 24 sleeps of 20 ms, about half a second, so that a short change passes
        // without a message.
        if (tries == 25)
            std::fprintf(stderr, "kbm %s: another kbm is changing this level set; waiting for it to finish\n", command);
        usleep(20000);
        error = levels::LockSet(false);
    }
    held_ = error == 0;
    status_ = held_ ? 0 : error == -EWOULDBLOCK ? 1 : 2;
    if (error == -EWOULDBLOCK)
        std::fprintf(stderr, "kbm %s: another kbm is working on the set in this folder; nothing changed\n", command);
    else if (error != 0)
        std::fprintf(stderr, "kbm %s: the set's folder cannot be locked: %s\n", command, std::strerror(-error));
}

// Gives back only a lock this object took; after a failed try there is nothing to release.
ChangeLock::~ChangeLock() {
    if (held_) levels::UnlockSet();
}

// Needs the exclusive lock and must run before the set is read, or a command would plan from files
// that are half changed. The message is printed even when the recovery went well; only a refused
// (1) or failed (2) one stops the command.
int Recover() {
    const levels::Recovery recovery = levels::RecoverSet();
    if (recovery.kind == levels::Recovery::Kind::None) return 0;
    std::fprintf(stderr, "%s\n", recovery.message.c_str());
    if (recovery.kind == levels::Recovery::Kind::Refused) return 1;
    return recovery.kind == levels::Recovery::Kind::Failed ? 2 : 0;
}

// A journal that is still there marks an unfinished change. A normal run has been through Recover
// already, but a dry run skips it and would otherwise plan from half-changed files.
bool NoJournal(const LevelSet& set, const char* command) {
    if (!set.journal.Found()) return true;
    std::fprintf(stderr,
                 "kbm %s: %s: a change of the set did not finish; run a command without --dry-run (or kbm itself) "
                 "to put the set back first\n",
                 command, set.journal.name.c_str());
    return false;
}

namespace {

// Two names of one entry: the same name, or, found by name on a disk that ignores case, names that
// differ in case only and lead to the same file.
bool SameFile(const FileImage& a, const FileImage& b) {
    // Files that are missing are never taken for the same one, even under equal names.
    if (!a.Found() || !b.Found()) return false;
    if (a.name == b.name) return true;
    // Names that differ in more than case are not compared on the disk. KBEND.DAT and kbend.dat go
    // on to the device and inode test, which tells them apart where the disk heeds case.
    if (strcasecmp(a.name.c_str(), b.name.c_str()) != 0) return false;
    const platform::EntryStamp x = platform::StampOfTarget(a.name), y = platform::StampOfTarget(b.name);
    return x.exists && y.exists && x.device == y.device && x.inode == y.inode;
}

}  // namespace

// One file in two roles would get the changes meant for both. With `all` the four files make six
// pairs to compare; without it only the two layouts are compared.
bool DistinctFiles(const LevelSet& set, const char* command, bool all) {
    const FileImage* files[] = {&set.start.file, &set.finish.file, &set.scores.file, &set.best.file};
    const int count = all ? 4 : 2;
    for (int i = 0; i < count; ++i)
        for (int k = i + 1; k < count; ++k)
            if (SameFile(*files[i], *files[k])) {
                std::fprintf(stderr, "kbm %s: %s is named for two files of the set (%s and %s); nothing changed\n",
                             command, levels::ShownText(files[i]->name).c_str(),
                             levels::ShownText(files[i]->asked).c_str(), levels::ShownText(files[k]->asked).c_str());
                return false;
            }
    return true;
}

void SayMade(const char* command, const levels::SetChange& change, bool quiet) {
    if (quiet) return;
    // Each file once: the written and replaced ones, and each move file renamed (not MOVES.TMP,
    // where one waits a moment).
    std::vector<std::string> files;
    // Adds a name only if it is new, so the length of the list is the number of files reported.
    auto count = [&files](const std::string& name) {
        if (name != levels::MovesTempName && std::find(files.begin(), files.end(), name) == files.end())
            files.push_back(name);
    };
    for (const auto& w : change.writes) count(w.file);
    for (const auto& r : change.replaces) count(r.file);
    // The old name is enough: a swap of A and B by way of MOVES.TMP renames from A, from B and
    // from MOVES.TMP, and counts as 2 files.
    for (const auto& r : change.renames) count(r.from);
    for (const auto& l : change.lengths) count(l.file);
    for (const auto& name : change.creates) count(name);
    for (const auto& name : change.removes) count(name);
    std::fprintf(stderr, "kbm %s: %s: %zu %s changed\n", command, levels::ShownText(change.what).c_str(), files.size(),
                 files.size() == 1 ? "file" : "files");
}

// Turns the result of ApplyChange into a message and an exit status: 1 where the change was
// refused, 2 where it failed. The special cases must stay ahead of the general report at the end,
// which would give them status 2. Errors are positive here, unlike those of LockSet.
int ReportChange(const char* command, const levels::ChangeResult& result, const ChangeWords& words) {
    if (result.error == 0) return 0;
    if (result.error == EWOULDBLOCK) {
        std::fprintf(stderr, "kbm %s: %s is open in a Create or Modify of another kbm; %s\n", command,
                     levels::ShownText(result.file).c_str(), words.nothing);
        return 1;
    }
    // The reason is taken from the history's own record of its last problem, not from the error
    // number.
    if (result.operation == "history") {
        std::fprintf(stderr, "kbm %s: the history of changes cannot be kept: %s; %s\n", command,
                     levels::LastHistoryProblem().reason.c_str(), words.nothing);
        return 1;
    }
    // Applies only where the caller's words ask for it; for other callers an existing file goes to
    // the general report below.
    if (words.strangerTold && result.error == EEXIST && result.operation == "create") {
        std::fprintf(stderr, "kbm %s: %s is in the folder, and kbm did not make it (kbm check tells more); %s\n",
                     command, levels::ShownText(result.file).c_str(), words.nothing);
        return 1;
    }
    // 100 and 101 are told as a short read and a short write before strerror is asked, which would
    // give them another meaning. If the set was not restored, the message says so in place of the
    // caller's words.
    std::fprintf(stderr, "kbm %s: %s of %s failed: %s; %s\n", command, result.operation.c_str(),
                 levels::ShownText(result.file).c_str(),
                 result.error == 100   ? "short read"
                 : result.error == 101 ? "short write"
                                       : std::strerror(result.error),
                 result.restored ? words.restored
                                 : "the set is not yet back as it was: the next kbm in this folder puts it back");
    return 2;
}

namespace {

// Lists writes and renames only; a plan that also used the other kinds of step in a SetChange
// would not be shown in full.
void PrintPlan(const levels::SetChange& change) {
    std::printf("%s (dry run: nothing changed)\n", levels::ShownText(change.what).c_str());
    for (const auto& w : change.writes)
        std::printf("  write %s: %zu bytes at byte %ld\n", levels::ShownText(w.file).c_str(), w.bytes.size(), w.offset);
    for (const auto& r : change.renames)
        std::printf("  rename %s to %s\n", levels::ShownText(r.from).c_str(), levels::ShownText(r.to).c_str());
    if (change.writes.empty() && change.renames.empty()) std::printf("  nothing to change\n");
}

// The scoreboard and the best scores must be there: a swap moves their records too.
bool ScoreFilesFound(const LevelSet& set, const char* command) {
    for (const FileImage* file : {&set.scores.file, &set.best.file})
        if (!file->Found()) {
            // Uses the name that was asked for, as no file was found to give one.
            std::fprintf(stderr, "kbm %s: %s: no such file in the folder; nothing changed\n", command,
                         levels::ShownText(file->asked).c_str());
            return false;
        }
    return true;
}

// A move file is renamed only when it is a plain file, as Swap does.
void RefuseOddMoveFiles(OrderPlan& planned) {
    // A refusal the plan already carries is kept, and so is the first one found here. MOVES.TMP is
    // passed over as a source because it comes into being only during the renames.
    for (const auto& rename : planned.change.renames)
        if (rename.from != levels::MovesTempName && planned.refusal.empty() &&
            platform::KindOf(rename.from) != platform::EntryKind::File)
            planned.refusal = levels::ShownText(rename.from) + " is not a plain file";
}

}  // namespace

// Expects the exclusive lock to be held and any recovery done, as the runner sees to. It reads the
// set, checks it, lets `plan` work out the change from an image in memory, and writes nothing
// before ApplyChange. When `moved` is given, it is passed on to the reading of the set.
int ChangeOrder(const char* command, const SetNames& names, bool dryRun, bool quiet,
                const std::function<OrderPlan(const SetImage&)>& plan, const std::vector<int>* moved) {
    LevelSet set;
    if (moved != nullptr)
        ReadLevelSetByName(set, names, *moved);
    else
        ReadLevelSet(set, names, false);
    // A file that cannot be read is trouble (2); a set half changed, or files named twice, a refusal (1).
    if (!ReportUnreadable(set, command) || !ScoreFilesFound(set, command)) return 2;
    if (!NoJournal(set, command) || !DistinctFiles(set, command, true)) return 1;
    OrderPlan planned = plan(ImageOf(set));
    RefuseOddMoveFiles(planned);
    if (!planned.refusal.empty()) {
        std::fprintf(stderr, "kbm %s: %s; nothing changed\n", command, planned.refusal.c_str());
        return 1;
    }
    // Comes after all the refusals, so a dry run refuses whatever the real run would refuse up to
    // this point. The flush makes a plan that could not be printed end with 2.
    if (dryRun) {
        PrintPlan(planned.change);
        return std::fflush(stdout) == 0 ? 0 : 2;
    }
    // An order that is already in place is a success: nothing is applied and nothing is reported.
    if (planned.change.writes.empty() && planned.change.renames.empty()) return 0;
    const int status = ReportChange(command, levels::ApplyChange(planned.change), OrderWords);
    if (status == 0) SayMade(command, planned.change, quiet);
    return status;
}

// Gives the planner all it may look at: the four files' names as shown to the user, their bytes
// and the folder's entries. Nothing is checked here, so the caller has to make sure first that the
// files were found and read.
SetImage ImageOf(const LevelSet& set) {
    SetImage image;
    image.startName = set.start.file.Shown();
    image.endName = set.finish.file.Shown();
    image.scoreboardName = set.scores.file.Shown();
    image.bestName = set.best.file.Shown();
    image.start = set.start.file.bytes;
    image.end = set.finish.file.bytes;
    image.scoreboard = set.scores.file.bytes;
    image.best = set.best.file.bytes;
    image.entries = set.folder;
    return image;
}

}  // namespace batch
