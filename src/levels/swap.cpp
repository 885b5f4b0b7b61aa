// The Swap command: two levels change places in every file of a level set. Its prompts, then every
// file the exchange needs read and checked; the one planner of the set core makes the change, and
// ApplyChange makes it whole or not at all.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "levels/create_modify.h"
#include "levels/layout_file.h"
#include "levels/level_commands.h"
#include "levels/prompts.h"
#include "levels/set_change.h"
#include "levels/set_files.h"
#include "levels/set_plan.h"
#include "levels/swap.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "screen/console.h"
#include "shell/main_areas.h"
#include "shell/services.h"

namespace levels {

namespace {

// What the prompts gave: the layout files as their entries are found, the scoreboard as typed (its
// "missing" message shows that), the levels and their texts as typed.
struct SwapRequest {
    std::string startName, endName, scoreboardName;
    int from = 0, to = 0;
    screen::Text<2> fromText, toText;
};

// The layout files are known by the entries found from here on; the scoreboard keeps the name as
// typed, which its "missing" message shows.
std::string AskName(const char* offered, const shell::MainField& field, bool asTyped = false) {
    FileName = offered;
    PromptColumn = field.column;
    PromptRow = field.row;
    AskFileName();
    return asTyped ? FileName.Str() : FileEntry.name;
}

// The second layout file must be another file than the first, or only half the set would swap.
bool SameFile(const std::string& a, const std::string& b) {
    const EntryMatch first = FindEntry(a), second = FindEntry(b);
    if (first.name == second.name) return true;
    const long long id = platform::FileIdentity(first.name);
    return id >= 0 && id == platform::FileIdentity(second.name);
}

// The prompt has found the name; a swap never makes a file, so one gone since is an error.
void OpenFoundLayout(LayoutFile& file, const std::string& name, bool toRead) {
    const EntryMatch entry = FindEntry(name);
    if (!entry.found) FileError(ENOENT, "open", name);
    const int error = toRead ? OpenRecordFileToRead(file, entry.name, LayoutRowSize)
                             : OpenRecordFile(file, entry.name, LayoutRowSize);
    if (error != 0) FileError(-error, "open", entry.name);
}

// Each answer opens the files as the swap will, so a file that refuses writing is reported there.
long LevelsIn(const std::string& name, bool toRead = false) {
    LayoutFile file;
    OpenFoundLayout(file, name, toRead);
    const long count = LevelCount(file);
    CloseLayoutFile(file);
    return count;
}

// A level must lie in both layout files, or its rows could not be exchanged; otherwise the
// question comes again, silently.
int AskSwapLevel(const SwapRequest& request, const shell::MainField& field, screen::Text<2>& text) {
    PromptColumn = field.column;
    PromptRow = field.row;
    for (;;) {
        AskLevel();
        if (shell::Abandoned) return 0;
        const int level = LevelNumber();
        if (level <= LevelsIn(request.startName) && level <= LevelsIn(request.endName)) {
            text = LevelText.View();
            return level;
        }
    }
}

// The first `bytes` of an open file (all it has, if fewer); the file is closed again.
std::string Head(RecordFile& file, long bytes) {
    std::string head(static_cast<std::size_t>(std::min(bytes, RecordCount(file) * file.recordSize)), '\0');
    if (!head.empty()) {
        const int recordSize = file.recordSize;
        file.recordSize = static_cast<int>(head.size());
        SeekRecord(file, 0);
        ReadRecord(file, head.data());
        file.recordSize = recordSize;
    }
    DropRecordFile(file);
    return head;
}

// A layout file, open to be written, read as far as the swap's levels reach.
std::string LayoutHead(const std::string& name, int last) {
    LayoutFile file;
    OpenFoundLayout(file, name, false);
    if (LevelCount(file) < last) FileError(100, "read", file.name);
    return Head(file, static_cast<long>(last) * RowsPerLevel * LayoutRowSize);
}

// The move files as the levels were typed, and whether their renames can be made: a rename never
// replaces a file, so "MOVES.TMP" in the folder would stop the exchange; a move file must be a plain
// file, so anything else under its name stops the swap before it begins. The entries found are
// what the plan renames.
std::vector<std::string> MoveFileEntries(const SwapRequest& request) {
    const EntryMatch fEntry = FindEntry(MoveFileName(request.fromText.View())),
                     tEntry = FindEntry(MoveFileName(request.toText.View()));
    // The number the system gives: EISDIR for a folder, ENOENT for a link that leads nowhere; a FIFO
    // or a device, which opens, is no plain file (EINVAL).
    for (const EntryMatch* entry : {&fEntry, &tEntry})
        if (entry->found && !entry->regular) {
            const int fd = platform::OpenFile(entry->name, platform::OpenMode::Read);
            if (fd >= 0) platform::CloseFile(fd);
            FileError(fd < 0 ? -fd : EINVAL, "check", entry->name);
        }
    std::vector<std::string> entries;
    for (const EntryMatch* entry : {&fEntry, &tEntry})
        if (entry->found) entries.push_back(entry->name);
    const bool exchange = fEntry.found && tEntry.found && fEntry.name != tEntry.name;
    if (exchange) {
        const EntryMatch temp = FindEntry(MovesTempName);
        if (temp.found) FileError(EEXIST, "rename", temp.name);
    }
    if (exchange || fEntry.found != tEntry.found)
        if (const int error = platform::FolderWritable()) FileError(-error, "rename", entries[0]);
    return entries;
}

// Opens every file and reads every record the exchange needs; a failure ends the program here,
// before any file has changed. Then the one planner makes the change of the set.
SetChange PlanSwap(const SwapRequest& request) {
    const int last = std::max(request.from, request.to);
    SetImage set;
    set.start = LayoutHead(request.startName, last);
    set.end = LayoutHead(request.endName, last);
    set.startName = FindEntry(request.startName).name;
    set.endName = FindEntry(request.endName).name;
    RecordFile scoreboard, best;
    OpenScoreboard(scoreboard, request.scoreboardName);
    const long needed = ScoreboardLevelRecord(last, 2) + ScoreboardEntries;
    if (RecordCount(scoreboard) < needed) FileError(100, "read", scoreboard.name);
    set.scoreboardName = scoreboard.name;
    set.scoreboard = Head(scoreboard, needed * ScoreboardRecordSize);
    OpenBestScores(best);
    if (RecordCount(best) < 1) FileError(100, "read", best.name);
    set.bestName = best.name;
    set.best = Head(best, BestScoresRecordSize);
    set.entries = MoveFileEntries(request);
    const OrderPlan plan = PlanTypedSwap(set, request.fromText.Str(), request.toText.Str());
    // Everything the planner could refuse was checked above, in the run-time error's own words.
    if (!plan.refusal.empty()) FileError(EINVAL, "check", set.startName);
    return plan.change;
}

// Neither layout file may be without a full level, or no level could ever pass the prompt.
bool BothHoldALevel(const SwapRequest& request) {
    if (LevelsIn(request.startName, true) > 0 && LevelsIn(request.endName, true) > 0) return true;
    screen::SetTextColour(140);
    screen::WriteTextAt(shell::area::MessageColumn, shell::area::MessageRow, NoLevelMessage);
    shell::ErrorCue();
    shell::WaitKeyAndFlush();
    return false;
}

}  // namespace

void SwapLevels() {
    SwapRequest request;
    request.startName = AskName("KBSTART.DAT", shell::area::SwapStart);
    if (shell::Abandoned) return;
    for (;;) {
        request.endName = AskName("KBEND.DAT", shell::area::SwapFinish);
        if (shell::Abandoned) return;
        if (!SameFile(request.startName, request.endName)) break;
        shell::ErrorCue();
    }
    request.scoreboardName = AskName("KBSCR.DAT", shell::area::SwapScoreboard, true);
    if (shell::Abandoned || !BothHoldALevel(request)) return;
    request.from = AskSwapLevel(request, shell::area::SwapFrom, request.fromText);
    if (shell::Abandoned) return;
    request.to = AskSwapLevel(request, shell::area::SwapTo, request.toText);
    if (shell::Abandoned) return;

    // One kbm at a time changes a set: from the first open to the last close.
    const int locked = LockSet(false);
    if (locked != 0) FileError(-locked, "lock", ".");
    const SetChange change = PlanSwap(request);
    const ChangeResult result = ApplyChange(change);
    UnlockSet();
    if (result.error != 0) ChangeError(result);
}

void ResetSwapState() { ResetSetFilesState(); }

}  // namespace levels
