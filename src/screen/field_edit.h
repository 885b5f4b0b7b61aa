// The inside of one EditField call: its state record, the field kinds, the editing operations and
// the key map. Exposed so that the operations and the key map can be checked one key at a time.
#pragma once
#include <cstddef>
#include <cstdint>

#include "screen/field_editor.h"
#include "screen/screen_state.h"
#include "screen/text.h"

namespace screen {

constexpr uint8_t FieldTextCapacity = 80;
using FieldText = Text<FieldTextCapacity>;

// One call of EditField. Column and Row become absolute screen positions during set-up, and kind 'M'
// becomes 'X' once its characters are taken from CustomFieldChars.
struct FieldEditState {
    FieldValue Value;
    char Kind;
    uint8_t Column, Row, Width, Decimals, TextAttr, CursorAttr;
    int16_t Result = 0;
    CharSet ExitKeys;
    FieldText Buffer;
    FieldText StartText;
    CharSet Allowed;
    bool Done = false;
    bool Accepted = false;
    bool CtrlEnter = false;
    uint8_t Key = 0;  // 255: nothing left to do for this key
    uint8_t Cursor = 1;
};

// Field kinds. Fills `chars` with the kind's character set; false for a letter that is no kind.
// Kind 'M' gives CustomFieldChars.
bool FieldKindChars(char kind, CharSet& chars);
bool IsNumericKind(char kind);
bool HasCaseKeys(char kind);

// Set-up steps 1 to 4 on a state whose arguments and ExitKeys are filled in; false means result -1.
bool SetUpField(FieldEditState& s);
bool LoadStartValue(FieldEditState& s);

// The last cell the cursor may stand on: the cell after the text, but never past the field.
uint8_t LastCursorCell(const FieldEditState& s);

void RedrawField(const FieldEditState& s);
void ErrorBeep();
void ClickSound();

void CursorRight(FieldEditState& s);
void CursorLeft(FieldEditState& s);
void CursorHome(FieldEditState& s);
void CursorEnd(FieldEditState& s);
void WordRight(FieldEditState& s);
void WordLeft(FieldEditState& s);

// A character that is in Allowed: appended, inserted or written over by the cursor and InsertMode.
void EnterChar(FieldEditState& s, uint8_t character);
void AppendChar(FieldEditState& s, uint8_t character);
void InsertChar(FieldEditState& s, uint8_t character);
void OverwriteChar(FieldEditState& s, uint8_t character);

void DeleteAtCursor(FieldEditState& s);
void DeleteBeforeCursor(FieldEditState& s);
void DeleteToEnd(FieldEditState& s);
void ClearField(FieldEditState& s);
void UpperCaseField(FieldEditState& s);
void LowerCaseField(FieldEditState& s);

void ExitTest(FieldEditState& s);
void FinishField(FieldEditState& s);
FieldText TrimBlanks(const FieldText& text);
void FormatNumber(FieldEditState& s);

// Numeric conversion of a trimmed text. On failure `errorPosition` is the 1-based position of the
// first character that cannot belong to the number (one past the end when the text stops too soon).
bool ConvertInteger(const FieldText& text, int32_t& value, int& errorPosition);
bool ConvertReal(const FieldText& text, double& value, int& errorPosition);

// The key map.
enum class KeyAction : uint8_t {
    EnterOrRefuse,  // a code the table does not list: entered when Allowed, else ErrorBeep
    Nothing,
    WordLeft,
    SwitchKeyClick,
    ExitTest,
    CursorRight,
    DeleteToEnd,
    WordRight,
    DeleteAtCursor,
    DeleteBeforeCursor,
    LowerCaseField,
    CursorLeft,
    UpperCaseField,
    SwitchInsertMode,
    ClearField,
};

enum class ExtendedAction : uint8_t {
    Refused,  // Key becomes 0, which no set holds
    Home,
    End,
    AsPlain,  // Key becomes the plain code of the same action
    ExitTest,
};

struct PlainKeyRecord {
    uint8_t first, last;
    KeyAction action;
};
struct ExtendedKeyRecord {
    uint8_t first, last;
    ExtendedAction action;
    uint8_t plainCode;
};

KeyAction PlainKeyAction(uint8_t code);
ExtendedKeyRecord ExtendedKeyEntry(uint8_t code);

// Steps 5 to 7 of the key loop for one key whose first code is already in s.Key (0 for an extended
// key, whose second code is `extendedCode`): act by the key map and redraw while editing.
void DispatchKey(FieldEditState& s, uint8_t extendedCode);

}  // namespace screen
