// The one planner: a new order of levels as one change of the set, the S command's typed rule for
// move files beside the batch commands' rule by level.
#include "levels/set_plan.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>

#include "levels/set_image.h"
#include "levels/layout_file.h"
#include "levels/set_files.h"

namespace levels {

namespace {

constexpr long LevelBytes = RowsPerLevel * LayoutRowSize;
constexpr long EntryBytes = ScoreboardEntries * ScoreboardRecordSize;

bool SameLetters(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
}

// The name a move file gets at `level`, in its own spelling form: two digits for a file that had
// two (and for every level from 10). Spelt in capitals, as Swap names a file from the typed level.
std::string MoveFileNameAt(int digits, int level) {
    char number[8];
    std::snprintf(number, sizeof number, digits == 2 || level >= 10 ? "%02d" : "%d", level);
    return MoveFileName(number);
}

long ScoreboardOffset(int level, int block) {
    return ScoreboardLevelRecord(level, block) * ScoreboardRecordSize;
}

// Orders the renames so that none meets an entry still there: a chain from its free end, a cycle
// broken by one file waiting under the temporary name.
std::vector<EntryRename> OrderRenames(std::map<std::string, std::string> pending) {
    std::vector<EntryRename> renames;
    while (!pending.empty()) {
        bool moved = false;
        for (auto it = pending.begin(); it != pending.end();) {
            if (pending.count(it->second) == 0) {
                renames.push_back({it->first, it->second});
                it = pending.erase(it);
                moved = true;
            } else {
                ++it;
            }
        }
        if (moved) continue;
        const auto first = pending.begin();
        renames.push_back({first->first, MovesTempName});
        const std::string target = first->second;
        pending.erase(first);
        pending[MovesTempName] = target;
    }
    return renames;
}

}  // namespace

long CommonLevels(const SetImage& set) {
    return static_cast<long>(std::min(set.start.size(), set.end.size()) / LevelBytes);
}

namespace {

// The renames of the S command: by the names as typed, not by the levels' own spellings.
struct TypedLevels {
    std::string fromText, toText;
};

// Move files: each changing level's own, found under either spelling, renamed in its own spelling
// form; false, with the refusal, where a rename could not be made.
bool PlanMoveRenames(const SetImage& set, const std::vector<int>& order, const std::vector<bool>& changed, int first,
                     int last, OrderPlan& plan) {
    const int places = static_cast<int>(order.size());
    std::vector<std::string> moveFile(places + 1);
    std::vector<int> moveDigits(places + 1, 0);
    bool tempThere = false;
    for (const std::string& entry : set.entries) {
        if (SameLetters(entry, MovesTempName)) tempThere = true;
        int digits = 0;
        const int level = MoveFileLevel(entry, digits);
        if (level < 1 || level > places || !changed[level]) continue;
        if (!moveFile[level].empty()) {
            plan.refusal = "level " + std::to_string(level) + " has two move files, " +
                           std::min(moveFile[level], entry) + " and " + std::max(moveFile[level], entry) +
                           ": keep the one the game uses and remove the other";
            return false;
        }
        moveFile[level] = entry;
        moveDigits[level] = digits;
    }
    std::map<std::string, std::string> renames;
    for (int place = first; place <= last; ++place) {
        const int level = order[place - 1];
        if (level == place || moveFile[level].empty()) continue;
        renames[moveFile[level]] = MoveFileNameAt(moveDigits[level], place);
    }
    for (const auto& [from, to] : renames) {
        if (renames.count(to) != 0) continue;  // its own file goes elsewhere first
        for (const std::string& entry : set.entries)
            if (renames.count(entry) == 0 && SameLetters(entry, to.c_str())) {
                plan.refusal = entry + " is in the way of " + from + ", which would become " + to;
                return false;
            }
    }
    plan.change.renames = OrderRenames(renames);
    for (const auto& rename : plan.change.renames)
        if (rename.to == MovesTempName && tempThere) {
            plan.refusal = std::string(MovesTempName) + " is in the folder: two move files exchange names through it";
            plan.change.renames.clear();
            return false;
        }

    return true;
}

void PlanTypedRenames(const SetImage& set, const TypedLevels& typed, OrderPlan& plan) {
    const std::string f = MoveFileName(typed.fromText), t = MoveFileName(typed.toText);
    const std::string fEntry = EntryFor(set.entries, f), tEntry = EntryFor(set.entries, t);
    if (!fEntry.empty() && !tEntry.empty()) {
        if (fEntry != tEntry)  // one file for both levels keeps its name
            plan.change.renames = {{fEntry, MovesTempName}, {tEntry, fEntry}, {MovesTempName, tEntry}};
    } else if (!fEntry.empty()) {
        plan.change.renames = {{fEntry, t}};
    } else if (!tEntry.empty()) {
        plan.change.renames = {{tEntry, f}};
    }
}

// Levels 1 to the larger of a and b in their order, a and b exchanged.
std::vector<int> SwapOrder(int a, int b) {
    std::vector<int> order(std::max(a, b));
    for (int i = 0; i < static_cast<int>(order.size()); ++i) order[i] = i + 1;
    std::swap(order[a - 1], order[b - 1]);
    return order;
}

OrderPlan Plan(const SetImage& set, const std::vector<int>& order, const std::string& what, int rewrite,
               const TypedLevels* typed);

}  // namespace

OrderPlan PlanOrder(const SetImage& set, const std::vector<int>& order, const std::string& what, int rewrite) {
    return Plan(set, order, what, rewrite, nullptr);
}

OrderPlan PlanTypedSwap(const SetImage& set, const std::string& fromText, const std::string& toText) {
    const int a = std::stoi(fromText), b = std::stoi(toText);
    const TypedLevels typed{fromText, toText};
    return Plan(set, SwapOrder(a, b), "swap of levels " + fromText + " and " + toText, a == b ? a : 0, &typed);
}

namespace {

OrderPlan Plan(const SetImage& set, const std::vector<int>& order, const std::string& what, int rewrite,
               const TypedLevels* typed) {
    OrderPlan plan;
    plan.change.what = what;
    const int places = static_cast<int>(order.size());

    // Places whose level changes, and the span of them that the writes cover.
    std::vector<bool> changed(places + 1, false);
    int first = 0, last = 0;
    for (int place = 1; place <= places; ++place) {
        changed[place] = order[place - 1] != place || place == rewrite;
        if (!changed[place]) continue;
        if (first == 0) first = place;
        last = place;
    }
    if (first == 0) return plan;  // nothing moves

    const long levels = CommonLevels(set);
    if (last > levels) {
        plan.refusal = "level " + std::to_string(last) + " is not in both layout files (" + set.startName + " has " +
                       std::to_string(set.start.size() / LevelBytes) + " levels, " + set.endName + " " +
                       std::to_string(set.end.size() / LevelBytes) + ")";
        return plan;
    }
    if (last > ScoreboardLevels) {
        plan.refusal = "level " + std::to_string(last) + ": the scoreboard and best scores have room for 99 levels";
        return plan;
    }
    const long scoreboardNeeded = ScoreboardOffset(last, 2) + EntryBytes;
    if (static_cast<long>(set.scoreboard.size()) < scoreboardNeeded) {
        plan.refusal = set.scoreboardName + " is too short for level " + std::to_string(last) + ": it has " +
                       std::to_string(set.scoreboard.size() / ScoreboardRecordSize) + " records, " +
                       std::to_string(scoreboardNeeded / ScoreboardRecordSize) + " needed";
        return plan;
    }
    if (set.best.size() < static_cast<std::size_t>(BestScoresRecordSize)) {
        plan.refusal = set.bestName + " is shorter than its one record of " +
                       std::to_string(BestScoresRecordSize) + " bytes";
        return plan;
    }

    if (typed != nullptr) {
        PlanTypedRenames(set, *typed, plan);
    } else if (!PlanMoveRenames(set, order, changed, first, last, plan)) {
        return plan;
    }
    // Layout rows, both files: the span from the first changed place to the last, in one write each.
    for (const auto* file : {&set.start, &set.end}) {
        RecordWrite write{file == &set.start ? set.startName : set.endName, (first - 1) * LevelBytes, ""};
        for (int place = first; place <= last; ++place)
            write.bytes += file->substr((order[place - 1] - 1) * LevelBytes, LevelBytes);
        plan.change.writes.push_back(write);
    }
    // Scoreboard, both blocks, the level fields of the moved entries rewritten for their new place.
    for (int block = 1; block <= 2; ++block) {
        RecordWrite write{set.scoreboardName, ScoreboardOffset(first, block), ""};
        for (int place = first; place <= last; ++place) {
            for (int e = 0; e < ScoreboardEntries; ++e) {
                ScoreboardRecord record;
                const long at = ScoreboardOffset(order[place - 1], block) + e * ScoreboardRecordSize;
                std::memcpy(&record, set.scoreboard.data() + at, sizeof record);
                if (changed[place]) SetLevelField(record, place, block);
                write.bytes.append(reinterpret_cast<const char*>(&record), sizeof record);
            }
        }
        plan.change.writes.push_back(write);
    }
    RecordWrite best{set.bestName, BestScoreOffset(first), ""};
    for (int place = first; place <= last; ++place)
        best.bytes += set.best.substr(BestScoreOffset(order[place - 1]), 2);
    plan.change.writes.push_back(best);
    return plan;
}

}  // namespace

OrderPlan PlanSwap(const SetImage& set, int a, int b) {
    return PlanOrder(set, SwapOrder(a, b), "swap of levels " + std::to_string(a) + " and " + std::to_string(b), a == b ? a : 0);
}

OrderPlan PlanMove(const SetImage& set, int from, int to) {
    std::vector<int> order;
    for (int level = 1; level <= std::max(from, to); ++level)
        if (level != from) order.push_back(level);
    order.insert(order.begin() + (to - 1), from);
    return PlanOrder(set, order, "move of level " + std::to_string(from) + " to " + std::to_string(to));
}

OrderPlan PlanReorder(const SetImage& set, const std::vector<int>& order) {
    const long startLevels = static_cast<long>(set.start.size() / LevelBytes);
    const long endLevels = static_cast<long>(set.end.size() / LevelBytes);
    OrderPlan refused;
    if (startLevels != endLevels) {
        refused.refusal = set.startName + " has " + std::to_string(startLevels) + " levels and " + set.endName + " " +
                          std::to_string(endLevels) + ": a new order needs both alike";
        return refused;
    }
    if (static_cast<long>(order.size()) != startLevels) {
        refused.refusal = "the order has " + std::to_string(order.size()) + " levels; the set has " +
                          std::to_string(startLevels);
        return refused;
    }
    std::vector<int> seen(order.size() + 1, 0);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const int level = order[i];
        if (level < 1 || level > static_cast<int>(order.size())) {
            refused.refusal = "level " + std::to_string(level) + " is not a level of the set (1 to " +
                              std::to_string(order.size()) + ")";
            return refused;
        }
        if (seen[level] != 0) {
            refused.refusal = "level " + std::to_string(level) + " is given twice, at places " +
                              std::to_string(seen[level]) + " and " + std::to_string(i + 1);
            return refused;
        }
        seen[level] = static_cast<int>(i + 1);
    }
    return PlanOrder(set, order, "reorder of " + std::to_string(order.size()) + " levels");
}

}  // namespace levels
