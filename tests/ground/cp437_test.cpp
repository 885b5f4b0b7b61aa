/*
 * Checks the table from PC character codes to Unicode, the lookup from a character back to its
 * code, and the UTF-8 encoder. The fixture sets a UTF-8 locale before each test, which the
 * wide-character calls depend on. The lookup is not a full inverse of the table: ASCII and the
 * pictures at codes 1 to 31 are not found by it, so the round trip is checked from 128 up.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <cwctype>
#include <set>

#include "platform/ground/cp437.h"

using platform::ground::Cp437CodeOf;
using platform::ground::Cp437Glyph;
using platform::ground::EncodeUtf8;

namespace {

class TerminalCp437 : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so a system without this locale
    // reports that one cause and not a mismatch for many codes.
    void SetUp() override { ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr); }
};

TEST_F(TerminalCp437, EveryCodeIsOnePrintableCellAndNeverAControlCode) {
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        const char32_t g = Cp437Glyph[code];
        // Covers the C0 codes, DEL and the C1 codes. Code 0 passes because it maps to a space,
        // code 255 because U+00A0 lies just past the range.
        EXPECT_FALSE(g < 0x20 || (g >= 0x7F && g < 0xA0)) << "a control code would reach the terminal";
        EXPECT_TRUE(std::iswprint(static_cast<wint_t>(g)));
        // Screen columns stay aligned only if each code takes one cell; a wide glyph gives 2, an
        // unprintable one -1.
        EXPECT_EQ(wcwidth(static_cast<wchar_t>(g)), 1);
    }
}

TEST_F(TerminalCp437, NamedGlyphs) {
    struct Case {
        const char* name;
        int code;
        char32_t glyph;
    };
    const Case Cases[] = {
        // name              code  glyph
        {"NUL is blank",     0x00, U' '},
        {"smiley",           0x01, U'☺'},
        {"heart",            0x03, U'♥'},
        {"club",             0x05, U'♣'},
        {"arrow up",         0x18, U'↑'},
        {"arrow down",       0x19, U'↓'},
        {"arrow right",      0x1A, U'→'},
        {"house",            0x7F, U'⌂'},
        {"C cedilla",        0x80, U'Ç'},
        {"e acute",          0x82, U'é'},
        {"light shade",      0xB0, U'░'},
        {"vertical",         0xB3, U'│'},
        {"double top left",  0xC9, U'╔'},
        {"horizontal",       0xC4, U'─'},
        {"double across",    0xCD, U'═'},
        {"single/double",    0xD5, U'╒'},
        {"full block",       0xDB, U'█'},
        {"upper half",       0xDF, U'▀'},
        {"alpha",            0xE0, U'α'},
        {"square",           0xFE, U'■'},
        {"no-break space",   0xFF, U'\u00A0'},
        {"letters",          'A',  U'A'},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Cp437Glyph[c.code], c.glyph);
    }
}

TEST_F(TerminalCp437, GlyphsAreDistinctSoTypedCharactersFindTheirCode) {
    std::set<char32_t> seen;
    // Code 0 is drawn as a space too, so it and the space itself are left out.
    for (int code = 1; code < 256; ++code)
        if (code != ' ') {
            EXPECT_TRUE(seen.insert(Cp437Glyph[code]).second) << "code " << code << " repeats a glyph";
        }
    for (int code = 128; code < 256; ++code) EXPECT_EQ(Cp437CodeOf(Cp437Glyph[code]), code);
}

TEST_F(TerminalCp437, CharactersOutsideTheCodePageHaveNoCode) {
    const char32_t Outside[] = {U'€', U'ł', U'a', U'☺', U'中'};  // ASCII and 1-31 glyphs are not looked up
    for (char32_t ch : Outside) EXPECT_EQ(Cp437CodeOf(ch), -1) << static_cast<unsigned>(ch);
}

TEST_F(TerminalCp437, Utf8Encoding) {
    struct Case {
        char32_t ch;
        const char* utf8;
    };
    const Case Cases[] = {{U'A', "A"}, {U'é', "\xC3\xA9"}, {U'█', "\xE2\x96\x88"}, {U'\U0001F600', "\xF0\x9F\x98\x80"}};
    for (const auto& c : Cases) {
        // Four bytes is the longest UTF-8 form. The text is bounded by the returned length, not by
        // a terminator.
        char out[4];
        const std::size_t n = EncodeUtf8(c.ch, out);
        EXPECT_EQ(std::string(out, n), c.utf8);
    }
}

}  // namespace
