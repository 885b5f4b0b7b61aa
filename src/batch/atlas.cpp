// kbm atlas OUT.svg: the whole set in one picture, every level's start and finish side by side.
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "batch/inspect.h"
#include "batch/options.h"
#include "levels/shown_text.h"

namespace batch {

namespace {

constexpr const char* AtlasHelp =
    "\n"
    "Writes one SVG picture of the whole level set: every level numbered, its starting and finishing\n"
    "boards side by side, each shape in its PC colour (the VGA palette), rectangles as one shape two\n"
    "cells wide, and a legend of the colour codes. The same set always gives the same bytes. OUT.svg\n"
    "is replaced if it is there; \"-\" writes the picture to the standard output. No file of the set is\n"
    "changed.\n"
    "\n"
    "  --start NAME   the starting-layout file (default KBSTART.DAT)\n"
    "  --finish NAME  the finishing-layout file (default KBEND.DAT)\n"
    "  --dir DIR      the level set's folder (default: the current folder); OUT.svg stays where it is named\n"
    "  --no-wait      while another kbm is changing the set, say so (status 1) instead of waiting\n"
    "\n"
    "Exit status: 0 written, 1 a change under way (--no-wait), 2 the set cannot be read, the picture cannot be written or the arguments\n"
    "are wrong.\n";

// The sixteen PC text colours as the VGA palette shows them.
constexpr const char* VgaColours[16] = {
    // black    blue       green      cyan       red        magenta    brown      light grey
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    // dark grey light blue light green light cyan light red light magenta yellow white
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};
constexpr const char* ColourNames[16] = {
    "black", "blue", "green", "cyan", "red", "magenta", "brown", "light grey",
    "dark grey", "light blue", "light green", "light cyan", "light red", "light magenta", "yellow", "white",
};

// Geometry, in pixels.
constexpr int Cell = 16;
constexpr int BoardPad = 4;
constexpr int Board = 7 * Cell + 2 * BoardPad;  // 120
constexpr int BoardGap = 12;
constexpr int LevelWidth = 2 * Board + BoardGap;
constexpr int LabelHeight = 18;
constexpr int LevelHeight = LabelHeight + Board;
constexpr int Margin = 20;
constexpr int Spacing = 24;
constexpr int PerRow = 4;
constexpr int Width = 2 * Margin + PerRow * LevelWidth + (PerRow - 1) * Spacing;
constexpr int TitleHeight = 30;
constexpr int LegendRow = 22;
constexpr int LegendColumns = 6;
constexpr int LegendHeight = (16 + LegendColumns - 1) / LegendColumns * LegendRow + 10;
constexpr const char* BoardColour = "#808080";  // no PC colour: black and both greys stand out on it
constexpr const char* FaultColour = "#FF0000";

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

std::string Rect(int x, int y, int w, int h, const char* fill) {
    return "<rect x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"" + Num(w) + "\" height=\"" + Num(h) +
           "\" fill=\"" + fill + "\"/>";
}

std::string Text(int x, int y, const std::string& text, const char* extra = "") {
    return "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\"" + extra + ">" + Escaped(text) + "</text>";
}

// One board at (x, y): its frame, then each row's shapes; a row that does not decode is crossed out.
std::string BoardSvg(const LayoutImage& layout, long level, int x, int y) {
    std::string svg = "  " + Rect(x, y, Board, Board, BoardColour) + "\n";
    if (level > layout.Levels())
        return svg + "  " + Text(x + Board / 2, y + Board / 2, "no level", " text-anchor=\"middle\"") + "\n";
    for (int r = 1; r <= levels::RowsPerLevel; ++r) {
        const DecodedRow d = DecodeRow(layout.Row(level, r));
        const int top = y + BoardPad + (r - 1) * Cell;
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
            svg += Rect(x + BoardPad + column * Cell + 1, top + 1, s.cells * Cell - 2, Cell - 2, VgaColours[s.colour]);
            column += s.cells;
        }
        svg += "\n";
    }
    return svg;
}

std::string AtlasSvg(const LevelSet& set) {
    const long levelCount = set.Levels();
    const long rows = (levelCount + PerRow - 1) / PerRow;
    const int top = Margin + TitleHeight + LegendHeight;
    const int height = static_cast<int>(top + rows * (LevelHeight + Spacing) - (rows > 0 ? Spacing : 0) + Margin);
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(Width) + "\" height=\"" + Num(height) +
           "\" viewBox=\"0 0 " + Num(Width) + " " + Num(height) +
           "\" font-family=\"DejaVu Sans Mono, monospace\" font-size=\"12\">\n";
    const std::string title = set.start.file.Shown() + " and " + set.finish.file.Shown() + ": " +
                              std::to_string(levelCount) + (levelCount == 1 ? " level" : " levels");
    svg += "<title>" + Escaped(title) + "</title>\n";
    svg += Rect(0, 0, Width, height, "#FFFFFF") + "\n";
    svg += Text(Margin, Margin + 16, title, " font-size=\"16\" font-weight=\"bold\"") + "\n";

    // The legend: each colour's swatch, code, number and name, six a row.
    svg += "<g id=\"legend\">\n";
    for (int c = 0; c < 16; ++c) {
        const int x = Margin + (c % LegendColumns) * ((Width - 2 * Margin) / LegendColumns);
        const int y = Margin + TitleHeight + (c / LegendColumns) * LegendRow;
        svg += "  " + Rect(x, y, Cell, Cell, BoardColour) + Rect(x + 1, y + 1, Cell - 2, Cell - 2, VgaColours[c]) +
               Text(x + Cell + 6, y + 12, std::string(ColourCode(c)) + " " + Num(c) + " " + ColourNames[c]) + "\n";
    }
    svg += "</g>\n";

    for (long level = 1; level <= levelCount; ++level) {
        const int x = Margin + static_cast<int>((level - 1) % PerRow) * (LevelWidth + Spacing);
        const int y = top + static_cast<int>((level - 1) / PerRow) * (LevelHeight + Spacing);
        svg += "<g id=\"level-" + Num(static_cast<int>(level)) + "\">\n";
        svg += "  " + Text(x, y + 13, "Level " + std::to_string(level), " font-weight=\"bold\"") +
               Text(x + Board - 2, y + 13, "start", " text-anchor=\"end\"") +
               Text(x + Board + BoardGap + Board - 2, y + 13, "finish", " text-anchor=\"end\"") + "\n";
        svg += BoardSvg(set.start, level, x, y + LabelHeight);
        svg += BoardSvg(set.finish, level, x + Board + BoardGap, y + LabelHeight);
        svg += "</g>\n";
    }
    svg += "</svg>\n";
    return svg;
}

bool EndsWithSvg(const std::string& name) {
    return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".svg") == 0;
}

// The picture of a set that was read, written to `out` (an absolute name, or "-").
int WriteAtlas(const LevelSet& set, const std::string& out) {
    if (!ReportUnreadable(set, "atlas", true)) return 2;

    const std::string svg = AtlasSvg(set);
    FILE* file = out == "-" ? stdout : std::fopen(out.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "kbm atlas: %s: %s\n", levels::ShownText(out).c_str(), std::strerror(errno));
        return 2;
    }
    const bool written = std::fwrite(svg.data(), 1, svg.size(), file) == svg.size();
    const bool closed = file == stdout ? std::fflush(file) == 0 : std::fclose(file) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "kbm atlas: %s: %s\n", levels::ShownText(out).c_str(), std::strerror(errno));
        return 2;
    }
    return 0;
}

}  // namespace

int SetUpAtlas(int argc, char** argv, Call& call) {
    Options options("atlas", "OUT.svg", AtlasHelp);
    SetNames names;
    SetNameOptions(options, names, false);
    options.Value("--dir", "DIR", call.folder);
    options.Flag("--no-wait", call.noWait);
    std::vector<std::string> operands;
    if (const int status = options.Parse(argc, argv, operands); status >= 0) return status;
    if (operands.size() != 1) return options.Usage(operands.empty() ? "no picture named" : "more than one picture named");
    std::string out = operands[0];
    // Only a picture's name is written to, so that a slip of the keyboard cannot overwrite a level file.
    if (out != "-" && !EndsWithSvg(out)) return options.Usage("\"" + levels::ShownText(out) + "\" does not end in .svg");
    // OUT.svg stays where it is named, in the folder kbm started in.
    if (out != "-" && out[0] != '/' && !call.folder.empty()) {
        char here[PATH_MAX];
        if (getcwd(here, sizeof here) == nullptr) {
            std::fprintf(stderr, "kbm atlas: the current folder: %s\n", std::strerror(errno));
            return 2;
        }
        out = std::string(here) + "/" + out;
    }
    const auto set = std::make_shared<LevelSet>();
    call.locked = [set, names] {
        ReadLevelSet(*set, names, false);
        return -1;
    };
    call.after = [set, out] { return WriteAtlas(*set, out); };
    return -1;
}

int RunAtlas(int argc, char** argv) { return RunCommand("atlas", argc, argv); }

}  // namespace batch
