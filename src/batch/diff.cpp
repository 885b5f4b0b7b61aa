// kbm diff A B: the levels two sets hold differently, each side a set's folder or its export text.
#include "batch/diff.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "batch/atlas_svg.h"
#include "batch/board_text.h"
#include "batch/inspect.h"
#include "batch/layout_text.h"
#include "batch/options.h"
#include "levels/shown_text.h"

namespace batch {

namespace {

// Matches the levels of two sets by their bytes, works out which rows and cells of the rest
// changed, and tells the result as text, JSON or a picture. RunDiff checks the arguments, reads
// both sides with ReadDiffSide and passes them to CompareSides, whose SetDiff goes on to DiffText,
// DiffJson or DiffSvg. A SetDiff holds numbers and flags but no level bytes, so these writers need
// the same two sides again, unchanged and in the same order. Level and row numbers count from 1,
// layouts and cells from 0.
constexpr const char* DiffHelp =
    "\n"
    "Compares two level sets, each a set's folder or a text as kbm export writes it (\"-\" for the\n"
    "standard input, /dev/null for no levels). Levels are matched by content first: a level that only\n"
    "moved is told as \"level 3 is now level 7\". Every other level that differs is drawn as kbm show\n"
    "draws it, start and finish side by side: a row the two sides hold alike once, a row that differs\n"
    "as A's (-) then B's (+), with ^ under each cell that changed; a level only A has is \"removed\", one\n"
    "only B has \"added\". Equal sets print nothing. No file of either set is changed.\n"
    "\n"
    "  --start NAME   the starting-layout file of a folder (default KBSTART.DAT)\n"
    "  --finish NAME  the finishing-layout file of a folder (default KBEND.DAT)\n"
    "  --plain        text only, whatever the output is\n"
    "  --color WHEN   auto (the default: colours on a terminal, none where NO_COLOR is set), always,\n"
    "                 never\n"
    "  --json         the differences as JSON: {a, b, equal, moved, changed, removed, added, after}\n"
    "  --svg OUT.svg  a picture of the levels that differ, in the style of kbm atlas, the changed cells\n"
    "                 outlined (\"-\": to the standard output); nothing else is printed\n"
    "  --no-wait      while another kbm is changing a set, say so (status 2) instead of waiting\n"
    "\n"
    "Exit status: 0 the same levels, 1 they differ, 2 a side cannot be read (with --no-wait: a change\n"
    "under way) or the arguments are wrong.\n";

using platform::ground::ColourDepth;

// Indexed by the layout number that LayoutOf, LevelDiff::rows and AfterDiff::layout share. The
// words are also the "layout" values in the JSON, so changing them changes that format.
constexpr const char* LayoutNames[2] = {"start", "finish"};

// The view points into the layout's own rows and must not outlive them. The level has to be in the
// file, so callers compare it with Levels() first.
std::string_view RowBytes(const LayoutImage& layout, long level, int row) {
    return {reinterpret_cast<const char*>(&layout.Row(level, row)), levels::LayoutRowSize};
}

// What a level holds, to match levels by: for each layout, whether it is there and its bytes.
std::string ContentOf(const DiffSide& side, long level) {
    std::string key;
    for (int l = 0; l < 2; ++l) {
        const LayoutImage& layout = LayoutOf(side, l);
        // A side counts as many levels as its longer file, so the other layout may end before this
        // one. A missing finish gives 'y', the start's rows and 'n', which cannot equal a key with
        // both layouts.
        if (level > layout.Levels()) {
            key += 'n';
            continue;
        }
        key += 'y';
        // One append from the address of row 1 takes the whole level, so its rows must lie next to
        // each other without padding.
        key.append(reinterpret_cast<const char*>(&layout.Row(level, 1)), levels::RowsPerLevel * levels::LayoutRowSize);
    }
    return key;
}

// A cell's shape: its colour, the shape's width and which of its cells it is.
struct CellShape {
    // All three are needed to tell boards of one colour apart: two shapes of width 1 side by side
    // give parts 0 and 0, one shape of width 2 gives parts 0 and 1. Cells that no shape fills keep
    // these defaults and compare equal.
    int colour = -1, width = 0, part = 0;
    bool operator!=(const CellShape& o) const { return colour != o.colour || width != o.width || part != o.part; }
};

// False when the level is not in this file or the row does not decode; the cells are then left as
// they were.
bool ShapesOf(const LayoutImage& layout, long level, int row, CellShape cells[7]) {
    if (level > layout.Levels()) return false;
    const DecodedRow d = DecodeRow(layout.Row(level, row));
    if (!d.Ok()) return false;
    int at = 0;
    // Shapes fill the cells from left to right: a shape of 3 after one of 2 takes cells 2, 3 and 4
    // as parts 0, 1 and 2.
    for (const Shape& s : d.shapes)
        for (int k = 0; k < s.cells; ++k) cells[at++] = {s.colour, s.cells, k};
    return true;
}

RowDiff CompareRow(const DiffSide& a, const DiffSide& b, long level, int layout, int row) {
    RowDiff d;
    const LayoutImage& la = LayoutOf(a, layout);
    const LayoutImage& lb = LayoutOf(b, layout);
    const bool inA = level <= la.Levels(), inB = level <= lb.Levels();
    // Missing on one side is a difference, missing on both is not. The bytes are compared once inA
    // and inB are known to be equal, so inA alone guards both reads.
    d.differs = inA != inB || (inA && RowBytes(la, level, row) != RowBytes(lb, level, row));
    if (!d.differs) return d;
    CellShape ca[7], cb[7];
    const bool shapesA = ShapesOf(la, level, row, ca), shapesB = ShapesOf(lb, level, row, cb);
    // True at first if both rows decode, then cleared by the first cell that differs. If it stays
    // true, no cell is flagged and the difference is in the bytes alone.
    d.sameShapes = shapesA && shapesB;
    for (int c = 0; c < 7; ++c) {
        d.cells[c] = !shapesA || !shapesB || ca[c] != cb[c];
        if (d.cells[c]) d.sameShapes = false;
    }
    return d;
}

// A row as kbm export writes it: typed, or raw.
std::string ExportedRow(const LayoutImage& layout, long level, int row) {
    const std::string typed = RowText(RowBytes(layout, level, row));
    return typed.empty() ? RawRowText(RowBytes(layout, level, row)) : typed;
}

// ---- text ------------------------------------------------------------------------------------------

std::string LevelCount(long n) { return std::to_string(n) + (n == 1 ? " level" : " levels"); }

std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// One line of a level: row r of its start and finish on one side, after the mark.
std::string RowLine(const char* mark, const DiffSide& side, long level, int row, ColourDepth depth) {
    // Mark, space, one-digit row number and two spaces make five columns before the board. Heading
    // and the marks line in LevelText begin with five spaces to match, so change them together.
    std::string line = std::string(mark) + " " + std::to_string(row) + "  ";
    for (int l = 0; l < 2; ++l) {
        const LayoutImage& layout = LayoutOf(side, l);
        // A missing layout still takes up BoardWidth columns, so that a finish beside a missing
        // start stays under its heading.
        if (level > layout.Levels())
            line += Padded(row == 1 ? " (no such level in " + levels::ShownText(layout.file.Shown()) + ")" : "", BoardWidth);
        else
            line += BoardRowText(DecodeRow(layout.Row(level, row)), depth);
        if (l == 0) line += "   ";
    }
    return Trimmed(line) + "\n";
}

// Why a side's rows of a level do not decode, one line each.
std::string FaultLines(const char* mark, const DiffSide& side, long level) {
    std::string text;
    for (int l = 0; l < 2; ++l) {
        const LayoutImage& layout = LayoutOf(side, l);
        if (level > layout.Levels()) continue;
        for (int r = 1; r <= levels::RowsPerLevel; ++r) {
            // RowDiff does not keep the reason a row failed, so it is decoded again. Rows that are
            // alike on both sides are included, and their fault is told for each side.
            const DecodedRow d = DecodeRow(layout.Row(level, r));
            if (!d.Ok())
                text += std::string(mark) + " " + LayoutNames[l] + " row " + std::to_string(r) + ": " + DescribeFault(d) + "\n";
        }
    }
    return text;
}

std::string Heading(const std::string& title) {
    return title + "\n     " + Padded("start", BoardWidth + 3) + "finish\n";
}

std::string LevelText(const DiffSide& a, const DiffSide& b, const LevelDiff& d, ColourDepth depth) {
    // Drawn from the side where the level found no match. The other side may have a level of that
    // number too, one that was matched with another level. CompareSides leaves d.rows at its
    // defaults for these kinds.
    if (d.kind != LevelDiff::Changed) {
        const bool added = d.kind == LevelDiff::Added;
        const DiffSide& side = added ? b : a;
        const char* mark = added ? "+" : "-";
        std::string text = Heading("Level " + std::to_string(d.level) + (added ? " added" : " removed"));
        for (int r = 1; r <= levels::RowsPerLevel; ++r) text += RowLine(mark, side, d.level, r, depth);
        return text + FaultLines(mark, side, d.level);
    }
    std::string text = Heading("Level " + std::to_string(d.level) + " changed");
    std::string notes;
    for (int r = 1; r <= levels::RowsPerLevel; ++r) {
        const RowDiff& start = d.rows[0][r - 1];
        const RowDiff& finish = d.rows[1][r - 1];
        if (!start.differs && !finish.differs) {
            text += RowLine(" ", a, d.level, r, depth);
            continue;
        }
        text += RowLine("-", a, d.level, r, depth) + RowLine("+", b, d.level, r, depth);
        // Each changed cell's four columns, under the row lines.
        std::string marks = "     ";
        for (int l = 0; l < 2; ++l) {
            const RowDiff& row = d.rows[l][r - 1];
            std::string board(BoardWidth, ' ');
            // Across the separator too where the next cell changed as well: a rectangle reads as one.
            for (int c = 0; c < 7; ++c)
                if (row.differs && row.cells[c])
                    board.replace(1 + 5 * c, 4, c < 6 && row.cells[c + 1] ? "^^^^^" : "^^^^");
            marks += board + (l == 0 ? "   " : "");
            // Such a row looks the same on both lines and gets no marks, so the raw bytes are
            // printed to show the difference.
            if (row.sameShapes)
                notes += std::string("  ") + LayoutNames[l] + " row " + std::to_string(r) + ": the same shapes in other bytes (" +
                         RawRowText(RowBytes(LayoutOf(a, l), d.level, r)) + ", then " +
                         RawRowText(RowBytes(LayoutOf(b, l), d.level, r)) + ")\n";
        }
        // Rows that differ in their bytes alone have no marks, and an empty line is not printed
        // for them.
        if (marks.find('^') != std::string::npos) text += Trimmed(marks) + "\n";
    }
    return text + FaultLines("-", a, d.level) + FaultLines("+", b, d.level) + notes;
}

std::string DiffText(const DiffSide& a, const DiffSide& b, const SetDiff& diff, ColourDepth depth) {
    std::string text = "--- " + a.shown + " (" + LevelCount(a.Levels()) + ")\n+++ " + b.shown + " (" +
                       LevelCount(b.Levels()) + ")\n";
    for (const auto& [from, to] : diff.moved)
        text += "level " + std::to_string(from) + " is now level " + std::to_string(to) + "\n";
    for (const LevelDiff& d : diff.levels) text += "\n" + LevelText(a, b, d, depth);
    if (!diff.after.empty()) text += "\n";
    // The two counts can be equal, as in 5 bytes, then 5 other bytes, because the tails are
    // compared by content.
    for (const AfterDiff& after : diff.after)
        text += std::string("after the last level of the ") + LayoutNames[after.layout] + " layout: " +
                std::to_string(after.a) + " bytes, then " + std::to_string(after.b) + " other bytes\n";
    return text;
}

// ---- JSON ------------------------------------------------------------------------------------------

std::string JsonSide(const DiffSide& side) {
    return "{\"name\": " + levels::JsonString(side.name) + ", \"levels\": " + std::to_string(side.Levels()) + "}";
}

std::string JsonRow(const DiffSide& side, int layout, long level, int row) {
    const LayoutImage& l = LayoutOf(side, layout);
    return level > l.Levels() ? "null" : levels::JsonString(ExportedRow(l, level, row));
}

std::string DiffJson(const DiffSide& a, const DiffSide& b, const SetDiff& diff) {
    std::string moved, changed, removed, added, after;
    auto join = [](std::string& list, const std::string& item, const char* indent) {
        list += (list.empty() ? "\n" : ",\n") + std::string(indent) + item;
    };
    for (const auto& [from, to] : diff.moved)
        join(moved, "{\"from\": " + std::to_string(from) + ", \"to\": " + std::to_string(to) + "}", "    ");
    for (const LevelDiff& d : diff.levels) {
        if (d.kind != LevelDiff::Changed) {
            std::string& list = d.kind == LevelDiff::Removed ? removed : added;
            list += (list.empty() ? "" : ", ") + std::to_string(d.level);
        }
        if (d.kind != LevelDiff::Changed) continue;
        std::string rows;
        for (int l = 0; l < 2; ++l)
            for (int r = 1; r <= levels::RowsPerLevel; ++r) {
                const RowDiff& row = d.rows[l][r - 1];
                if (!row.differs) continue;
                std::string cells;
                // Cells count from 1 in the output: flags 0 and 3 become 1, 4. The list is empty
                // when the shapes are the same.
                for (int c = 0; c < 7; ++c)
                    if (row.cells[c]) cells += (cells.empty() ? "" : ", ") + std::to_string(c + 1);
                join(rows, "{\"layout\": \"" + std::string(LayoutNames[l]) + "\", \"row\": " + std::to_string(r) +
                               ", \"a\": " + JsonRow(a, l, d.level, r) + ", \"b\": " + JsonRow(b, l, d.level, r) +
                               ", \"cells\": [" + cells + "]}",
                     "        ");
            }
        join(changed, "{\"level\": " + std::to_string(d.level) + ", \"rows\": [" + rows + "\n    ]}", "    ");
    }
    for (const AfterDiff& x : diff.after)
        join(after, "{\"layout\": \"" + std::string(LayoutNames[x.layout]) + "\", \"a\": " + std::to_string(x.a) +
                        ", \"b\": " + std::to_string(x.b) + "}",
             "    ");
    auto list = [](const std::string& items) { return "[" + items + (items.empty() ? "]" : "\n  ]"); };
    return "{\n  \"a\": " + JsonSide(a) + ",\n  \"b\": " + JsonSide(b) + ",\n  \"equal\": " +
           (diff.Equal() ? "true" : "false") + ",\n  \"moved\": " + list(moved) + ",\n  \"changed\": " + list(changed) +
           ",\n  \"removed\": [" + removed + "],\n  \"added\": [" + added + "],\n  \"after\": " + list(after) +
           "\n}\n";
}

}  // namespace

const LayoutImage& LayoutOf(const DiffSide& side, int layout) { return layout == 0 ? side.start : side.finish; }

std::string DiffReport(const DiffSide& a, const DiffSide& b, platform::ground::ColourDepth depth) {
    const SetDiff diff = CompareSides(a, b);
    return diff.Equal() ? "" : DiffText(a, b, diff, depth);
}

// Pairs off equal levels first, then sorts the unmatched ones by number into changed, removed and
// added, and last compares what follows the whole levels. Say A holds P, Q, Q and B holds Q, R, Q:
// level 3 matches in place and A's level 2 moves to 1. That leaves level 1 free in A alone and
// level 2 free in B alone, so they are told as removed and added, although both sides have both
// numbers.
SetDiff CompareSides(const DiffSide& a, const DiffSide& b) {
    SetDiff diff;
    const long na = a.Levels(), nb = b.Levels();
    std::vector<std::string> keysA(na + 1), keysB(nb + 1);
    for (long n = 1; n <= na; ++n) keysA[n] = ContentOf(a, n);
    for (long n = 1; n <= nb; ++n) keysB[n] = ContentOf(b, n);
    // 0 means not matched yet, which is free to use because levels count from 1; slot 0 of these
    // vectors is unused.
    std::vector<long> matchA(na + 1, 0), matchB(nb + 1, 0);
    // Alike at the same number first; then each level of A to the first free equal level of B, so
    // that equal levels keep their order.
    for (long n = 1; n <= std::min(na, nb); ++n)
        if (keysA[n] == keysB[n]) matchA[n] = matchB[n] = n;
    std::map<std::string, std::vector<long>> freeB;
    // Goes from the highest number down so that back() is the lowest free level. Equal levels 2
    // and 5 are stored as 5, 2 and handed out as 2, then 5.
    for (long n = nb; n >= 1; --n)
        if (matchB[n] == 0) freeB[keysB[n]].push_back(n);
    for (long n = 1; n <= na; ++n) {
        if (matchA[n] != 0) continue;
        const auto found = freeB.find(keysA[n]);
        // A list stays in the map when its last level is taken, so a third copy in A may find it
        // empty.
        if (found == freeB.end() || found->second.empty()) continue;
        const long to = found->second.back();
        found->second.pop_back();
        matchA[n] = to;
        matchB[to] = n;
        diff.moved.emplace_back(n, to);
    }
    for (long n = 1; n <= std::max(na, nb); ++n) {
        const bool freeA = n <= na && matchA[n] == 0, freeInB = n <= nb && matchB[n] == 0;
        if (!freeA && !freeInB) continue;
        LevelDiff d;
        d.level = n;
        d.kind = freeA && freeInB ? LevelDiff::Changed : freeA ? LevelDiff::Removed : LevelDiff::Added;
        if (d.kind == LevelDiff::Changed)
            for (int l = 0; l < 2; ++l)
                for (int r = 1; r <= levels::RowsPerLevel; ++r) d.rows[l][r - 1] = CompareRow(a, b, n, l, r);
        diff.levels.push_back(d);
    }
    for (int l = 0; l < 2; ++l) {
        const LayoutImage& la = LayoutOf(a, l);
        const LayoutImage& lb = LayoutOf(b, l);
        // Where the bytes after the last whole level begin. substr throws if it starts past the
        // end, so Levels() must not count a level that the file holds in part.
        const std::size_t wholeA = static_cast<std::size_t>(la.Levels()) * levels::RowsPerLevel * levels::LayoutRowSize;
        const std::size_t wholeB = static_cast<std::size_t>(lb.Levels()) * levels::RowsPerLevel * levels::LayoutRowSize;
        const std::string tailA = la.file.bytes.substr(wholeA), tailB = lb.file.bytes.substr(wholeB);
        if (tailA != tailB)
            diff.after.push_back({l, static_cast<long>(tailA.size()), static_cast<long>(tailB.size())});
    }
    return diff;
}

int RunDiff(int argc, char** argv) {
    Options options("diff", "[--json | --svg OUT.svg] A B", DiffHelp);
    SetNames names;
    std::string svgOut;
    bool plain = false, json = false, noWait = false;
    std::string when = "auto";
    SetNameOptions(options, names, false);
    options.Flag("--plain", plain);
    options.Value("--color", "WHEN", when);
    options.Flag("--no-wait", noWait);
    // One or the other, told in the usage line as such.
    options.Flag("--json", json, Options::HelpOnly);
    options.Value("--svg", "OUT.svg", svgOut, Options::HelpOnly);
    std::vector<std::string> operands;
    if (const int status = options.Parse(argc, argv, operands); status >= 0) return status;
    if (operands.size() != 2) return options.Usage("two sets to compare, please");
    if (!ColourChoiceKnown(when)) return options.Usage("--color takes auto, always or never");
    // The first side would read the input to its end and leave nothing for the second.
    if (operands[0] == "-" && operands[1] == "-") return options.Usage("only one side can be the standard input");
    if (json && !svgOut.empty()) return options.Usage("--json or --svg, not both");
    // Only a picture's name is written to, so that a slip of the keyboard cannot overwrite a level file.
    if (!svgOut.empty() && svgOut != "-" && !EndsWithSvg(svgOut))
        return options.Usage("\"" + levels::ShownText(svgOut) + "\" does not end in .svg");

    DiffSide sides[2];
    // Side A is read completely before side B. A failure gives 2 and not 1, so that an unreadable
    // set is not taken for a different one.
    for (int s = 0; s < 2; ++s)
        if (ReadDiffSide(operands[s], names, noWait, sides[s]) != 0) return 2;
    const SetDiff diff = CompareSides(sides[0], sides[1]);
    const int status = diff.Equal() ? 0 : 1;

    if (!svgOut.empty()) return WritePicture("diff", svgOut, DiffSvg(sides[0], sides[1], diff)) ? status : 2;
    // JSON is printed for equal sets as well, with empty lists; the text is not.
    if (json)
        std::fputs(DiffJson(sides[0], sides[1], diff).c_str(), stdout);
    else if (!diff.Equal())
        std::fputs(DiffText(sides[0], sides[1], diff, OutputDepth(plain, when)).c_str(), stdout);
    // Output is buffered, so a full disk may not show before the flush. The result 2 keeps a
    // cut-off diff from passing as complete.
    return std::fflush(stdout) == 0 ? status : 2;
}

// Each side takes its own folder's lock: the runner has no step to take for diff.
int SetUpDiff(int argc, char** argv, Call& call) {
    // The capture copies the argv pointer, not the arguments, so their array must still exist when
    // the runner calls this.
    call.after = [argc, argv] { return RunDiff(argc, argv); };
    return -1;
}

}  // namespace batch
