// kbm atlas: the picture as a real SVG renderer draws it, sampled at the boards' cells.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "batch/demo_set_test.h"
#include "batch/kbm_batch_run.h"
#include "support/level_set_dir.h"

namespace {

using batchrun::Kbm;

// The VGA palette, PC colour 0 to 15, as 0xRRGGBB.
constexpr uint32_t Vga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                              0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
constexpr uint32_t BoardGrey = 0x808080;
// A board: a frame of 4 pixels around 7 x 7 cells of 16.
constexpr int Frame = 4, Cell = 16;

// An 8-bit RGB or RGBA PNG, as rsvg-convert writes it, decoded.
struct Image {
    int width = 0, height = 0, channels = 0;
    std::vector<uint8_t> pixels;
    uint32_t At(int x, int y) const {
        const uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * channels];
        return static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
    }
};

uint32_t Be32(const std::string& s, std::size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(s[at]) << 24 | static_cast<uint8_t>(s[at + 1]) << 16 |
                                 static_cast<uint8_t>(s[at + 2]) << 8 | static_cast<uint8_t>(s[at + 3]));
}

::testing::AssertionResult DecodePng(const std::string& png, Image& image) {
    if (png.size() < 8 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return ::testing::AssertionFailure() << "no PNG";
    std::string data;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = Be32(png, at);
        const std::string type = png.substr(at + 4, 4);
        if (type == "IHDR") {
            image.width = static_cast<int>(Be32(png, at + 8));
            image.height = static_cast<int>(Be32(png, at + 12));
            image.channels = png[at + 17] == 6 ? 4 : png[at + 17] == 2 ? 3 : 0;
            if (png[at + 16] != 8 || image.channels == 0 || png[at + 20] != 0)
                return ::testing::AssertionFailure() << "not 8-bit RGB or RGBA without interlace";
        }
        if (type == "IDAT") data += png.substr(at + 8, length);
        at += 12 + length;
    }
    const std::size_t stride = static_cast<std::size_t>(image.width) * image.channels;
    const std::size_t bpp = static_cast<std::size_t>(image.channels);
    std::vector<uint8_t> raw((stride + 1) * image.height);
    uLongf rawSize = raw.size();
    if (uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(data.data()), data.size()) != Z_OK ||
        rawSize != raw.size())
        return ::testing::AssertionFailure() << "image data do not inflate";
    image.pixels.assign(stride * image.height, 0);
    for (int y = 0; y < image.height; ++y) {
        const uint8_t filter = raw[y * (stride + 1)];
        const uint8_t* in = &raw[y * (stride + 1) + 1];
        uint8_t* out = &image.pixels[y * stride];
        const uint8_t* up = y > 0 ? &image.pixels[(y - 1) * stride] : nullptr;
        for (std::size_t i = 0; i < stride; ++i) {
            const int a = i >= bpp ? out[i - bpp] : 0, b = up ? up[i] : 0, c = up && i >= bpp ? up[i - bpp] : 0;
            int predicted = 0;
            switch (filter) {
                case 0: predicted = 0; break;
                case 1: predicted = a; break;
                case 2: predicted = b; break;
                case 3: predicted = (a + b) / 2; break;
                case 4: {
                    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                    predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                    break;
                }
                default: return ::testing::AssertionFailure() << "filter " << int(filter);
            }
            out[i] = static_cast<uint8_t>(in[i] + predicted);
        }
    }
    return ::testing::AssertionSuccess();
}

// The board frames of one level's group in the picture: the first two rects of the board's grey.
bool BoardsOf(const std::string& svg, int level, int xy[2][2]) {
    std::size_t at = svg.find("<g id=\"level-" + std::to_string(level) + "\">");
    for (int b = 0; b < 2; ++b) {
        at = svg.find("fill=\"#808080\"", at);
        if (at == std::string::npos) return false;
        const std::size_t rect = svg.rfind("<rect", at);
        if (std::sscanf(svg.c_str() + rect, "<rect x=\"%d\" y=\"%d\" width=\"120\" height=\"120\"", &xy[b][0],
                        &xy[b][1]) != 2)
            return false;
        ++at;
    }
    return true;
}

// A layout row's cells: each cell's PC colour and whether the next cell belongs to the same shape.
struct RowCells {
    int colour[7];
    bool joined[7];
};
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
                const RowCells cells = CellsOf(layouts[b].substr(((level - 1) * 7 + row - 1) * 15, 15));
                const int y = boards[b][1] + Frame + (row - 1) * Cell + Cell / 2;
                for (int c = 0; c < 7; ++c) {
                    const int x = boards[b][0] + Frame + c * Cell + Cell / 2;
                    EXPECT_EQ(image.At(x, y), Vga[cells.colour[c]]) << "cell " << c + 1;
                    ++colourSeen[cells.colour[c]];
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
    for (int c = 0; c < 16; ++c) EXPECT_GT(colourSeen[c], 0) << "the demo set has no cell of colour " << c;
    EXPECT_GT(rectangles, 0);
    EXPECT_GT(squarePairs, 0);
}

TEST_F(AtlasDemo, SameSetSameBytes) {
    ASSERT_EQ(Kbm({"atlas", "one.svg"}).status, 0);
    ASSERT_EQ(chdir("/"), 0);
    const batchrun::Result second = Kbm({"atlas", "--dir", dir_.Path(), dir_.Path() + "/two.svg"});
    ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
    ASSERT_EQ(second.status, 0) << second.err;
    const std::string one = setdir::ReadBytes("one.svg");
    EXPECT_EQ(one, setdir::ReadBytes("two.svg"));
    EXPECT_EQ(Kbm({"atlas", "-"}).out, one);
    EXPECT_NE(one.find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
}

TEST_F(AtlasDemo, RefusesANameThatIsNoPicture) {
    const setdir::Snapshot before = setdir::TakeSnapshot();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"atlas", "KBSTART.DAT"}, {"atlas"}, {"atlas", "a.svg", "b.svg"}}) {
        const batchrun::Result r = Kbm(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("usage: kbm atlas"), std::string::npos) << r.err;
    }
    EXPECT_EQ(setdir::TakeSnapshot(), before);
}

}  // namespace
