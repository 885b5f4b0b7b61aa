#include "svg_screen.h"

#include <cstdio>
#include <iterator>

#include "platform/ground/cp437.h"

namespace screenshots {

namespace {

constexpr int Columns = 80, Rows = 25;
// A VGA text cell is 9 x 16 pixels.
constexpr int CellWidth = 9, CellHeight = 16;
// DejaVu Sans Mono spans 1.164 em from descender to ascender; at this size its box-drawing lines
// reach a little past the cell, so that they meet from row to row without a seam. Its advance of
// 0.602 em is then widened to the cell by a horizontal scale.
constexpr double FontSize = (CellHeight + 0.2) / 1.164;
constexpr double Baseline = 0.928 * FontSize - 0.1;
constexpr double ScaleX = CellWidth / (0.602 * FontSize);

constexpr const char* Palette[16] = {
    // 0 black  1 blue    2 green   3 cyan    4 red     5 magenta 6 brown   7 light grey
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    // 8 dark grey 9 light blue 10 light green 11 light cyan 12 light red 13 light magenta 14 yellow 15 white
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};
static_assert(std::size(Palette) == 16);

uint8_t CharAt(const uint8_t* cells, int col, int row) { return cells[row * 160 + col * 2]; }
uint8_t AttrAt(const uint8_t* cells, int col, int row) { return cells[row * 160 + col * 2 + 1]; }
int Foreground(uint8_t attr) { return attr & 0x0F; }
int Background(uint8_t attr, bool bright) { return (attr >> 4) & (bright ? 0x0F : 0x07); }  // else bit 7 is blink

// Nothing to draw on top of the background: blank, NUL and the no-break space.
bool Blank(uint8_t c) { return c == 0 || c == ' ' || c == 0xFF; }

void AppendEscaped(std::string& out, uint8_t c) {
    switch (c) {
        case 0:
        case 0xFF: out += ' '; return;
        case '&': out += "&amp;"; return;
        case '<': out += "&lt;"; return;
        case '>': out += "&gt;"; return;
        default: break;
    }
    char utf8[4];
    out.append(utf8, platform::ground::EncodeUtf8(platform::ground::Cp437Glyph[c], utf8));
}

std::string Number(double v, int decimals = 2) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    std::string s = text;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

}  // namespace

std::string ScreenSvg(const uint8_t* cells, const std::string& title, bool brightBackgrounds) {
    const int width = Columns * CellWidth, height = Rows * CellHeight;
    std::string out;
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) +
           "\">\n";
    out += "<title>" + title + "</title>\n";

    // Backgrounds: one rectangle per run of cells of the same colour on a row.
    out += "<g shape-rendering=\"crispEdges\">\n";
    for (int row = 0; row < Rows; ++row) {
        for (int col = 0; col < Columns;) {
            const int bg = Background(AttrAt(cells, col, row), brightBackgrounds);
            int end = col + 1;
            while (end < Columns && Background(AttrAt(cells, end, row), brightBackgrounds) == bg) ++end;
            out += "<rect x=\"" + std::to_string(col * CellWidth) + "\" y=\"" + std::to_string(row * CellHeight) +
                   "\" width=\"" + std::to_string((end - col) * CellWidth) + "\" height=\"" +
                   std::to_string(CellHeight) + "\" fill=\"" + Palette[bg] + "\"/>\n";
            col = end;
        }
    }
    out += "</g>\n";

    // Glyphs: one text element per run of cells of one colour on a row (blanks join any run). Each
    // run starts on its own cell, and textLength holds it to its cells whatever font the viewer has.
    out += "<g font-family=\"'DejaVu Sans Mono', 'Liberation Mono', Consolas, Menlo, monospace\" font-size=\"" +
           Number(FontSize) + "\" xml:space=\"preserve\" transform=\"scale(" + Number(ScaleX, 5) + " 1)\">\n";
    for (int row = 0; row < Rows; ++row) {
        for (int col = 0; col < Columns;) {
            if (Blank(CharAt(cells, col, row))) {
                ++col;
                continue;
            }
            const int fg = Foreground(AttrAt(cells, col, row));
            int end = col + 1, last = col;
            for (; end < Columns; ++end) {
                const uint8_t c = CharAt(cells, end, row);
                if (Blank(c)) continue;
                if (Foreground(AttrAt(cells, end, row)) != fg) break;
                last = end;
            }
            std::string glyphs;
            for (int i = col; i <= last; ++i) AppendEscaped(glyphs, CharAt(cells, i, row));
            out += "<text x=\"" + Number(col * CellWidth / ScaleX) + "\" y=\"" +
                   Number(row * CellHeight + Baseline) + "\" textLength=\"" +
                   Number((last - col + 1) * CellWidth / ScaleX) + "\" fill=\"" + Palette[fg] + "\">" + glyphs +
                   "</text>\n";
            col = last + 1;
        }
    }
    out += "</g>\n</svg>\n";
    return out;
}

}  // namespace screenshots
