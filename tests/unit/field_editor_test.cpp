// EditField on text fields, driven by key scripts: result codes, the caller's text, the field on the
// screen with its cursor cell, and the tones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "screen/field_editor.h"
#include "screen/screen_state.h"
#include "screen/video.h"
#include "support/screen_picture.h"
#include "support/fresh_program.h"

namespace {

using fake::Step;
using fake::Tone;
using screen::CharSet;

// The two attributes differ so that the cursor cell can be told from the rest of the field when
// the attributes are read back as letters.
constexpr uint8_t TextAttr = 0x1E, CursorAttr = 0x8E;
constexpr int FieldColumn = 5, FieldRow = 3;
// Lies outside the results these tests expect from a finished field (-13 to 72), so it cannot be
// mistaken for an exit code.
constexpr int RanOut = 1000;  // the script ended while the field was still being edited

// A refused key and a key click sound different, so a list of tones shows which sounds came and in
// what order.
const Tone Beep = {800, 50}, Click = {2000, 5};

std::vector<Step> Keys(std::initializer_list<Step> steps) { return steps; }
// Turns each character into one plain key and puts the keys of `after` behind them: Typed("N",
// {Enter}) is a script of two steps.
std::vector<Step> Typed(const std::string& text, std::initializer_list<Step> after = {}) {
    std::vector<Step> keys;
    // The cast keeps a character above 127 from turning into a negative key code where char is
    // signed.
    for (char c : text) keys.push_back(fake::Key(static_cast<uint8_t>(c)));
    keys.insert(keys.end(), after);
    return keys;
}
// Takes a capital letter only: 'A' gives 1 and 'X' gives 24, but 'a' would give 33, which is a
// typed "!".
Step Ctrl(char letter) { return fake::Key(static_cast<uint8_t>(letter - 'A' + 1)); }

// The attribute row a field must show: the cursor cell (1-based, 0 for none) in the cursor attribute.
std::string Attrs(int width, int cursorCell) {
    std::string attrs(static_cast<std::size_t>(width), 'T');
    // The cell must not exceed the width, or the write lands outside the string. Attrs(5, 3) gives
    // "TTCTT".
    if (cursorCell > 0) attrs[static_cast<std::size_t>(cursorCell - 1)] = 'C';
    return attrs;
}

// What a row may change about the editor's surroundings. Unless a row says otherwise, Esc is the
// one exit key in the set and it stores. Enter ends a field without being listed here.
struct Settings {
    CharSet exitKeys = {27};
    CharSet storeKeys = {27};
    bool insertMode = false;
    bool keyClick = false;
    // The characters that kind M accepts. Only the pointer is kept, so the string must outlive the
    // row; the rows pass literals.
    const char* customChars = "";
};

// Replaces both sets whole, so Esc is gone unless it is listed again: With({9}, {}) leaves Tab as
// the only listed exit key, and nothing in StoreKeys.
Settings With(CharSet exitKeys, CharSet storeKeys) {
    Settings s;
    s.exitKeys = exitKeys;
    s.storeKeys = storeKeys;
    return s;
}
Settings Insert() {
    Settings s;
    s.insertMode = true;
    return s;
}
Settings Clicking() {
    Settings s;
    s.keyClick = true;
    return s;
}
Settings Custom(const char* chars) {
    Settings s;
    s.customChars = chars;
    return s;
}

// One row of a table test. The rows are filled by position, so a member added anywhere but at the
// end shifts the values of the existing rows.
struct TextCase {
    const char* name;
    const char* start;
    char kind;
    int width;
    Settings settings;
    std::vector<Step> keys;
    int result;
    // Stays at the starting text while the field is still being edited, because editing works on a
    // buffer and the text is stored only at the end. After Typed("N") on "Y" the value is still
    // "Y" while the cell already shows "N".
    const char* value;  // the caller's text afterwards
    // Unused cells show "_" during editing and blanks once the field has ended: "abc__" against
    // "abc  " for width 5.
    const char* field;  // the field's cells
    // 0 for a field that has ended, since the cursor cell then goes back to the text attribute.
    int cursorCell;
    std::vector<Tone> tones;
};

// Runs EditField against the fake platform. InsertMode, KeyClick, StoreKeys and CustomFieldChars
// are globals that outlast a call, so each row of a table needs a fresh program before its own
// settings are applied.
class FieldEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        support::FreshProgram();
        screen::InitScreenLibrary();
    }

    // Sets what EditField takes from globals. The exit keys are not among them: they are an
    // argument, which RunCases hands to Edit. Call this after the program has been reset and the
    // screen library started, as RunCases does.
    static void Apply(const Settings& s) {
        screen::StoreKeys = s.storeKeys;
        screen::InsertMode = s.insertMode;
        screen::KeyClick = s.keyClick;
        screen::CustomFieldChars = CharSet::Of(s.customChars);
    }

    // Wraps EditField so that a script which runs dry becomes a result instead of an exception.
    // Column, row and width are cut down to bytes, so they must lie within 0 to 255.
    template <typename Value>
    static int Edit(Value& value, char kind, int width, const CharSet& exitKeys, int column = FieldColumn,
                    int row = FieldRow) {
        // The exception leaves EditField in the middle of its key loop. The screen therefore still
        // shows the field as it looks during editing, and the caller's value has not been stored,
        // which is what the RanOut rows check.
        try {
            return screen::EditField(value, kind, static_cast<uint8_t>(column), static_cast<uint8_t>(row),
                                     static_cast<uint8_t>(width), 0, TextAttr, CursorAttr, exitKeys);
        } catch (const fake::ScriptExhausted&) {
            return RanOut;
        }
    }

    static std::string FieldText(int width) {
        // Both end columns belong to the picture, hence the -1: a field of width 5 covers columns
        // 5 to 9. Only one row is read, so its string is element 0.
        return picture::ScreenRows(FieldColumn, FieldRow, FieldColumn + width - 1, FieldRow)[0];
    }
    static std::string FieldAttrs(int width) {
        return picture::AttrRows({{TextAttr, 'T'}, {CursorAttr, 'C'}}, FieldColumn, FieldRow,
                                 FieldColumn + width - 1, FieldRow)[0];
    }

    // Plays each row from a clean start and compares everything the user or the caller could
    // notice. The checks are EXPECT, not ASSERT, so one wrong row does not hide those after it;
    // the trace names the row that failed.
    void RunCases(const std::vector<TextCase>& cases) {
        for (const TextCase& c : cases) {
            SCOPED_TRACE(c.name);
            support::FreshProgram();
            screen::InitScreenLibrary();
            Apply(c.settings);
            fake::Push(c.keys);
            // Holds far more than the fields in the tables are wide, so it is the field's width
            // that limits the typing and not the room in the text.
            screen::Text<80> value(c.start);
            EXPECT_EQ(Edit(value, c.kind, c.width, c.settings.exitKeys), c.result);
            EXPECT_EQ(value.Str(), c.value);
            EXPECT_EQ(FieldText(c.width), c.field);
            EXPECT_EQ(FieldAttrs(c.width), Attrs(c.width, c.cursorCell));
            EXPECT_EQ(fake::Tones, c.tones);
            // Catches a field that ended too early and left keys unread, even when its result and
            // text happen to be right.
            EXPECT_EQ(fake::StepsLeft(), 0u);
        }
    }
};

using fake::CtrlLeft;
using fake::CtrlRight;
using fake::Del;
using fake::End;
using fake::Enter;
using fake::Esc;
using fake::Up;

// The rows pin down when an ending stores. A field typed full (0) and Enter (13) store whatever
// StoreKeys holds, Ctrl+Enter (-13) never does, and other exit keys store only if they are in
// StoreKeys. Extended keys are looked up by their code, so Up is 72, yet a typed "H", also 72,
// stays a character.
TEST_F(FieldEditorTest, EndingsAndWhatIsStored) {
    // A field ends by itself only when a character makes the text grow to the full width. With
    // "abcd" in width 5, End goes to cell 5 and "e" makes five characters, so the result is 0.
    // With "abcde" the "x" replaces cell 5, the length stays 5 and editing goes on.
    RunCases({
        // name, start, kind, width, settings, keys, result, value, field, cursor cell, tones
        {"an empty width-1 M field ends on one typed character", "", 'M', 1, Custom("YN"), Typed("Y"), 0, "Y", "Y",
         0, {}},
        {"a width-1 field in overwrite mode takes the character and goes on", "Y", 'M', 1, Custom("YN"),
         Typed("N"), RanOut, "Y", "N", 1, {}},
        {"... until Enter", "Y", 'M', 1, Custom("YN"), Typed("N", {Enter}), 13, "N", "N", 0, {}},
        {"a full width-1 field in insert mode refuses the character", "Y", 'M', 1,
         [] { Settings s = Custom("YN"); s.insertMode = true; return s; }(), Typed("N", {Enter}), 13, "Y", "Y",
         0, {Beep}},
        {"typed full in overwrite mode ends with 0", "abcd", 'S', 5, Settings(), Keys({End, fake::Key('e')}), 0,
         "abcde", "abcde", 0, {}},
        {"typed full in insert mode ends with 0", "abcd", 'S', 5, Insert(), Keys({End, fake::Key('e')}), 0,
         "abcde", "abcde", 0, {}},
        {"overwriting the last cell of a full field does not end", "abcde", 'S', 5, Settings(),
         Keys({End, fake::Key('x')}), RanOut, "abcde", "abcdx", 5, {}},
        {"insert mode in a full field refuses", "abcde", 'S', 5, Insert(), Typed("x", {Enter}), 13, "abcde",
         "abcde", 0, {Beep}},
        {"Esc in StoreKeys stores", "abc", 'S', 5, Settings(), Typed("x", {Esc}), 27, "xbc", "xbc  ", 0, {}},
        {"Esc outside StoreKeys keeps the old text and shows it", "abc", 'S', 5, With({27}, {}),
         Typed("x", {Esc}), 27, "abc", "abc  ", 0, {}},
        {"Ctrl+Enter discards whatever StoreKeys holds", "abc", 'S', 5, With({27, 13, 10}, CharSet::Range(1, 254)),
         Typed("x", {fake::CtrlEnter}), -13, "abc", "abc  ", 0, {}},
        {"Enter stores even when 13 is an exit key outside StoreKeys", "abc", 'S', 5, With({13}, {}),
         Typed("x", {Enter}), 13, "xbc", "xbc  ", 0, {}},
        {"Tab outside the exit keys beeps once and changes nothing", "abc", 'S', 5, Settings(), Keys({fake::Tab}),
         RanOut, "abc", "abc__", 1, {Beep}},
        {"Tab as an exit key outside StoreKeys", "abc", 'S', 5, With({9}, {}), Typed("x", {fake::Tab}), 9, "abc",
         "abc  ", 0, {}},
        {"Ctrl+C as a stored exit key", "abc", 'S', 5, With({3}, {3}), Typed("x", {Ctrl('C')}), 3, "xbc", "xbc  ",
         0, {}},
        {"code 10, the PC's Ctrl+Enter, as an exit key", "abc", 'S', 5, With({10}, {10}),
         Keys({fake::Key(10)}), 10, "abc", "abc  ", 0, {}},
        {"Up as an exit key", "abc", 'S', 5, With({27, 72}, {27, 72}), Typed("x", {Up}), 72, "xbc", "xbc  ", 0,
         {}},
        {"Up outside the exit keys beeps", "abc", 'S', 5, Settings(), Keys({Up}), RanOut, "abc", "abc__", 1,
         {Beep}},
        {"an extended key in neither table (Alt+Backspace) beeps", "abc", 'S', 5, Settings(),
         Keys({fake::Ext(14), Enter}), 13, "abc", "abc  ", 0, {Beep}},
        {"a typed H is a character even with Up an exit key", "abc", 'S', 5, With({72}, {72}), Typed("H", {Enter}),
         13, "Hbc", "Hbc  ", 0, {}},
        {"the character that fills a field ends it with 0 and stores, even if it is an exit key", "abc", 'S', 4,
         With({72}, {}), Keys({End, fake::Key('H')}), 0, "abcH", "abcH", 0, {}},
    });
}

// The cursor may stand on any character or on the cell after the text, but not beyond the last
// cell: "ab" in width 5 allows cells 1 to 3, "abcde" only 1 to 5. A move that cannot change the
// cell beeps.
TEST_F(FieldEditorTest, CursorAndWordMoves) {
    // In "ab cd" the first move goes from cell 1 to 4, the start of "cd". No word follows, so the
    // second goes to the last character, cell 5.
    const std::vector<Step> toFive = {CtrlRight, CtrlRight};
    // Takes the keys by value, so the shared toFive script is not changed by the rows that add to
    // it.
    auto then = [](std::vector<Step> keys, std::initializer_list<Step> more) {
        keys.insert(keys.end(), more);
        return keys;
    };
    RunCases({
        {"Ctrl+Right from 1 goes to the next word", "ab cd", 'S', 8, Settings(), Keys({CtrlRight}), RanOut,
         "ab cd", "ab cd___", 4, {}},
        {"again, to the last character", "ab cd", 'S', 8, Settings(), toFive, RanOut, "ab cd", "ab cd___", 5, {}},
        {"and then beeps", "ab cd", 'S', 8, Settings(), then(toFive, {CtrlRight}), RanOut, "ab cd", "ab cd___", 5,
         {Beep}},
        {"Ctrl+Left from 5 goes to 4", "ab cd", 'S', 8, Settings(), then(toFive, {CtrlLeft}), RanOut, "ab cd",
         "ab cd___", 4, {}},
        {"then to 1", "ab cd", 'S', 8, Settings(), then(toFive, {CtrlLeft, CtrlLeft}), RanOut, "ab cd", "ab cd___",
         1, {}},
        {"then beeps", "ab cd", 'S', 8, Settings(), then(toFive, {CtrlLeft, CtrlLeft, CtrlLeft}), RanOut, "ab cd",
         "ab cd___", 1, {Beep}},
        {"Ctrl+A and Ctrl+F are the word moves too", "ab cd", 'S', 8, Settings(),
         Keys({Ctrl('F'), Ctrl('F'), Ctrl('A')}), RanOut, "ab cd", "ab cd___", 4, {}},
        {"End stands on the cell after the text", "ab", 'S', 5, Settings(), Keys({End}), RanOut, "ab", "ab___", 3,
         {}},
        {"End in a full field stands on the last cell", "abcde", 'S', 5, Settings(), Keys({End}), RanOut, "abcde",
         "abcde", 5, {}},
        {"Right stops at the cell after the text", "ab", 'S', 5, Settings(),
         Keys({fake::Right, fake::Right, fake::Right}), RanOut, "ab", "ab___", 3, {Beep}},
        {"Left on cell 1, Home on cell 1 and End at its target beep", "ab", 'S', 5, Settings(),
         Keys({fake::Left, fake::Home, End, End}), RanOut, "ab", "ab___", 3, {Beep, Beep, Beep}},
        {"Ctrl+S and Ctrl+D move like Left and Right", "abc", 'S', 5, Settings(),
         Keys({Ctrl('D'), Ctrl('D'), Ctrl('S')}), RanOut, "abc", "abc__", 2, {}},
        {"Home goes back to 1", "abc", 'S', 5, Settings(), Keys({End, fake::Home}), RanOut, "abc", "abc__", 1, {}},
    });
}

TEST_F(FieldEditorTest, EntryDeletionAndCase) {
    // Holds small letters and capitals, so the beep for Ctrl+U in kind M comes from the kind and
    // not from a capital missing in the set.
    const char* printable = " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // Clicks come before the key is carried out: a refused Left gives click, then beep. Ctrl+B
    // itself is silent when it switches the click on, so Right and Enter after it make two clicks.
    // In the Ctrl+X row the caller's text is still "abc", because the script ends before anything
    // is stored.
    RunCases({
        {"overwrite replaces under the cursor", "abc", 'S', 8, Settings(), Typed("xy", {Enter}), 13, "xyc",
         "xyc     ", 0, {}},
        {"Ins switches to insert mode", "abc", 'S', 8, Settings(), Keys({fake::Ins, fake::Key('x'), Enter}), 13,
         "xabc", "xabc    ", 0, {}},
        {"Ctrl+V switches back to overwrite", "abc", 'S', 8, Insert(), Keys({Ctrl('V'), fake::Key('x'), Enter}),
         13, "xbc", "xbc     ", 0, {}},
        {"typing past the end appends, in either mode", "ab", 'S', 8, Insert(),
         Keys({End, fake::Key('c'), fake::Key('d'), Enter}), 13, "abcd", "abcd    ", 0, {}},
        {"Ctrl+E on cell 1 empties the field without a sound", "abc", 'S', 5, Settings(), Keys({Ctrl('E'), Enter}),
         13, "", "     ", 0, {}},
        {"Ctrl+E cuts from the cursor", "abcd", 'S', 5, Settings(), Keys({fake::Right, Ctrl('E'), Enter}), 13, "a",
         "a    ", 0, {}},
        {"Del removes the character at the cursor", "abc", 'S', 5, Settings(), Keys({fake::Right, Del, Enter}), 13,
         "ac", "ac   ", 0, {}},
        {"Del after the last character does nothing, silently", "abc", 'S', 5, Settings(), Keys({End, Del, Enter}),
         13, "abc", "abc  ", 0, {}},
        {"Del in an empty field beeps", "", 'S', 5, Settings(), Keys({Del, Enter}), 13, "", "     ", 0, {Beep}},
        {"Backspace on cell 1 beeps", "abc", 'S', 5, Settings(), Keys({fake::Backspace, Enter}), 13, "abc", "abc  ",
         0, {Beep}},
        {"Backspace removes the character before the cursor", "abc", 'S', 5, Settings(),
         Keys({End, fake::Backspace, fake::Key(127), Enter}), 13, "a", "a    ", 0, {}},
        {"Ctrl+X clears the field", "abc", 'S', 5, Settings(), Keys({End, Ctrl('X')}), RanOut, "abc", "_____", 1,
         {}},
        {"Ctrl+U in kind S", "ab1", 'S', 5, Settings(), Keys({Ctrl('U'), Enter}), 13, "AB1", "AB1  ", 0, {}},
        {"Ctrl+L in kind A", "AbC", 'A', 5, Settings(), Keys({Ctrl('L'), Enter}), 13, "abc", "abc  ", 0, {}},
        {"Ctrl+U in kind M beeps", "ab1", 'M', 5, Custom(printable), Keys({Ctrl('U'), Enter}), 13, "ab1", "ab1  ",
         0, {Beep}},
        {"Ctrl+L in kind U beeps", "AB", 'U', 5, Settings(), Keys({Ctrl('L'), Enter}), 13, "AB", "AB   ", 0,
         {Beep}},
        {"kind U takes a typed small letter as capital", "AB", 'U', 5, Settings(),
         Keys({End, fake::Key('c'), Enter}), 13, "ABC", "ABC  ", 0, {}},
        {"kind L takes a typed capital as small letter", "ab", 'L', 5, Settings(),
         Keys({End, fake::Key('C'), Enter}), 13, "abc", "abc  ", 0, {}},
        {"kind S refuses ~", "", 'S', 5, Settings(), Typed("a~", {Enter}), 13, "a", "a    ", 0, {Beep}},
        {"kind N refuses a blank and a letter", "", 'N', 5, Settings(), Typed("1 a2", {Enter}), 13, "12",
         "12   ", 0, {Beep, Beep}},
        {"kind D takes a slash", "", 'D', 8, Settings(), Typed("1/2", {Enter}), 13, "1/2", "1/2     ", 0, {}},
        {"kind M takes only its characters", "", 'M', 5, Custom("YN"), Typed("yY", {Enter}), 13, "Y", "Y    ", 0,
         {Beep}},
        {"kind X takes 128 to 254 and passes over 255 in silence", "", 'X', 8, Settings(),
         Keys({fake::Key(128), fake::Key(200), fake::Key(254), fake::Key(255), Enter}), 13, "\x80\xC8\xFE",
         "Ç╚■     ", 0, {}},
        {"key click once per key, an extended key too", "ab", 'S', 5, Clicking(), Keys({fake::Right, Enter}), 13,
         "ab", "ab   ", 0, {Click, Click}},
        {"a refused key clicks, then beeps", "ab", 'S', 5, Clicking(), Keys({fake::Left, Enter}), 13, "ab",
         "ab   ", 0, {Click, Beep, Click}},
        {"Ctrl+B switches the click on for the keys after it", "ab", 'S', 5, Settings(),
         Keys({Ctrl('B'), fake::Right, Enter}), 13, "ab", "ab   ", 0, {Click, Click}},
    });
}

TEST_F(FieldEditorTest, InsertModeAndKeyClickLastIntoLaterFields) {
    // One script serves both fields: the first Enter ends the first field and leaves "x" and Enter
    // for the second. Nothing is reset between the two calls.
    fake::Push({fake::Ins, Ctrl('B'), Enter, fake::Key('x'), Enter});
    screen::Text<8> first("ab"), second("cd");
    EXPECT_EQ(Edit(first, 'S', 5, {27}), 13);
    EXPECT_EQ(Edit(second, 'S', 5, {27}), 13);
    // Overwriting would have given "xd", so this text shows that insert mode was still on in the
    // second field.
    EXPECT_EQ(second.Str(), "xcd");
    EXPECT_TRUE(screen::InsertMode);
    EXPECT_TRUE(screen::KeyClick);
    // The clicks are for the first Enter, the "x" and the second Enter; Ins came before the switch
    // and Ctrl+B does not click for itself.
    EXPECT_EQ(fake::Tones, (std::vector<Tone>{Click, Click, Click}));
}

// The field covers columns 5 to 10. After "a" and "b" the cursor stands on cell 3, which is column
// 7.
TEST_F(FieldEditorTest, AFieldBeingEditedShowsFillerAndItsCursorCell) {
    fake::Push({fake::Key('a'), fake::Key('b')});
    screen::Text<8> value("");
    EXPECT_EQ(Edit(value, 'S', 6, {27}), RanOut);
    // The picture reaches one row above and below the field and one column past its right end, so
    // drawing outside the cells would show.
    EXPECT_ROWS(picture::Lines(R"(
           
    ab____ 
           
)"), picture::ScreenRows(1, 2, 11, 4));
    // 0x07 is the attribute of the cells around the field, which must keep it.
    EXPECT_ROWS(picture::Lines(R"(
...........
....TTCTTT.
...........)"),
                picture::AttrRows({{TextAttr, 'T'}, {CursorAttr, 'C'}, {0x07, '.'}}, 1, 2, 11, 4));
}

// Column 2 and row 3 are added to the window's corner at 10, 4, which puts the field at screen
// column 12, row 7. Position 0 would thus fall on the frame, and 1 is the first cell inside it.
TEST_F(FieldEditorTest, PositionsCountFromTheCurrentWindowsFrame) {
    screen::CurrentWindow = {10, 4, 40, 12, 1, 1, 0x1F};
    fake::Push({fake::Key('k'), Enter});
    screen::Text<8> value("");
    EXPECT_EQ(Edit(value, 'S', 4, {27}, 2, 3), 13);
    EXPECT_ROWS(picture::Lines(R"(
       
  k    
       
)"), picture::ScreenRows(10, 6, 16, 8));
    // Without a table of letters the attributes come back as two hex digits a cell, so this is
    // four cells of 0x1E, the former cursor cell included.
    EXPECT_EQ(picture::AttrRows(12, 7, 15, 7)[0], "1E1E1E1E");
}

TEST_F(FieldEditorTest, ABadCallReturnsMinusOneWithoutDrawingOrReadingAKey) {
    const struct {
        const char* name;
        char kind;
        int width;
    } cases[] = {
        {"a letter that is no kind", 'Q', 5},
        {"a kind letter in lower case", 's', 5},
        {"a field of no cells", 'S', 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The key count and the screen are compared with an untouched start, so nothing may be
        // left over from the case before.
        support::FreshProgram();
        // The script is long enough to finish a field: a call wrongly accepted would read keys and
        // end, and the checks on the result and KeysRead would both show it.
        fake::Push({fake::Key('a'), Enter});
        screen::Text<8> value("abc");
        EXPECT_EQ(Edit(value, c.kind, c.width, {27}), -1);
        EXPECT_EQ(value.Str(), "abc");
        EXPECT_EQ(fake::KeysRead, 0);
        EXPECT_EQ(picture::ScreenRows(1, FieldRow, 80, FieldRow)[0], std::string(80, ' '));
    }
}

// A starting text longer than the field is the caller's fault: it is shown whole from the first cell,
// cut at the screen's end, and the cursor stays inside the field.
TEST_F(FieldEditorTest, AStartingTextLongerThanTheFieldStaysOnTheScreen) {
    // End goes to cell 4, the field's last, not to the end of the ten characters. "x" replaces "D"
    // and the cursor stays there, Ctrl+F is refused, and "y" replaces "x". Enter then stores the
    // whole text, with the tail "EFGHIJ" untouched.
    fake::Push({End, fake::Key('x'), Ctrl('F'), fake::Key('y'), Enter});
    screen::Text<12> value("ABCDEFGHIJ");
    EXPECT_EQ(Edit(value, 'S', 4, {27}, 75, 25), 13);
    EXPECT_EQ(value.Str(), "ABCyEFGHIJ");
    // Columns 75 to 80 hold six characters, so "GHIJ" is cut off and must not run on to another
    // row.
    EXPECT_ROWS(picture::Lines(R"(
                                                                                
                                                                          ABCyEF
)"),
                picture::ScreenRows(1, 24, 80, 25));
    EXPECT_EQ(fake::Tones, (std::vector<Tone>{Beep}));  // the word move could not pass the last cell
}

// The flags must describe the last key read, neither adding up over the keys nor keeping what was
// set before the call.
TEST_F(FieldEditorTest, ShiftFlagsAreSampledForEveryKey) {
    const struct {
        const char* name;
        Step lastKey;
        bool right, left, ctrl, alt;
    } cases[] = {
        {"right Shift", fake::Key(13, fake::RightShift), true, false, false, false},
        {"left Shift", fake::Key(13, fake::LeftShift), false, true, false, false},
        {"Alt with Up", fake::Ext(72, fake::Alt), false, false, false, true},
        {"no shift", Enter, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        support::FreshProgram();
        screen::AltDown = screen::CtrlDown = true;  // stale flags are cleared
        // The first key comes with Ctrl and Alt held, and the last key has flags of its own. If
        // flags were only ever added, CtrlDown would still be true at the end.
        fake::Push({fake::Key('a', fake::Ctrl | fake::Alt), c.lastKey});
        screen::Text<8> value("");
        // 72 is in the exit keys so that Alt with Up ends the field as Enter does in the other
        // cases. The result is ignored because only the flags matter here.
        Edit(value, 'S', 5, {72});
        EXPECT_EQ(screen::RightShiftDown, c.right);
        EXPECT_EQ(screen::LeftShiftDown, c.left);
        EXPECT_EQ(screen::CtrlDown, c.ctrl);
        EXPECT_EQ(screen::AltDown, c.alt);
    }
}

}  // namespace
