// The atlas's drawing pieces: boards, shapes and the legend as SVG, shared by atlas and diff.
#include "batch/atlas_svg.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "levels/shown_text.h"

namespace batch {

// The sixteen PC text colours as the VGA palette shows them.
const char* const VgaColours[16] = {
    // black    blue       green      cyan       red        magenta    brown      light grey
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    // dark grey light blue light green light cyan light red light magenta yellow white
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};
namespace {

// In the same order as VgaColours, since LegendSvg takes the colour and its name by one number.
constexpr const char* ColourNames[16] = {
    "black", "blue", "green", "cyan", "red", "magenta", "brown", "light grey",
    "dark grey", "light blue", "light green", "light cyan", "light red", "light magenta", "yellow", "white",
};

}  // namespace

std::string Escaped(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else if (c < 0x20 || c >= 0x7F) out += '?';
        else out += static_cast<char>(c);
    }
    return out;
}

std::string Num(int n) { return std::to_string(n); }

// The fill goes in unescaped, so it must be a plain colour such as those in VgaColours.
std::string Rect(int x, int y, int w, int h, const char* fill) {
    return "<rect x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"" + Num(w) + "\" height=\"" + Num(h) +
           "\" fill=\"" + fill + "\"/>";
}

// Only the text is escaped; `extra` goes in as it stands and must bring its own leading space, as
// in " text-anchor=\"end\"".
std::string Text(int x, int y, const std::string& text, const char* extra) {
    return "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\"" + extra + ">" + Escaped(text) + "</text>";
}

// Leaves the <svg> element open: the caller adds its drawing and then the closing tag.
std::string SvgHead(int height, const std::string& title) {
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(Width) + "\" height=\"" + Num(height) +
           "\" viewBox=\"0 0 " + Num(Width) + " " + Num(height) +
           "\" font-family=\"DejaVu Sans Mono, monospace\" font-size=\"12\">\n";
    svg += "<title>" + Escaped(title) + "</title>\n";
    // The white ground has to come before everything else, because SVG paints later elements over
    // earlier ones.
    svg += Rect(0, 0, Width, height, "#FFFFFF") + "\n";
    svg += Text(Margin, Margin + 16, title, " font-size=\"16\" font-weight=\"bold\"") + "\n";
    return svg;
}

std::string LegendSvg() {
    std::string svg = "<g id=\"legend\">\n";
    for (int c = 0; c < 16; ++c) {
        // Columns are (1120 - 40) / 6 = 180 apart. Colour 7 falls in column 1 of row 1, at x = 200
        // and y = 72.
        const int x = Margin + (c % LegendColumns) * ((Width - 2 * Margin) / LegendColumns);
        const int y = Margin + TitleHeight + (c / LegendColumns) * LegendRow;
        // The swatch lies inside a square of the board's colour, one pixel larger on each side, so
        // that white still shows on the white page.
        svg += "  " + Rect(x, y, Cell, Cell, BoardColour) + Rect(x + 1, y + 1, Cell - 2, Cell - 2, VgaColours[c]) +
               Text(x + Cell + 6, y + 12, std::string(ColourCode(c)) + " " + Num(c) + " " + ColourNames[c]) + "\n";
    }
    return svg + "</g>\n";
}

std::string BoardSvg(const LayoutImage& layout, long level, int x, int y) {
    std::string svg = "  " + Rect(x, y, Board, Board, BoardColour) + "\n";
    // Checked before any row is asked for, so Row is not called for a level the layout does not
    // have.
    if (level > layout.Levels())
        return svg + "  " + Text(x + Board / 2, y + Board / 2, "no level", " text-anchor=\"middle\"") + "\n";
    for (int r = 1; r <= levels::RowsPerLevel; ++r) {
        const DecodedRow d = DecodeRow(layout.Row(level, r));
        const int top = y + BoardPad + (r - 1) * Cell;
        // A bad row costs only itself: it gets a line through its middle, with the fault as the
        // line's <title>, and the rows after it are still drawn.
        if (!d.Ok()) {
            const int left = x + BoardPad, right = x + Board - BoardPad, mid = top + Cell / 2;
            svg += "  <line x1=\"" + Num(left) + "\" y1=\"" + Num(mid) + "\" x2=\"" + Num(right) + "\" y2=\"" +
                   Num(mid) + "\" stroke=\"" + FaultColour + "\" stroke-width=\"3\"><title>row " + Num(r) + ": " +
                   Escaped(DescribeFault(d)) + "</title></line>\n";
            continue;
        }
        int column = 0;
        svg += "  ";
        for (const Shape& s : d.shapes) {
            // One pixel is left free on each side, which parts neighbouring shapes by two pixels
            // of board: a square is 14 wide, a rectangle 2 * 16 - 2 = 30.
            svg += Rect(x + BoardPad + column * Cell + 1, top + 1, s.cells * Cell - 2, Cell - 2, VgaColours[s.colour]);
            column += s.cells;
        }
        svg += "\n";
    }
    return svg;
}

// The length test keeps the pointer inside the name and also refuses a bare ".svg", which has
// nothing before the ending.
bool EndsWithSvg(const std::string& name) {
    return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".svg") == 0;
}

// Opening empties a file that is already there, so the caller should have the whole picture ready
// first. After a failed write the file may be left incomplete.
bool WritePicture(const char* command, const std::string& out, const std::string& svg) {
    FILE* file = out == "-" ? stdout : std::fopen(out.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "kbm %s: %s: %s\n", command, levels::ShownText(out).c_str(), std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(svg.data(), 1, svg.size(), file) == svg.size();
    const bool closed = file == stdout ? std::fflush(file) == 0 : std::fclose(file) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "kbm %s: %s: %s\n", command, levels::ShownText(out).c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace batch
