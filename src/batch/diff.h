// What `kbm diff` finds between two sides, for its text, its JSON and its picture: levels matched by
// content first, so that a reorder reads as levels that moved, then the rest changed or on one side.
#pragma once
#include <string>
#include <vector>

#include "batch/diff_side.h"
#include "platform/ground/colours.h"

namespace batch {

// One row of one layout in a level found on both sides.
struct RowDiff {
    bool differs = false;     // the row's bytes (or whether the level is in that file) differ
    bool cells[7] = {};       // the cells whose colour or shape differ, every cell where a side has no shape
    bool sameShapes = false;  // differs, but both rows decode to the same shapes (other filler)
};

struct LevelDiff {
    enum Kind { Changed, Removed, Added } kind = Changed;
    long level = 0;          // Changed: on both sides; Removed: of side A; Added: of side B
    RowDiff rows[2][7];      // Changed: [0 start, 1 finish][row - 1]
};

// The bytes after the last level of a layout file, when they differ.
struct AfterDiff {
    int layout = 0;  // 0 start, 1 finish
    long a = 0, b = 0;
};

struct SetDiff {
    std::vector<std::pair<long, long>> moved;  // level of A, the same level in B at another number
    std::vector<LevelDiff> levels;             // by number
    std::vector<AfterDiff> after;

    bool Equal() const { return moved.empty() && levels.empty() && after.empty(); }
};

SetDiff CompareSides(const DiffSide& a, const DiffSide& b);
// The text kbm diff prints for the two sides; empty when they are equal.
std::string DiffReport(const DiffSide& a, const DiffSide& b, platform::ground::ColourDepth depth);

// The side's layout: 0 start, 1 finish.
const LayoutImage& LayoutOf(const DiffSide& side, int layout);

// The picture of the differences, in the style of `kbm atlas`: the levels that differ, side A's left
// of side B's, the changed cells outlined; the levels that moved as lines of text.
std::string DiffSvg(const DiffSide& a, const DiffSide& b, const SetDiff& diff);

}  // namespace batch
