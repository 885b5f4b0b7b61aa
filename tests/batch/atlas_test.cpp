// kbm atlas: the picture as a real SVG renderer draws it, sampled at the boards' cells.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "batch/demo_set_test.h"
#include "batch/kbm_batch_run.h"
#include "batch/png_image.h"
#include "support/level_set_dir.h"

namespace {

using batchrun::Kbm;
using pngimage::DecodePng;
using pngimage::Image;

// The VGA palette, PC colour 0 to 15, as 0xRRGGBB.
constexpr uint32_t Vga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                              0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
// The same grey as the #808080 that BoardsOf searches for in the SVG text.
constexpr uint32_t BoardGrey = 0x808080;
// A board: a frame of 4 pixels around 7 x 7 cells of 16.
constexpr int Frame = 4, Cell = 16;

// The board frames of one level's group in the picture: the first two rects of the board's grey.
bool BoardsOf(const std::string& svg, int level, int xy[2][2]) {
    std::size_t at = svg.find("<g id=\"level-" + std::to_string(level) + "\">");
    for (int b = 0; b < 2; ++b) {
        // A missing level leaves the position at npos, and a search from there finds nothing, so
        // the function returns false.
        at = svg.find("fill=\"#808080\"", at);
        if (at == std::string::npos) return false;
        // The fill stands after the coordinates inside the tag, so the search steps back to the
        // tag's opening before reading x and y. The side of 120 is 4 + 7 x 16 + 4.
        const std::size_t rect = svg.rfind("<rect", at);
        if (std::sscanf(svg.c_str() + rect, "<rect x=\"%d\" y=\"%d\" width=\"120\" height=\"120\"", &xy[b][0],
                        &xy[b][1]) != 2)
            return false;
        // Moves past this match; otherwise the second pass would find the first board again.
        ++at;
    }
    return true;
}

// A layout row's cells: each cell's PC colour and whether the next cell belongs to the same shape.
struct RowCells {
    int colour[7];
    bool joined[7];
};
// The first byte of a stored row is its length, and two-digit numbers follow. A number above 20 is
// a rectangle of colour v - 20 over two cells, any other a square of colour v. So "25" fills two
// cells with colour 5 and joins the first to the second, while "07" fills one cell with colour 7.
// Two rectangles and three squares take 10 digits and fill 7 cells; the widths must not add up to
// more than 7, the size of both arrays.
RowCells CellsOf(const std::string& stored) {
    RowCells cells{};
    int at = 0;
    for (int i = 0; i + 1 < static_cast<uint8_t>(stored[0]); i += 2) {
        const int v = (stored[1 + i] - '0') * 10 + (stored[2 + i] - '0');
        const int colour = v > 20 ? v - 20 : v, width = v > 20 ? 2 : 1;
        for (int k = 0; k < width; ++k) {
            cells.colour[at] = colour;
            cells.joined[at] = k + 1 < width;
            ++at;
        }
    }
    return cells;
}

using AtlasDemo = batchrun::DemoSetTest;

TEST_F(AtlasDemo, RenderedCellsAreTheVgaColoursAndRectanglesOneShape) {
    const batchrun::Result r = Kbm({"atlas", "atlas.svg"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const batchrun::Result render = batchrun::RunProgram("rsvg-convert", {"atlas.svg", "-o", "atlas.png"});
    ASSERT_EQ(render.status, 0) << "rsvg-convert (librsvg2-bin, which make deps installs): " << render.err;
    Image image;
    ASSERT_TRUE(DecodePng(setdir::ReadBytes("atlas.png"), image));

    const std::string svg = setdir::ReadBytes("atlas.svg");
    const std::string layouts[2] = {setdir::ReadBytes("KBSTART.DAT"), setdir::ReadBytes("KBEND.DAT")};
    int colourSeen[16] = {};
    int rectangles = 0, squarePairs = 0;
    for (int level = 1; level <= 6; ++level) {
        int boards[2][2];
        ASSERT_TRUE(BoardsOf(svg, level, boards)) << "level " << level;
        for (int b = 0; b < 2; ++b)
            for (int row = 1; row <= 7; ++row) {
                SCOPED_TRACE("level " + std::to_string(level) + (b ? " finish" : " start") + " row " + std::to_string(row));
                // Each row takes 15 bytes, the length byte and up to 14 digits, with seven rows to
                // a level. Level 2, row 3 therefore starts at (7 + 2) x 15 = 135.
                const RowCells cells = CellsOf(layouts[b].substr(((level - 1) * 7 + row - 1) * 15, 15));
                // Samples the middle of a cell, away from its edges: row 3 lies 4 + 32 + 8 = 44
                // pixels below the top of the board.
                const int y = boards[b][1] + Frame + (row - 1) * Cell + Cell / 2;
                for (int c = 0; c < 7; ++c) {
                    const int x = boards[b][0] + Frame + c * Cell + Cell / 2;
                    EXPECT_EQ(image.At(x, y), Vga[cells.colour[c]]) << "cell " << c + 1;
                    ++colourSeen[cells.colour[c]];
                    // The last cell has the frame on its right and no neighbour, so there is no
                    // seam to sample.
                    if (c == 6) continue;
                    // Where two cells meet: the shape's colour inside a rectangle, the board between shapes.
                    const uint32_t seam = image.At(boards[b][0] + Frame + (c + 1) * Cell, y);
                    if (cells.joined[c]) {
                        EXPECT_EQ(seam, Vga[cells.colour[c]]) << "inside the rectangle at cell " << c + 1;
                        ++rectangles;
                    } else {
                        EXPECT_EQ(seam, BoardGrey) << "between cells " << c + 1 << " and " << c + 2;
                        ++squarePairs;
                    }
                }
            }
    }
    // The comparisons above prove something only for colours and shapes that occur, so the demo
    // set must show all 16 colours, at least one rectangle and at least one border between shapes.
    for (int c = 0; c < 16; ++c) EXPECT_GT(colourSeen[c], 0) << "the demo set has no cell of colour " << c;
    EXPECT_GT(rectangles, 0);
    EXPECT_GT(squarePairs, 0);
}

TEST_F(AtlasDemo, SameSetSameBytes) {
    ASSERT_EQ(Kbm({"atlas", "one.svg"}).status, 0);
    // From another directory the set can be reached only through --dir, and the output needs its
    // full path.
    ASSERT_EQ(chdir("/"), 0);
    const batchrun::Result second = Kbm({"atlas", "--dir", dir_.Path(), dir_.Path() + "/two.svg"});
    // Goes back before the status is asserted, so a failed second run does not leave the test
    // process in the wrong directory; the relative reads below depend on it too.
    ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
    ASSERT_EQ(second.status, 0) << second.err;
    const std::string one = setdir::ReadBytes("one.svg");
    EXPECT_EQ(one, setdir::ReadBytes("two.svg"));
    EXPECT_EQ(Kbm({"atlas", "-"}).out, one);
    EXPECT_NE(one.find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
}

TEST_F(AtlasDemo, RefusesANameThatIsNoPicture) {
    const setdir::Snapshot before = setdir::TakeSnapshot();
    // Three refusals: a name that is a layout file of the set, no name at all, and too many
    // arguments. Each must end with status 2 and the usage text, and the snapshots show that no
    // file was changed.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"atlas", "KBSTART.DAT"}, {"atlas"}, {"atlas", "a.svg", ".", "b.svg"}}) {
        const batchrun::Result r = Kbm(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("usage: kbm atlas"), std::string::npos) << r.err;
    }
    EXPECT_EQ(setdir::TakeSnapshot(), before);
}

}  // namespace
