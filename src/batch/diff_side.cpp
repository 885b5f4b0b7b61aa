// A side of kbm diff: a set's folder read under its own lock, or an export text.
#include "batch/diff_side.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "batch/layout_text.h"
#include "batch/options.h"
#include "batch/whole_file.h"
#include "levels/history_undo.h"
#include "levels/shown_text.h"
#include "platform/files.h"

namespace batch {

namespace {

void SetLayout(LayoutImage& layout, const std::string& name, const std::string& bytes) {
    layout.file.asked = layout.file.name = name;
    layout.file.bytes = bytes;
    layout.file.size = static_cast<long>(bytes.size());
    layout.rows.assign(bytes.size() / levels::LayoutRowSize, levels::LayoutRow{});
    if (!layout.rows.empty()) std::memcpy(layout.rows.data(), bytes.data(), layout.rows.size() * levels::LayoutRowSize);
}

// A point of a set's history: the layout files as they were before entry `entry` (after it with
// `after`), every entry from the newest down to it taken back in memory. 0, or 2 when said why not.
int HistoryPoint(const DiffSide& side, uint32_t entry, bool after, LevelSet& set) {
    std::vector<levels::HistoryEntry> entries;
    levels::ReadHistory(entries);
    bool found = false;
    std::vector<const levels::HistoryEntry*> back;
    for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
        if (e->number == entry) found = e->problem.empty();
        if (e->number < entry || (after && e->number == entry)) break;
        if (!e->problem.empty()) {
            std::fprintf(stderr, "kbm diff: %s: entry %u of the history cannot be used: %s\n", side.shown.c_str(),
                         e->number, e->problem.c_str());
            return 2;
        }
        back.push_back(&*e);
    }
    if (!found) {
        std::fprintf(stderr, "kbm diff: %s: the history of the set has no entry %u (kbm history lists them)\n",
                     side.shown.c_str(), entry);
        return 2;
    }
    const levels::TakeBack plan = levels::PlanTakeBack(back, true, false);
    if (!plan.problem.empty()) {
        std::fprintf(stderr, "kbm diff: %s: %s\n", side.shown.c_str(), plan.problem.c_str());
        return 2;
    }
    for (FileImage* file : {&set.start.file, &set.finish.file}) {
        const auto then = plan.then.find(file->name);
        if (then == plan.then.end()) continue;
        file->bytes = then->second.bytes;
        file->size = static_cast<long>(file->bytes.size());
    }
    return 0;
}

// "DIR@N" or "DIR@N+": a history point of the set in DIR, where DIR is a folder and the whole name is not.
bool HistoryPointName(const std::string& name, std::string& folder, uint32_t& entry, bool& after) {
    const std::size_t at = name.rfind('@');
    if (at == std::string::npos || at == 0 || platform::KindOf(name) != platform::EntryKind::None) return false;
    std::string number = name.substr(at + 1);
    after = !number.empty() && number.back() == '+';
    if (after) number.pop_back();
    if (number.empty() || number.size() > 8 || number.find_first_not_of("0123456789") != std::string::npos) return false;
    folder = name.substr(0, at);
    entry = static_cast<uint32_t>(std::stoul(number));
    return entry > 0 && platform::KindOf(folder) == platform::EntryKind::Folder;
}

// A set's folder: both layout files under the set's lock, shared. The current folder is left as it was.
int ReadFolderSide(const std::string& name, const SetNames& names, bool noWait, DiffSide& side, uint32_t entry = 0,
                   bool after = false) {
    char here[PATH_MAX];
    if (getcwd(here, sizeof here) == nullptr) {
        std::fprintf(stderr, "kbm diff: the current folder: %s\n", std::strerror(errno));
        return 2;
    }
    if (chdir(name.c_str()) != 0) {
        std::fprintf(stderr, "kbm diff: %s: %s\n", side.shown.c_str(), std::strerror(errno));
        return 2;
    }
    LevelSet set;
    int status;
    {
        ReadLock lock("diff", noWait);
        status = lock.Status();
        if (status == 0) ReadLevelSetByName(set, names);
        if (status == 0 && entry != 0 && set.start.file.Found() && set.finish.file.Found())
            status = HistoryPoint(side, entry, after, set);
    }
    if (chdir(here) != 0) {
        std::fprintf(stderr, "kbm diff: back to the current folder: %s\n", std::strerror(errno));
        return 2;
    }
    // A set that cannot be read now is trouble, as diff(1) has it; 1 says only that the sets differ.
    if (status != 0) return 2;
    for (const FileImage* file : {&set.start.file, &set.finish.file}) {
        if (!file->Found()) {
            std::fprintf(stderr, "kbm diff: %s: %s: no such file in the folder%s\n", side.shown.c_str(),
                         levels::ShownText(file->asked).c_str(),
                         file == &set.start.file ? " (--start names another)" : " (--finish names another)");
            status = 2;
        } else if (file->error != 0) {
            std::fprintf(stderr, "kbm diff: %s: %s: %s\n", side.shown.c_str(), levels::ShownText(file->name).c_str(),
                         LayoutReadError(file->error).c_str());
            status = 2;
        }
    }
    // Half a change is neither set: the next kbm there puts the old one back.
    if (status == 0 && set.journal.Found()) {
        std::fprintf(stderr,
                     "kbm diff: %s: a change of the set did not finish (%s); any kbm command that changes the set "
                     "(or kbm itself) puts it back first\n",
                     side.shown.c_str(), levels::ShownText(set.journal.name).c_str());
        status = 2;
    }
    if (status != 0) return status;
    side.start = set.start;
    side.finish = set.finish;
    if (entry != 0) {
        SetLayout(side.start, set.start.file.name, set.start.file.bytes);
        SetLayout(side.finish, set.finish.file.name, set.finish.file.bytes);
    }
    return 0;
}

// A set's text, as `kbm export` writes it; an empty one is a set of no levels.
int ReadTextSide(const std::string& name, DiffSide& side) {
    std::string text;
    if (const int error = ReadWholeFile(name, text, MostTextBytes); error != 0) {
        std::fprintf(stderr, "kbm diff: %s: %s\n", side.shown.c_str(), ReadError(error).c_str());
        return 2;
    }
    if (text.empty()) {
        SetLayout(side.start, "start", "");
        SetLayout(side.finish, "end", "");
        return 0;
    }
    const ParsedLayouts parsed = ParseLayoutText(text, side.name);
    if (!parsed.errors.empty()) {
        for (const std::string& e : parsed.errors) std::fprintf(stderr, "%s\n", e.c_str());
        std::fprintf(stderr, "kbm diff: %s: not the text of a level set, as kbm export writes it\n", side.shown.c_str());
        return 2;
    }
    SetLayout(side.start, "start", parsed.start);
    SetLayout(side.finish, "end", parsed.end);
    return 0;
}

}  // namespace

void SetSideLayouts(DiffSide& side, const std::string& start, const std::string& finish) {
    SetLayout(side.start, "start", start);
    SetLayout(side.finish, "end", finish);
}

int ReadDiffSide(const std::string& name, const SetNames& names, bool noWait, DiffSide& side) {
    side.name = TextName(name);
    side.shown = levels::ShownText(side.name);
    if (name == "/dev/null") {
        SetLayout(side.start, "start", "");
        SetLayout(side.finish, "end", "");
        return 0;
    }
    if (name != "-" && platform::KindOf(name) == platform::EntryKind::Folder) return ReadFolderSide(name, names, noWait, side);
    std::string folder;
    uint32_t entry = 0;
    bool after = false;
    if (HistoryPointName(name, folder, entry, after)) return ReadFolderSide(folder, names, noWait, side, entry, after);
    return ReadTextSide(name, side);
}

}  // namespace batch
