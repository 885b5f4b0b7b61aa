// EditField on the numeric kinds B, I and R: start text, conversion, error positions, limits and the
// right-aligned layout with thousands separators.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "screen/field_edit.h"
#include "screen/field_editor.h"
#include "screen/screen_state.h"
#include "screen/video.h"
#include "support/screen_picture.h"
#include "support/fresh_program.h"

namespace {

using fake::Enter;
using fake::Step;
using fake::Tone;

// The two attributes differ so that AttrRows can map one to 'T' and the other to 'C', which is how
// a case sees the cell the cursor marks.
constexpr uint8_t TextAttr = 0x1E, CursorAttr = 0x83;
constexpr int FieldColumn = 10, FieldRow = 5;
// The value has to differ from every result a finished edit gives in these tests: 13, 27, -13 and
// -1.
constexpr int RanOut = 1000;  // the script ended while the field was still being edited
const Tone Beep = {800, 50};
const Step ClearKey = fake::Key(24);  // Ctrl+X

// Ctrl+X, then the text typed, then the keys after it.
std::vector<Step> Retyped(const std::string& text, std::initializer_list<Step> after = {Enter}) {
    // The field opens with the start value's text in it, so without the clearing key the typed
    // characters would be mixed with that text.
    std::vector<Step> keys = {ClearKey};
    for (char c : text) keys.push_back(fake::Key(static_cast<uint8_t>(c)));
    // The default is one Enter. An empty list leaves the field open after the last character,
    // which is how the "123" case shows that filling the width does not end the input.
    keys.insert(keys.end(), after);
    return keys;
}

// Builds the attribute row expected for one field. cursorCell counts from 1, and 0 means no cell
// is marked: Attrs(8, 2) gives "TCTTTTTT".
std::string Attrs(int width, int cursorCell) {
    std::string attrs(static_cast<std::size_t>(width), 'T');
    if (cursorCell > 0) attrs[static_cast<std::size_t>(cursorCell - 1)] = 'C';
    return attrs;
}

// One row of a case table, filled by position, so the order of the members matters. In the rows
// below, a result of RanOut goes with an unchanged value and a marked cursor cell, while a
// finished edit has cursor cell 0.
struct NumberCase {
    const char* name;
    char kind;
    double start;  // held in the kind's own type
    int width;
    int decimals;
    std::vector<Step> keys;
    // 13 after Enter, 27 after Esc, -13 after Ctrl+Enter, or RanOut.
    int result;
    double value;  // the caller's variable afterwards
    // The cells as they stand at the end: an open field shows '_' where nothing is typed, a
    // finished one shows blanks.
    const char* field;
    int cursorCell;
    std::vector<Tone> tones;
};

class FieldNumberTest : public ::testing::Test {
protected:
    void SetUp() override {
        support::FreshProgram();
        screen::InitScreenLibrary();
    }

    // The variable's type and the kind letter are given separately, so a test can also pass a pair
    // that does not match. The value goes by reference, so the caller sees what the edit stored or
    // left alone.
    template <typename Value>
    static int Edit(Value& value, char kind, int width, int decimals, screen::CharSet exitKeys = {27}) {
        // The fake throws when a key is wanted and the script is empty. Catching it here keeps the
        // screen as it was at that moment, so a refused entry can be checked while its field is
        // still open.
        try {
            return screen::EditField(value, kind, FieldColumn, FieldRow, static_cast<uint8_t>(width),
                                     static_cast<uint8_t>(decimals), TextAttr, CursorAttr, exitKeys);
        } catch (const fake::ScriptExhausted&) {
            return RanOut;
        }
    }

    // Runs one case on a variable of the kind's type; gives back the variable's value afterwards.
    static double RunOne(const NumberCase& c, int& result) {
        // Each kind needs a variable of its own type, since EditField answers -1 to a mismatch.
        // The double in the table holds every uint8_t and int16_t exactly, so the trip there and
        // back loses nothing.
        if (c.kind == 'B') {
            uint8_t v = static_cast<uint8_t>(c.start);
            result = Edit(v, 'B', c.width, c.decimals);
            return v;
        }
        if (c.kind == 'I') {
            int16_t v = static_cast<int16_t>(c.start);
            result = Edit(v, 'I', c.width, c.decimals);
            return v;
        }
        double v = c.start;
        result = Edit(v, 'R', c.width, c.decimals);
        return v;
    }

    void RunCases(const std::vector<NumberCase>& cases) {
        for (const NumberCase& c : cases) {
            SCOPED_TRACE(c.name);
            // SetUp runs once for the whole table, so each row starts its own program; otherwise
            // the tones and screen of earlier rows would count in this one.
            support::FreshProgram();
            screen::InitScreenLibrary();
            fake::Push(c.keys);
            int result = 0;
            const double value = RunOne(c, result);
            EXPECT_EQ(result, c.result);
            EXPECT_DOUBLE_EQ(value, c.value);
            // The last column is inclusive: a width of 8 from column 10 ends at 17.
            const int last = FieldColumn + c.width - 1;
            EXPECT_EQ(picture::ScreenRows(FieldColumn, FieldRow, last, FieldRow)[0], c.field);
            EXPECT_EQ(picture::AttrRows({{TextAttr, 'T'}, {CursorAttr, 'C'}}, FieldColumn, FieldRow, last, FieldRow)[0],
                      Attrs(c.width, c.cursorCell));
            EXPECT_EQ(fake::Tones, c.tones);
            // Keys left over would mean that the field ended earlier than the row intends.
            EXPECT_EQ(fake::StepsLeft(), 0u);
        }
    }
};

// A character that cannot be converted puts the cursor on itself, while a number outside the
// limits puts it on cell 1. For 99999999999 nine digits still fit in 32 bits, but 9999999999
// exceeds 2147483647, so the cursor goes to cell 10. In the width 4 row "1,234" would need five
// cells, so "1234" stays.
TEST_F(FieldNumberTest, IntegerFields) {
    RunCases({
        // name, kind, start, width, decimals, keys, result, value, field, cursor cell, tones
        {"1-2 puts the cursor on the sign and goes on", 'I', 7, 8, 0, Retyped("1-2"), RanOut, 7, "1-2_____", 2,
         {Beep}},
        {"... where the wrong character can be taken out", 'I', 7, 8, 0,
         Retyped("1-2", {Enter, fake::Del, Enter}), 13, 12, "      12", 0, {Beep}},
        {"40000 lies outside the default limits: cursor to 1", 'I', 7, 8, 0, Retyped("40000"), RanOut, 7,
         "40000___", 1, {Beep}},
        {"-32768 lies below the default minimum -32767", 'I', 7, 8, 0, Retyped("-32768"), RanOut, 7, "-32768__", 1,
         {Beep}},
        {"-1234 is stored and shown as -1,234", 'I', 7, 8, 0, Retyped("-1234"), 13, -1234, "  -1,234", 0, {}},
        {"+45 keeps its sign on the screen", 'I', 7, 8, 0, Retyped("+45"), 13, 45, "     +45", 0, {}},
        {"blanks around the number are trimmed", 'I', 7, 8, 0, Retyped(" 12 "), 13, 12, "      12", 0, {}},
        {"an empty field is refused", 'I', 7, 8, 0, Retyped(""), RanOut, 7, "________", 1, {Beep}},
        {"a lone sign in a one-cell field: the cursor stays on the cell", 'I', 7, 1, 0, Retyped("-"), RanOut, 7,
         "-", 1, {Beep}},
        {"a blank inside the number", 'I', 7, 8, 0, Retyped("1 2"), RanOut, 7, "1 2_____", 2, {Beep}},
        {"beyond 32 bits fails at the digit that overflows", 'I', 7, 12, 0, Retyped("99999999999"), RanOut, 7,
         "99999999999_", 10, {Beep}},
        {"the start value is shown unpadded", 'I', -42, 8, 0, {Enter}, 13, -42, "     -42", 0, {}},
        {"a number typed to the width does not end the input", 'I', 7, 3, 0, Retyped("123", {}), RanOut, 7, "123",
         3, {}},
        {"separators that would not fit leave the text as typed", 'I', 7, 4, 0, Retyped("1234"), 13, 1234, "1234",
         0, {}},
        {"Ctrl+Left does nothing and Ctrl+Right beeps", 'I', 12, 8, 0, {fake::CtrlLeft, fake::CtrlRight, Enter},
         13, 12, "      12", 0, {Beep}},
        {"case keys are refused", 'I', 12, 8, 0, {fake::Key(21), Enter}, 13, 12, "      12", 0, {Beep}},
        {"Esc outside StoreKeys shows the start text again", 'I', 12, 8, 0, Retyped("99", {fake::Esc}), 27, 12,
         "12      ", 0, {}},
        {"Ctrl+Enter discards", 'I', 12, 8, 0, Retyped("99", {fake::CtrlEnter}), -13, 12, "12      ", 0, {}},
        {"kind B stores its byte", 'B', 7, 3, 0, Retyped("200"), 13, 200, "200", 0, {}},
        {"kind B refuses 256", 'B', 7, 3, 0, Retyped("256"), RanOut, 7, "256", 1, {Beep}},
        {"kind B refuses a negative number", 'B', 7, 3, 0, Retyped("-1"), RanOut, 7, "-1_", 1, {Beep}},
    });
}

// Enter converts the text on the screen, not the variable: 3.14159 is shown with two decimals as
// 3.14, and 3.14 is what gets stored. Where a digit is missing at the end, the cursor goes one
// past the text, to cell 3 for "1." and cell 5 for "1.5E".
TEST_F(FieldNumberTest, RealFields) {
    RunCases({
        {"the start value in fixed notation with its decimals", 'R', 3.14159, 8, 2, {Enter}, 13, 3.14, "    3.14", 0,
         {}},
        {"0 is below the default minimum 1.0E-38", 'R', 0, 8, 2, {Enter}, RanOut, 0, "0.00____", 1, {Beep}},
        {"every negative number is refused by default", 'R', 2, 8, 0, Retyped("-5"), RanOut, 2, "-5______", 1,
         {Beep}},
        {"2.5 is stored", 'R', 2, 8, 0, Retyped("2.5"), 13, 2.5, "     2.5", 0, {}},
        {"1234.50 gets one separator", 'R', 2, 10, 0, Retyped("1234.50"), 13, 1234.5, "  1,234.50", 0, {}},
        {"1234567 gets two", 'R', 2, 10, 0, Retyped("1234567"), 13, 1234567, " 1,234,567", 0, {}},
        {"a number with E is shown as typed", 'R', 2, 8, 0, Retyped("1.5E3"), 13, 1500, "   1.5E3", 0, {}},
        {"a negative exponent", 'R', 2, 8, 0, Retyped("25E-1"), 13, 2.5, "   25E-1", 0, {}},
        {"E without its digits", 'R', 2, 8, 0, Retyped("1.5E"), RanOut, 2, "1.5E____", 5, {Beep}},
        {"a point without a fraction", 'R', 2, 8, 0, Retyped("1."), RanOut, 2, "1.______", 3, {Beep}},
        {"a leading point", 'R', 2, 8, 0, Retyped(".5"), RanOut, 2, ".5______", 1, {Beep}},
        {"a second point", 'R', 2, 8, 0, Retyped("1.2.3"), RanOut, 2, "1.2.3___", 4, {Beep}},
        {"1E38 lies above the default maximum 1.0E37", 'R', 2, 8, 0, Retyped("1E38"), RanOut, 2, "1E38____", 1,
         {Beep}},
        {"a value beyond any real is outside the limits too", 'R', 2, 8, 0, Retyped("1E999"), RanOut, 2,
         "1E999___", 1, {Beep}},
        {"a value too small for any real is below the minimum", 'R', 2, 8, 0, Retyped("1E-999"), RanOut, 2,
         "1E-999__", 1, {Beep}},
    });
}

TEST_F(FieldNumberTest, TheCallersLimitsApply) {
    screen::IntFieldMin = 1;
    screen::IntFieldMax = 10;
    // 11 is above 10, so the first Enter is refused with the cursor on cell 1. Del takes out that
    // digit, and the remaining "1" equals the minimum, which is allowed.
    fake::Push(Retyped("11", {Enter, fake::Del, Enter}));
    int16_t v = 5;
    EXPECT_EQ(Edit(v, 'I', 4, 0), 13);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(fake::Tones, (std::vector<Tone>{Beep}));  // 11 refused, the cursor on its first digit
}

// The start texts need one cell more than they get: "255" three, "-100" four and "12.50", with its
// two decimals, five. The call must fail before it reads a key or paints a cell.
TEST_F(FieldNumberTest, AStartValueWiderThanTheFieldIsABadCall) {
    const struct {
        const char* name;
        char kind;
        int width;
    } cases[] = {
        {"kind B, 255 in two cells", 'B', 2},
        {"kind I, -100 in three cells", 'I', 3},
        {"kind R, 12.50 in four cells", 'R', 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        support::FreshProgram();
        // Enter is there to be ignored: had the field opened, KeysRead would not be 0.
        fake::Push({Enter});
        uint8_t b = 255;
        int16_t i = -100;
        double r = 12.5;
        const int result = c.kind == 'B' ? Edit(b, 'B', c.width, 0)
                         : c.kind == 'I' ? Edit(i, 'I', c.width, 0)
                                         : Edit(r, 'R', c.width, 2);
        EXPECT_EQ(result, -1);
        EXPECT_EQ(fake::KeysRead, 0);
        EXPECT_EQ(picture::ScreenRows(1, FieldRow, 80, FieldRow)[0], std::string(80, ' '));
        // Without a legend AttrRows gives two hex digits per cell, so 80 untouched cells make 160
        // characters.
        std::string untouched;
        for (int k = 0; k < 80; ++k) untouched += "07";
        EXPECT_EQ(picture::AttrRows(1, FieldRow, 80, FieldRow)[0], untouched);
    }
}

TEST_F(FieldNumberTest, AVariableOfTheWrongTypeIsABadCall) {
    fake::Push({Enter});
    int16_t i = 5;
    screen::Text<8> t("5");
    EXPECT_EQ(Edit(i, 'B', 3, 0), -1);
    EXPECT_EQ(Edit(t, 'I', 3, 0), -1);
    // Kind S edits a Text, so an int16_t is refused there as well.
    EXPECT_EQ(Edit(i, 'S', 3, 0), -1);
    EXPECT_EQ(fake::KeysRead, 0);
}

// Blanks between characters stay. A text that is empty or all blanks comes back as one blank, not
// as an empty text.
TEST_F(FieldNumberTest, TrimBlanksLeavesOneBlankOfNothing) {
    EXPECT_EQ(screen::TrimBlanks(screen::FieldText("  12 3  ")).Str(), "12 3");
    EXPECT_EQ(screen::TrimBlanks(screen::FieldText("    ")).Str(), " ");
    EXPECT_EQ(screen::TrimBlanks(screen::FieldText("")).Str(), " ");
}

TEST_F(FieldNumberTest, FormatNumberInsertsSeparatorsAndRightAligns) {
    const struct {
        const char* typed;
        int width;
        const char* shown;
    } cases[] = {
        {"1234567", 12, "   1,234,567"}, {"-1234", 8, "  -1,234"}, {"-123", 6, "  -123"},
        {"1234.50", 10, "  1,234.50"},   {"1.5E3", 6, " 1.5E3"},   {"+123456", 8, "+123,456"},
        {" 999 ", 5, "  999"},           {"12345", 5, "12345"},     {"-100000", 8, "-100,000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        screen::Text<8> unused;
        // The state is filled by hand, without running an edit. It has to refer to some variable,
        // but the check looks only at Buffer, which FormatNumber rewrites in place.
        screen::FieldEditState s{unused, 'R', 1, 1, static_cast<uint8_t>(c.width), 0, 0x07, 0x07, 0, {}, {}, {}, {}};
        s.Buffer = c.typed;
        // Marks the state as a field that has ended with its text accepted.
        s.Done = s.Accepted = true;
        screen::FormatNumber(s);
        // "+123456" becomes "+123,456" and fills its 8 cells exactly, while "12345" would need 6
        // cells for "12,345" and stays as typed in 5.
        EXPECT_EQ(s.Buffer.Str(), c.shown);
    }
}

}  // namespace
