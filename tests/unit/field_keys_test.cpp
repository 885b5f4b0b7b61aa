// The field editor's key map, key by key: every plain code and every extended code is sent to a field
// in a known state, and what happened is compared with what the key must do.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "screen/field_edit.h"
#include "screen/field_editor.h"
#include "screen/screen_state.h"
#include "support/fresh_program.h"

namespace {

using screen::CharSet;
using screen::FieldEditState;

enum class Does {
    Character,  // entered when the kind allows it, else refused
    Refused,
    Nothing,
    WordLeft,
    SwitchKeyClick,
    ExitTest,
    CursorRight,
    DeleteToEnd,
    WordRight,
    DeleteAtCursor,
    DeleteBeforeCursor,
    LowerCase,
    CursorLeft,
    UpperCase,
    SwitchInsertMode,
    ClearField,
    CursorHome,
    CursorEnd,
};

// What each plain code must do, one code a row, written out from the key map as the user sees it.
struct PlainRow {
    int code;
    Does does;
};
const PlainRow PlainKeys[] = {
    // code  does
    {1,   Does::WordLeft},            // Ctrl+A
    {2,   Does::SwitchKeyClick},      // Ctrl+B
    {3,   Does::ExitTest},            // Ctrl+C
    {4,   Does::CursorRight},         // Ctrl+D
    {5,   Does::DeleteToEnd},         // Ctrl+E
    {6,   Does::WordRight},           // Ctrl+F
    {7,   Does::DeleteAtCursor},      // Ctrl+G
    {8,   Does::DeleteBeforeCursor},  // Backspace
    {9,   Does::ExitTest},            // Tab
    {10,  Does::ExitTest},            // Ctrl+Enter
    {11,  Does::ExitTest},            // Ctrl+K
    {12,  Does::LowerCase},           // Ctrl+L
    {13,  Does::ExitTest},            // Enter
    {14,  Does::ExitTest},            // Ctrl+N
    {15,  Does::ExitTest},            // Ctrl+O
    {16,  Does::ExitTest},            // Ctrl+P
    {17,  Does::ExitTest},            // Ctrl+Q
    {18,  Does::ExitTest},            // Ctrl+R
    {19,  Does::CursorLeft},          // Ctrl+S
    {20,  Does::ExitTest},            // Ctrl+T
    {21,  Does::UpperCase},           // Ctrl+U
    {22,  Does::SwitchInsertMode},    // Ctrl+V
    {23,  Does::ExitTest},            // Ctrl+W
    {24,  Does::ClearField},          // Ctrl+X
    {25,  Does::ExitTest},            // Ctrl+Y
    {26,  Does::ExitTest},            // Ctrl+Z
    {27,  Does::ExitTest},            // Esc
    {28,  Does::ExitTest},            // Ctrl+\: the abandon key's twin (refused, as on the PC, unless an exit key)
    {127, Does::DeleteBeforeCursor},  // Ctrl+Backspace
    {255, Does::Nothing},             // a key already dealt with
};

Does PlainDoes(int code) {
    for (const PlainRow& r : PlainKeys)
        if (r.code == code) return r.does;
    return Does::Character;
}

// What each extended code must do; every code not listed is refused.
struct ExtendedRow {
    int first, last;
    Does does;
};
const ExtendedRow ExtendedKeys[] = {
    // first last  does
    {3,   3,   Does::ExitTest},            // Ctrl+2
    {15,  15,  Does::ExitTest},            // Shift+Tab
    {16,  25,  Does::ExitTest},            // Alt+Q ... Alt+P
    {30,  38,  Does::ExitTest},            // Alt+A ... Alt+L
    {44,  50,  Does::ExitTest},            // Alt+Z ... Alt+M
    {59,  68,  Does::ExitTest},            // F1 ... F10
    {71,  71,  Does::CursorHome},          // Home
    {72,  72,  Does::ExitTest},            // Up
    {73,  73,  Does::ExitTest},            // PgUp
    {75,  75,  Does::CursorLeft},          // Left
    {77,  77,  Does::CursorRight},         // Right
    {79,  79,  Does::CursorEnd},           // End
    {80,  80,  Does::ExitTest},            // Down
    {81,  81,  Does::ExitTest},            // PgDn
    {82,  82,  Does::SwitchInsertMode},    // Ins
    {83,  83,  Does::DeleteAtCursor},      // Del
    {84,  113, Does::ExitTest},            // Shift, Ctrl, Alt + F1 ... F10
    {114, 114, Does::ExitTest},            // Ctrl+PrtSc
    {115, 115, Does::WordLeft},            // Ctrl+Left
    {116, 116, Does::WordRight},           // Ctrl+Right
    {117, 117, Does::ExitTest},            // Ctrl+End
    {118, 118, Does::ExitTest},            // Ctrl+PgDn
    {119, 119, Does::ExitTest},            // Ctrl+Home
    {120, 131, Does::ExitTest},            // Alt+1 ... Alt+=
    {132, 132, Does::ExitTest},            // Ctrl+PgUp
    {165, 165, Does::SwitchInsertMode},    // Ins, second code
    {166, 166, Does::DeleteAtCursor},      // Del, second code
};

Does ExtendedDoes(int code) {
    for (const ExtendedRow& r : ExtendedKeys)
        if (code >= r.first && code <= r.last) return r.does;
    return Does::Refused;
}

// The field every key is tried on: cursor on the "e", so that each move lands on a cell of its own.
constexpr const char* StartText = "ab cD ef gh";
constexpr uint8_t StartCursor = 7;

struct Outcome {
    std::string buffer;
    int cursor;
    bool keyClick, insertMode, done;
    int result;
    std::vector<fake::Tone> tones;

    bool operator==(const Outcome& o) const {
        return buffer == o.buffer && cursor == o.cursor && keyClick == o.keyClick && insertMode == o.insertMode &&
               done == o.done && result == o.result && tones == o.tones;
    }
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    out << "\"" << o.buffer << "\" cursor " << o.cursor << (o.keyClick ? " click" : "")
        << (o.insertMode ? " insert" : "") << (o.done ? " done " + std::to_string(o.result) : "") << " tones";
    for (const fake::Tone& t : o.tones) out << " " << t.hertz << "/" << t.milliseconds;
    return out;
}

const fake::Tone Beep = {800, 50};

Outcome Expected(Does does, int code, char kind, bool exitKeysAll) {
    Outcome o{StartText, StartCursor, false, false, false, 0, {}};
    const bool caseKeys = kind == 'S';
    CharSet allowed;
    screen::FieldKindChars(kind, allowed);
    switch (does) {
        case Does::Character:
            if (allowed.Has(static_cast<uint8_t>(code))) {
                o.buffer[StartCursor - 1] = static_cast<char>(code);
                o.cursor = StartCursor + 1;
            } else {
                o.tones = {Beep};
            }
            break;
        case Does::Refused: o.tones = {Beep}; break;
        case Does::Nothing: break;
        case Does::WordLeft: o.cursor = 4; break;
        case Does::WordRight: o.cursor = 10; break;
        case Does::CursorLeft: o.cursor = 6; break;
        case Does::CursorRight: o.cursor = 8; break;
        case Does::CursorHome: o.cursor = 1; break;
        case Does::CursorEnd: o.cursor = 12; break;
        case Does::SwitchKeyClick: o.keyClick = true; break;
        case Does::SwitchInsertMode: o.insertMode = true; break;
        case Does::ExitTest:
            if (exitKeysAll || code == 13) {
                o.done = true;
                o.result = code;
            } else {
                o.tones = {Beep};
            }
            break;
        case Does::DeleteToEnd: o.buffer = "ab cD "; break;
        case Does::DeleteAtCursor: o.buffer = "ab cD f gh"; break;
        case Does::DeleteBeforeCursor:
            o.buffer = "ab cDef gh";
            o.cursor = 6;
            break;
        case Does::LowerCase:
            if (caseKeys)
                o.buffer = "ab cd ef gh";
            else
                o.tones = {Beep};
            break;
        case Does::UpperCase:
            if (caseKeys)
                o.buffer = "AB CD EF GH";
            else
                o.tones = {Beep};
            break;
        case Does::ClearField:
            o.buffer = "";
            o.cursor = 1;
            break;
    }
    return o;
}

class FieldKeyMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        support::FreshProgram();
    }

    // One key sent through the key loop's dispatch to a fresh field; extended when `extended`.
    Outcome Press(char kind, bool extended, int code, bool exitKeysAll) {
        screen::ResetFieldEditorState();
        fake::Tones.clear();
        screen::Text<20> value(StartText);
        FieldEditState s{value, kind, 1, 1, 20, 0, 0x0E, 0x8E, 0, {}, {}, {}, {}};
        s.ExitKeys = exitKeysAll ? CharSet::Range(1, 254) : CharSet();
        EXPECT_TRUE(screen::SetUpField(s));
        s.Cursor = StartCursor;
        s.Key = extended ? 0 : static_cast<uint8_t>(code);
        screen::DispatchKey(s, extended ? static_cast<uint8_t>(code) : 0);
        return {s.Buffer.Str(), s.Cursor, screen::KeyClick, screen::InsertMode, s.Done, s.Result, fake::Tones};
    }
};

TEST_F(FieldKeyMapTest, EveryPlainCodeDoesWhatTheKeyMapSays) {
    for (char kind : {'S', 'X'})
        for (bool exitKeysAll : {true, false})
            for (int code = 1; code <= 255; ++code) {
                SCOPED_TRACE(std::string("kind ") + kind + (exitKeysAll ? ", every exit key" : ", no exit keys") +
                             ", plain code " + std::to_string(code));
                EXPECT_EQ(Press(kind, false, code, exitKeysAll), Expected(PlainDoes(code), code, kind, exitKeysAll));
            }
}

TEST_F(FieldKeyMapTest, EveryExtendedCodeDoesWhatTheKeyMapSays) {
    for (char kind : {'S', 'X'})
        for (bool exitKeysAll : {true, false})
            for (int code = 0; code <= 255; ++code) {
                SCOPED_TRACE(std::string("kind ") + kind + (exitKeysAll ? ", every exit key" : ", no exit keys") +
                             ", extended code " + std::to_string(code));
                EXPECT_EQ(Press(kind, true, code, exitKeysAll), Expected(ExtendedDoes(code), code, kind, exitKeysAll));
            }
}

// A typed "H" is code 72, the extended code of Up: it is a character, never the exit key.
TEST_F(FieldKeyMapTest, APlainCodeEqualToAnExtendedExitCodeIsTyped) {
    EXPECT_EQ(Press('S', false, 'H', true), Expected(Does::Character, 'H', 'S', true));
}

// Random keys on fields of every width and several kinds: whatever is pressed, the text stays within
// the field and the cursor on a cell it may stand on.
TEST_F(FieldKeyMapTest, NoKeySequenceTakesTheCursorOutOfItsCells) {
    std::mt19937 random(20261222);
    const uint8_t plainKeys[] = {1, 4, 13, 5, 6, 7, 8, 12, 19, 21, 22, 24, 127, ' ', '-', '+', '.', 'E', '1', '9', 'a', 'Z'};
    const uint8_t extendedKeys[] = {71, 75, 77, 79, 82, 83, 115, 116};
    for (char kind : {'S', 'X', 'N', 'I', 'R'})
        for (int width = 1; width <= 6; ++width)
            for (int round = 0; round < 40; ++round) {
                screen::ResetFieldEditorState();
                std::string start;
                const int length = static_cast<int>(random() % static_cast<unsigned>(width + 1));
                for (int i = 0; i < length; ++i) start += static_cast<char>('0' + random() % 10);
                screen::Text<8> text(start);
                int16_t number = 0;
                double real = 0;
                screen::FieldValue value = kind == 'I' ? screen::FieldValue(number)
                                         : kind == 'R' ? screen::FieldValue(real)
                                                       : screen::FieldValue(text);
                FieldEditState s{value, kind, 1, 1, static_cast<uint8_t>(width), 0, 0x0E, 0x8E, 0, {}, {}, {}, {}};
                ASSERT_TRUE(screen::SetUpField(s));
                for (int press = 0; press < 60 && !s.Accepted; ++press) {
                    const bool extended = random() % 3 == 0;
                    const uint8_t code = extended ? extendedKeys[random() % std::size(extendedKeys)]
                                                  : plainKeys[random() % std::size(plainKeys)];
                    s.Key = extended ? 0 : code;
                    screen::DispatchKey(s, extended ? code : 0);
                    if (s.Done) screen::FinishField(s);
                    if (s.Accepted) break;
                    SCOPED_TRACE(std::string("kind ") + kind + ", width " + std::to_string(width) + ", text \"" +
                                 s.Buffer.Str() + "\"");
                    ASSERT_LE(s.Buffer.length, width);
                    ASSERT_GE(s.Cursor, 1);
                    ASSERT_LE(s.Cursor, s.Buffer.length + 1);
                    ASSERT_LE(s.Cursor, width);
                }
            }
}

}  // namespace
