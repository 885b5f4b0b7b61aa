// Reading the screen buffer back in tests: rows of glyphs, rows of attributes, and a comparison
// that prints the whole screen with the differing rows marked.
//
//   EXPECT_ROWS(Lines(R"(
//   ╒══╕
//   │OK│
//   )"), ScreenRows(1, 1, 4, 2));
//
// Rows are cut from the screen by (x1, y1)-(x2, y2), screen columns and rows counted from 1, both
// corners included. Characters come back as their code page 437 glyphs in UTF-8 (0 and 32 as a blank,
// 255 as a no-break space). Attributes come back either as two hex digits per cell, or as one
// character per cell through a legend that maps each expected attribute to a character; an attribute
// missing from the legend reads '?', so an expectation without '?' pins every attribute exactly.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ground/cp437.h"
#include "screen/screen_state.h"
#include "screen/video.h"

namespace picture {

using Rows = std::vector<std::string>;
using AttrLegend = std::map<uint8_t, char>;

// A cell's glyph in UTF-8, from the ground's code page 437 map (0 and 32 blank, 255 a no-break space).
inline std::string Glyph(uint8_t code) {
    char utf8[4];
    return std::string(utf8, platform::ground::EncodeUtf8(platform::ground::Cp437Glyph[code], utf8));
}

inline uint8_t CharAt(int column, int row) { return screen::ScreenBuffer[(row - 1) * 160 + (column - 1) * 2]; }
inline uint8_t AttrAt(int column, int row) { return screen::ScreenBuffer[(row - 1) * 160 + (column - 1) * 2 + 1]; }

// The glyphs of the rectangle, one string a row.
inline Rows ScreenRows(int x1 = 1, int y1 = 1, int x2 = screen::ScreenColumns, int y2 = screen::ScreenRows) {
    Rows rows;
    for (int y = y1; y <= y2; ++y) {
        std::string row;
        for (int x = x1; x <= x2; ++x) row += Glyph(CharAt(x, y));
        rows.push_back(row);
    }
    return rows;
}

// The attributes of the rectangle, two hex digits a cell ("1F4A" for 0x1F then 0x4A).
inline Rows AttrRows(int x1 = 1, int y1 = 1, int x2 = screen::ScreenColumns, int y2 = screen::ScreenRows) {
    static const char Hex[] = "0123456789ABCDEF";
    Rows rows;
    for (int y = y1; y <= y2; ++y) {
        std::string row;
        for (int x = x1; x <= x2; ++x) {
            row += Hex[AttrAt(x, y) >> 4];
            row += Hex[AttrAt(x, y) & 15];
        }
        rows.push_back(row);
    }
    return rows;
}

// The attributes of the rectangle, one legend character a cell; '?' for an attribute not in the legend.
inline Rows AttrRows(const AttrLegend& legend, int x1 = 1, int y1 = 1, int x2 = screen::ScreenColumns,
                     int y2 = screen::ScreenRows) {
    Rows rows;
    for (int y = y1; y <= y2; ++y) {
        std::string row;
        for (int x = x1; x <= x2; ++x) {
            auto found = legend.find(AttrAt(x, y));
            row += found == legend.end() ? '?' : found->second;
        }
        rows.push_back(row);
    }
    return rows;
}

// Splits a raw-string picture into its lines; the line break right after R"( and the one before )"
// are not rows.
inline Rows Lines(std::string_view picture) {
    if (!picture.empty() && picture.front() == '\n') picture.remove_prefix(1);
    if (!picture.empty() && picture.back() == '\n') picture.remove_suffix(1);
    Rows rows;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = picture.find('\n', start);
        rows.emplace_back(picture.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return rows;
}

// The predicate behind EXPECT_ROWS: on a mismatch, every row of both sides, '>' marking the rows
// that differ, then the whole screen's glyphs for context.
inline ::testing::AssertionResult RowsMatch(const char* expectedText, const char* actualText,
                                            const Rows& expected, const Rows& actual) {
    if (expected == actual) return ::testing::AssertionSuccess();
    std::ostringstream out;
    out << actualText << " differs from " << expectedText << " (" << actual.size() << " rows against "
        << expected.size() << "):\n";
    const std::size_t count = expected.size() > actual.size() ? expected.size() : actual.size();
    for (std::size_t i = 0; i < count; ++i) {
        const bool inExpected = i < expected.size(), inActual = i < actual.size();
        const bool same = inExpected && inActual && expected[i] == actual[i];
        out << (same ? "  " : "> ") << (i + 1 < 10 ? " " : "") << i + 1 << " actual   |"
            << (inActual ? actual[i] : "(none)") << "|\n";
        if (!same) out << "      expected |" << (inExpected ? expected[i] : "(none)") << "|\n";
    }
    out << "The whole screen:\n";
    for (const std::string& row : ScreenRows()) out << "|" << row << "|\n";
    return ::testing::AssertionFailure() << out.str();
}

}  // namespace picture

#define EXPECT_ROWS(expected, actual) EXPECT_PRED_FORMAT2(::picture::RowsMatch, expected, actual)
#define ASSERT_ROWS(expected, actual) ASSERT_PRED_FORMAT2(::picture::RowsMatch, expected, actual)
