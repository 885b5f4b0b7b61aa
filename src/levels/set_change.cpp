// The top room of the set's storage: a change is made one of two ways (writes in place, or whole
// files replaced) under the set's lock and with the ending signals held.
#include "levels/set_change.h"

#include <cerrno>

#include "levels/change_steps.h"
#include "levels/history.h"
#include "platform/files.h"

namespace levels {

namespace {

// The same change of whole files made as writes in place.
SetChange AsWrites(const SetChange& change) {
    SetChange writes;
    writes.what = change.what;
    for (const FileReplace& r : change.replaces) {
        long size = -1;
        const int fd = platform::OpenFile(r.file, platform::OpenMode::Read);
        if (fd >= 0) {
            size = platform::FileSize(fd);
            platform::CloseFile(fd);
        }
        if (platform::KindOf(r.file) == platform::EntryKind::None) writes.creates.push_back(r.file);
        if (!r.bytes.empty()) writes.writes.push_back({r.file, 0, r.bytes});
        if (size > static_cast<long>(r.bytes.size())) writes.lengths.push_back({r.file, static_cast<long>(r.bytes.size())});
    }
    return writes;
}

}  // namespace

ChangeResult ApplyChange(const SetChange& change) {
    ChangeHold hold;
    HistoryRecord record = change.history;
    if (KeepHistory) {
        const HistoryProblem problem = ReadyHistory(record);
        if (problem.error != 0) return {problem.error, "history", HistoryFolder, true};
    }
    ChangeResult result;
    if (change.replaces.empty()) {
        result = ApplyWrites(change, record);
    } else {
        result = ApplyReplaces(change, record);
        if (result.error == ReplaceNotPossible) result = ApplyWrites(AsWrites(change), record);
    }
    if (result.error == 0 && record.kept) PruneHistory();
    return result;
}

}  // namespace levels
