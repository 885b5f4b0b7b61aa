// The one planner: a set's levels put in a new order (Swap, kbm swap, move, reorder) as one change
// of the set: the renames of the move files and the writes of the layout rows, scoreboard blocks and
// best scores. The plan is a pure function of what was read, so that it can be shown (--dry-run),
// journaled and checked against the same order made by single swaps.
#pragma once
#include <string>
#include <vector>

#include "levels/set_change.h"

namespace levels {

// What planning needs of a set: its files' names as the folder has them, their bytes, and the
// folder's entries (for the move files).
struct SetImage {
    std::string startName = "KBSTART.DAT", endName = "KBEND.DAT", scoreboardName = "KBSCR.DAT",
                bestName = "KBBEST.DAT";
    std::string start, end, scoreboard, best;
    std::vector<std::string> entries;
};

struct OrderPlan {
    std::string refusal;  // empty: `change` is the plan
    SetChange change;
};

// Levels that lie in both layout files (the layout files may differ; a swap needs both levels in both).
long CommonLevels(const SetImage& set);

// order[i] is the level that comes to place i + 1; places after the list keep their levels. A level
// that changes place gets its scoreboard entries' level fields rewritten for its new place, as Swap
// does; so does `rewrite` (a level swapped with itself), 0 for none.
OrderPlan PlanOrder(const SetImage& set, const std::vector<int>& order, const std::string& what, int rewrite = 0);

OrderPlan PlanSwap(const SetImage& set, int a, int b);
// The S command's swap: the levels as they were typed ("7" or "07"). Each level's move file is the
// one spelt as it was typed (found regardless of case) and takes the name spelt as the other level
// was typed, as the game's files are named; two exchange their names through MOVES.TMP, the "from"
// level's first. A level swapped with itself typed two ways moves its file to the other spelling.
OrderPlan PlanTypedSwap(const SetImage& set, const std::string& fromText, const std::string& toText);
// Level `from` taken out and put in at `to`, the levels between shifting by one place.
OrderPlan PlanMove(const SetImage& set, int from, int to);
// A whole new order of every level of the set: a permutation of 1..N.
OrderPlan PlanReorder(const SetImage& set, const std::vector<int>& order);

}  // namespace levels
