// kbm diff --svg: the levels that differ in the style of kbm atlas, side A's boards left of side B's.
#include <string>
#include <vector>

#include "batch/atlas_svg.h"
#include "batch/diff.h"

namespace batch {

namespace {

// Draws a SetDiff as one SVG: a title and legend, notes as lines of text, then a grid of the
// levels that differ. DiffSvg works out the full height before it writes anything, because the
// head needs it and the number of notes decides where the grid starts. For each level it calls
// Place once for side A and once for side B. Place adds Outlines to changed levels, the one kind
// for which CompareSides fills in the rows.
constexpr int NoteLine = 16;
// DiffSvg divides by this, so PerRow must be at least 2.
constexpr int PerItemRow = PerRow / 2;  // a level takes two places: A's boards, then B's
constexpr const char* OutlineColour = "#FF0000";

// The cells that changed on one board, each outlined inside its own square.
std::string Outlines(const LevelDiff& d, int layout, int x, int y) {
    std::string svg;
    for (int r = 1; r <= 7; ++r)
        for (int c = 0; c < 7; ++c) {
            const RowDiff& row = d.rows[layout][r - 1];
            if (!row.differs || !row.cells[c]) continue;
            // Red, white inside it: seen on every colour, red ones too. Both inside the cell's own square.
            const int cx = x + BoardPad + c * Cell, cy = y + BoardPad + (r - 1) * Cell;
            // A stroke is centred on its rectangle's edge. The red one, 2 wide and inset by 1,
            // covers 0 to 2 from the cell's edge; the white one, 1 wide and inset by 2.5, covers 2
            // to 3, so they touch without overlapping. The ".5" is added as text to a whole
            // number.
            svg += "  <rect x=\"" + Num(cx + 1) + "\" y=\"" + Num(cy + 1) + "\" width=\"" + Num(Cell - 2) + "\" height=\"" +
                   Num(Cell - 2) + "\" fill=\"none\" stroke=\"" + OutlineColour + "\" stroke-width=\"2\"/>" +
                   "<rect x=\"" + Num(cx + 2) + ".5\" y=\"" + Num(cy + 2) + ".5\" width=\"" + Num(Cell - 5) + "\" height=\"" +
                   Num(Cell - 5) + "\" fill=\"none\" stroke=\"#FFFFFF\" stroke-width=\"1\"/>\n";
        }
    return svg;
}

// One side's place of a level: its label and both boards, or a line that it has no such level.
std::string Place(const DiffSide& side, const char* mark, const LevelDiff& d, bool there, int x, int y) {
    const std::string label = std::string(mark) + " Level " + std::to_string(d.level);
    if (!there)
        return "  " + Text(x, y + 13, label + ": none", " font-weight=\"bold\" fill=\"#808080\"") + "\n";
    std::string svg = "  " + Text(x, y + 13, label, " font-weight=\"bold\"") +
                      Text(x + Board - 2, y + 13, "start", " text-anchor=\"end\"") +
                      Text(x + Board + BoardGap + Board - 2, y + 13, "finish", " text-anchor=\"end\"") + "\n";
    for (int l = 0; l < 2; ++l) {
        const int bx = x + l * (Board + BoardGap), by = y + LabelHeight;
        svg += BoardSvg(LayoutOf(side, l), d.level, bx, by);
        if (d.kind == LevelDiff::Changed) svg += Outlines(d, l, bx, by);
    }
    return svg;
}

}  // namespace

std::string DiffSvg(const DiffSide& a, const DiffSide& b, const SetDiff& diff) {
    std::vector<std::string> notes = {"--- " + a.name + " (" + std::to_string(a.Levels()) + " levels)",
                                      "+++ " + b.name + " (" + std::to_string(b.Levels()) + " levels)"};
    for (const auto& [from, to] : diff.moved)
        notes.push_back("level " + std::to_string(from) + " is now level " + std::to_string(to));
    for (const AfterDiff& after : diff.after)
        notes.push_back(std::string("after the last level of the ") + (after.layout == 0 ? "start" : "finish") +
                        " layout: " + std::to_string(after.a) + " bytes, then " + std::to_string(after.b) + " other bytes");
    if (diff.Equal()) notes.push_back("the same levels");

    const long items = static_cast<long>(diff.levels.size());
    // Rounded up, so that a last row that is not full still counts: with 3 to a row, 7 levels need
    // 3 rows.
    const long rows = (items + PerItemRow - 1) / PerItemRow;
    const int top = Margin + TitleHeight + LegendHeight + static_cast<int>(notes.size()) * NoteLine + Spacing / 2;
    // Each row brings its own Spacing, so the one after the last row is taken off again; with no
    // rows there is none to take.
    const int height = static_cast<int>(top + rows * (LevelHeight + Spacing) - (rows > 0 ? Spacing : 0) + Margin);
    std::string svg = SvgHead(height, "kbm diff: " + std::to_string(diff.moved.size()) + " moved, " +
                                          std::to_string(items) + (items == 1 ? " level" : " levels") + " that differ") +
                      LegendSvg();
    svg += "<g id=\"notes\">\n";
    // Baselines lie 4 above the bottom of each line: 12 below the legend for the first note, 28
    // for the second.
    for (std::size_t i = 0; i < notes.size(); ++i)
        svg += "  " + Text(Margin, Margin + TitleHeight + LegendHeight + static_cast<int>(i + 1) * NoteLine - 4, notes[i]) + "\n";
    svg += "</g>\n";

    // Indexed by d.kind, so the order must follow the Kind enum in LevelDiff.
    static const char* const Ids[3] = {"changed", "removed", "added"};
    for (long i = 0; i < items; ++i) {
        const LevelDiff& d = diff.levels[i];
        // One step is two places wide, since side B's boards go one place to the right of x.
        const int x = Margin + static_cast<int>(i % PerItemRow) * 2 * (LevelWidth + Spacing);
        const int y = top + static_cast<int>(i / PerItemRow) * (LevelHeight + Spacing);
        svg += "<g id=\"" + std::string(Ids[d.kind]) + "-" + Num(static_cast<int>(d.level)) + "\">\n";
        svg += Place(a, "-", d, d.kind != LevelDiff::Added, x, y);
        svg += Place(b, "+", d, d.kind != LevelDiff::Removed, x + LevelWidth + Spacing, y);
        svg += "</g>\n";
    }
    return svg + "</svg>\n";
}

}  // namespace batch
