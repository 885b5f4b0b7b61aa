// Recovery, at every start: a journal found in the folder is read with every check first (its owner
// and mode, its size, each name and length, each link), and only then obeyed: a whole journal puts
// the set back as it was before the interrupted change (or, for a change of whole files that had
// been made, removes what it left), a torn one is removed. A journal that fails a check is left
// alone, and says why.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "levels/change_steps.h"
#include "levels/shown_text.h"
#include "platform/files.h"

namespace levels {

namespace {

struct FoundJournal {
    enum class State { None, Unreadable, Refused, Torn, Whole } state = State::None;
    Journal journal;
    bool decoded = false;    // `journal` holds what the file says, obeyed or not
    std::string problem;     // Refused: why; Unreadable: the system's reason
    bool ownerProblem = false;
    platform::EntryStamp stamp;
};

// A file a journal writes must be the entry it was: a symbolic link only where the change met one,
// and leading to the same file.
std::string LinkProblem(const Journal& journal) {
    for (const JournalFile& f : journal.files) {
        if (f.size == Absent) continue;
        const platform::EntryStamp entry = platform::StampOf(f.name);
        if (!entry.exists) continue;
        const std::string name = ShownText(f.name);
        if (entry.link && !f.link) return name + " is now a symbolic link, and was none when the change began";
        if (!entry.link && f.link) return name + " is no longer the symbolic link it was when the change began";
        if (entry.link) {
            const platform::EntryStamp led = platform::StampOfTarget(f.name);
            if (!led.exists || led.device != f.device || led.inode != f.inode)
                return name + " now leads to another file than when the change began";
        }
    }
    return "";
}

FoundJournal ReadJournal() {
    FoundJournal found;
    const int fd = platform::OpenFile(JournalName, platform::OpenMode::Read, platform::Links::Refuse);
    found.stamp = fd >= 0 ? platform::StampOfFile(fd) : platform::StampOf(JournalName);
    if (fd == -ENOENT) return found;
    found.state = FoundJournal::State::Refused;
    if (fd == -ELOOP) {
        found.problem = "it is a symbolic link";
        return found;
    }
    if (fd == -EINVAL || fd == -EISDIR) {
        found.problem = "it is not a plain file";
        return found;
    }
    if (fd < 0) {
        found.state = FoundJournal::State::Unreadable;
        found.problem = std::strerror(-fd);
        return found;
    }
    if (found.stamp.size > MostJournalBytes) {
        platform::CloseFile(fd);
        found.problem = "it is " + std::to_string(found.stamp.size) + " bytes, larger than any journal of kbm (" +
                        std::to_string(MostJournalBytes) + " bytes at most)";
        return found;
    }
    std::string bytes(static_cast<std::size_t>(found.stamp.size), '\0');
    const long got = ReadFromStart(fd, bytes);
    platform::CloseFile(fd);
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);

    std::string why;
    const JournalRead read = DecodeJournal(bytes, found.journal, why);
    found.decoded = read == JournalRead::Whole || read == JournalRead::Unsound;
    const std::string owner = JournalOwnerProblem(found.stamp, platform::StampOfFolder(), platform::RunningUser(),
                                                  platform::FolderIsUnixLike());
    if (!owner.empty()) {
        found.problem = owner;
        found.ownerProblem = true;
    } else if (read == JournalRead::Foreign) {
        found.problem = "it is not a journal of kbm";
    } else if (read == JournalRead::NewerVersion) {
        found.problem = "it was written by a newer kbm";
    } else if (read == JournalRead::Unsound) {
        found.problem = why;
    } else if (read == JournalRead::Torn) {
        found.state = FoundJournal::State::Torn;
    } else if (!found.journal.standing) {
        found.problem = LinkProblem(found.journal);
        if (found.problem.empty()) found.state = FoundJournal::State::Whole;
    } else {
        found.state = FoundJournal::State::Whole;
    }
    return found;
}

// One line: the journal, its owner and mode, why it is left alone, and the way out.
std::string RefusalMessage(const FoundJournal& found) {
    std::string line = std::string("kbm: ") + JournalName;
    if (found.stamp.exists)
        line += " (owner " + ShownText(platform::UserName(found.stamp.owner)) + ", mode " + ModeText(found.stamp.mode) + ")";
    line += " is left alone: " + found.problem + "; no change of this level set can be made until it is dealt with: ";
    if (found.ownerProblem)
        line += "run kbm as its owner; or, if you trust it, make it yours and writable by no one else (chown " +
                ShownText(platform::UserName(platform::RunningUser())) + " " + JournalName + "; chmod go-w " +
                JournalName + "); or move it away";
    else
        line += "move it away";
    return line + " (kbm check shows what it would put back)";
}

std::string Bytes(std::size_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// What obeying the journal would do, step by step, in the order recovery takes.
std::vector<std::string> RecoverySteps(const Journal& journal) {
    std::vector<std::string> steps;
    if (journal.standing) {
        for (const JournalReplace& r : journal.replaces)
            steps.push_back("remove " + ShownText(r.temp) + " and " + ShownText(r.backup) + " (the " +
                            ShownText(journal.what) + " was made; they are its leftovers)");
        return steps;
    }
    for (auto r = journal.replaces.rbegin(); r != journal.replaces.rend(); ++r) {
        if (r->existed)
            steps.push_back("put back " + ShownText(r->target) + " from " + ShownText(r->backup) + " where it is there");
        else
            steps.push_back("remove " + ShownText(r->target) + ", which the change made, where it was made");
        steps.push_back("remove " + ShownText(r->temp) + " where it is there");
    }
    for (auto r = journal.renames.rbegin(); r != journal.renames.rend(); ++r)
        steps.push_back("rename " + ShownText(r->to) + " back to " + ShownText(r->from) +
                        " where it holds the file the change moved");
    for (const JournalFile& f : journal.files) {
        if (f.size == Absent) {
            steps.push_back("remove " + ShownText(f.name) + ", which the change made");
            continue;
        }
        for (auto w = f.before.rbegin(); w != f.before.rend(); ++w)
            steps.push_back("write " + Bytes(w->bytes.size()) + " at byte " + std::to_string(w->offset) + " of " +
                            ShownText(f.name));
        steps.push_back("cut " + ShownText(f.name) + " back to " + Bytes(static_cast<std::size_t>(f.size)) +
                        " where it is longer");
    }
    return steps;
}

}  // namespace

JournalReport InspectJournal() {
    JournalReport report;
    const FoundJournal found = ReadJournal();
    report.found = found.state != FoundJournal::State::None;
    report.obeyed = found.state == FoundJournal::State::Whole;
    report.torn = found.state == FoundJournal::State::Torn;
    // Without "kbm: " and the journal's name, which a finding has in front already.
    if (found.state == FoundJournal::State::Refused)
        report.problem = RefusalMessage(found).substr(std::strlen("kbm: ") + std::strlen(JournalName) + 1);
    if (found.state == FoundJournal::State::Unreadable) report.problem = "it cannot be read: " + found.problem;
    if (!found.decoded) return report;
    report.steps = RecoverySteps(found.journal);
    for (const JournalRename& r : found.journal.renames)
        for (const std::string* name : {&r.from, &r.to})
            if (*name == "MOVES.TMP") report.temporaries.push_back(*name);
    for (const JournalReplace& r : found.journal.replaces) {
        report.temporaries.push_back(r.temp);
        report.temporaries.push_back(r.backup);
    }
    return report;
}

Recovery RecoverSet() {
    Recovery recovery;
    if (!EntryThere(JournalName)) return recovery;
    ChangeHold hold;
    const FoundJournal found = ReadJournal();
    Failure failure;
    switch (found.state) {
        case FoundJournal::State::None:
            // Gone meanwhile: the kbm that held the lock finished its change.
            return recovery;
        case FoundJournal::State::Unreadable:
            recovery.kind = Recovery::Kind::Failed;
            recovery.message = std::string("kbm: ") + JournalName + " cannot be read (" + found.problem +
                               "): an interrupted change may be in this folder; make the file readable, and run kbm again";
            return recovery;
        case FoundJournal::State::Refused:
            recovery.kind = Recovery::Kind::Refused;
            recovery.message = RefusalMessage(found);
            return recovery;
        case FoundJournal::State::Torn:
            // Cut short while it was written: no file had changed yet.
            if (RemoveJournal(failure)) {
                recovery.kind = Recovery::Kind::Discarded;
                recovery.message = "kbm: a change was interrupted before it began; its unfinished journal was removed "
                                   "and the level set is as it was";
                return recovery;
            }
            break;
        case FoundJournal::State::Whole: {
            const Journal& journal = found.journal;
            recovery.what = journal.what;
            if (journal.standing) {
                // Made: its journal joins the history as the change would have left it.
                if (RemoveTemporaries(journal.replaces, failure) && CommitJournal(journal, failure)) {
                    recovery.kind = Recovery::Kind::Finished;
                    recovery.message = "kbm: the " + ShownText(journal.what) +
                                       " had been made when kbm was interrupted; the temporary files it left were removed";
                    return recovery;
                }
                break;
            }
            bool restored = SettleReplaces(journal.replaces, failure) && UndoRenames(journal, -1, failure);
            for (auto f = journal.files.begin(); restored && f != journal.files.end(); ++f)
                restored = RestoreFile(*f, -1, failure);
            if (restored && RemoveJournal(failure)) {
                recovery.kind = Recovery::Kind::Restored;
                recovery.message = "kbm: the " + ShownText(journal.what) +
                                   " was interrupted; the level set was put back as it was before it";
                return recovery;
            }
            break;
        }
    }
    recovery.kind = Recovery::Kind::Failed;
    recovery.message = "kbm: an interrupted change could not be taken back (" + failure.operation + " of " +
                       ShownText(failure.file) + ": " + std::strerror(failure.error) + "); " + JournalName +
                       " stays, and the next start of kbm tries again";
    return recovery;
}

}  // namespace levels
