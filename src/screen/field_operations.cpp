/*
 * Carries out the editing keys on a FieldEditState and draws the field. The operations change
 * Buffer and Cursor but do not draw, so RedrawField has to follow them before the change shows.
 * Cursor counts from 1 and may stand one cell behind the text, though not beyond Width. EnterChar
 * chooses between appending, inserting and overwriting; of these only appending can finish the
 * field, by setting Done.
 */
#include "screen/console.h"
#include "screen/field_edit.h"
#include "screen/screen_state.h"
#include "screen/video.h"

namespace screen {

namespace {

uint8_t Length(const FieldEditState& s) { return s.Buffer.length; }

// Closes the gap by moving the rest one to the left. position must lie within the text, from 1 to
// length; the callers check this.
void RemoveAt(FieldText& text, uint8_t position) {
    for (uint8_t i = position; i < text.length; ++i) text.At(i) = text.At(i + 1);
    --text.length;
}

}  // namespace

// The cell behind the text, or the last cell once the field is full: with Width 5, 3 characters
// give 4 and 5 give 5.
uint8_t LastCursorCell(const FieldEditState& s) {
    return Length(s) < s.Width ? static_cast<uint8_t>(Length(s) + 1) : s.Width;
}

void RedrawField(const FieldEditState& s) {
    char d[FieldTextCapacity];
    uint8_t n = Length(s);
    for (uint8_t i = 0; i < n; ++i) d[i] = s.Buffer.chars[i];
    const char filler = s.Done ? ' ' : '_';
    uint8_t shown = n;
    while (shown < s.Width) d[shown++] = filler;
    // Writing the whole field in TextAttr also wipes the cursor cell drawn last time, so this must
    // come before the new one.
    WriteAt(std::string_view(d, shown), s.Column, s.Row, s.TextAttr);
    if (s.Accepted || s.Cursor < 1 || s.Cursor > shown) return;
    // The cursor cell: the cell's own character in the cursor attribute.
    WriteAt(std::string_view(&d[s.Cursor - 1], 1), static_cast<int16_t>(s.Column + s.Cursor - 1), s.Row, s.CursorAttr);
}

void ErrorBeep() { Sound(800, 50); }
void ClickSound() { Sound(2000, 5); }

void CursorRight(FieldEditState& s) {
    if (s.Cursor <= Length(s) && s.Cursor < s.Width)
        ++s.Cursor;
    else
        ErrorBeep();
}

void CursorLeft(FieldEditState& s) {
    if (s.Cursor > 1)
        --s.Cursor;
    else
        ErrorBeep();
}

void CursorHome(FieldEditState& s) {
    if (s.Cursor == 1)
        ErrorBeep();
    else
        s.Cursor = 1;
}

void CursorEnd(FieldEditState& s) {
    const uint8_t target = LastCursorCell(s);
    if (s.Cursor == target)
        ErrorBeep();
    else
        s.Cursor = target;
}

void WordRight(FieldEditState& s) {
    const uint8_t n = Length(s);
    // On or behind the last character there is no further word to find.
    if (IsNumericKind(s.Kind) || s.Cursor >= n) {
        ErrorBeep();
        return;
    }
    // In "AB CD" the cursor goes from 1 over "AB" and the blank to 4; from 4, with no word
    // following, it stops on the last character, 5.
    uint8_t i = s.Cursor;
    if (s.Buffer.At(i) != ' ')
        while (i < n && s.Buffer.At(i) != ' ') ++i;
    while (i < n && s.Buffer.At(i) == ' ') ++i;
    // A starting text longer than the field is the caller's fault; the cursor still stays inside the field.
    if (i > s.Width) i = s.Width;
    // The search moves at least one cell, so the two are equal only after the cut to Width.
    if (i == s.Cursor)
        ErrorBeep();
    else
        s.Cursor = i;
}

void WordLeft(FieldEditState& s) {
    if (IsNumericKind(s.Kind)) return;
    if (s.Cursor <= 1) {
        ErrorBeep();
        return;
    }
    // Starting one cell to the left lets a cursor on a word's first letter reach the word before:
    // in "AB CD" 5 goes to 4, and 4 goes to 1.
    uint8_t i = static_cast<uint8_t>(s.Cursor - 1);
    if (s.Buffer.At(i) == ' ')
        while (i > 1 && s.Buffer.At(i) == ' ') --i;
    while (i > 1 && s.Buffer.At(i) != ' ') --i;
    s.Cursor = i > 1 ? static_cast<uint8_t>(i + 1) : 1;
}

void EnterChar(FieldEditState& s, uint8_t character) {
    // Behind the text InsertMode makes no difference.
    if (s.Cursor > Length(s))
        AppendChar(s, character);
    else if (InsertMode)
        InsertChar(s, character);
    else
        OverwriteChar(s, character);
}

void AppendChar(FieldEditState& s, uint8_t character) {
    const uint8_t w = s.Width;
    if (s.Cursor >= w && Length(s) >= w) {
        ErrorBeep();
        return;
    }
    if (s.Cursor > w || Length(s) >= FieldTextCapacity) return;
    s.Buffer.Append(static_cast<char>(character));
    if (s.Cursor < w) ++s.Cursor;
    // Filling the last cell ends a text field at once. A full numeric field stays open with the
    // cursor on its last cell, where the next character overwrites or, in insert mode, beeps.
    if (!IsNumericKind(s.Kind) && Length(s) == w) {
        s.Done = true;
        s.Result = 0;
    }
}

// Needs a cursor on an existing character, which EnterChar ensures; the length stays the same.
void OverwriteChar(FieldEditState& s, uint8_t character) {
    s.Buffer.At(s.Cursor) = static_cast<char>(character);
    if (s.Cursor < s.Width) ++s.Cursor;
}

void InsertChar(FieldEditState& s, uint8_t character) {
    const uint8_t n = Length(s);
    if (n + 1 > s.Width || n >= FieldTextCapacity) {
        ErrorBeep();
        return;
    }
    // Runs from the end so that no character is overwritten before it has moved. Cursor must be at
    // least 1, or the unsigned i would never fall below it.
    for (uint8_t i = n; i >= s.Cursor; --i) s.Buffer.chars[i] = s.Buffer.chars[i - 1];
    s.Buffer.At(s.Cursor) = static_cast<char>(character);
    s.Buffer.length = static_cast<uint8_t>(n + 1);
    ++s.Cursor;
}

void DeleteAtCursor(FieldEditState& s) {
    if (Length(s) == 0) {
        ErrorBeep();
        return;
    }
    // With the cursor behind the text there is nothing to delete, and no beep either.
    if (s.Cursor <= Length(s)) RemoveAt(s.Buffer, s.Cursor);
}

void DeleteBeforeCursor(FieldEditState& s) {
    if (Length(s) == 0 || s.Cursor == 1) {
        ErrorBeep();
        return;
    }
    // The step left comes first, so the character to remove is then the one under the cursor.
    --s.Cursor;
    if (s.Cursor <= Length(s)) RemoveAt(s.Buffer, s.Cursor);
}

void DeleteToEnd(FieldEditState& s) {
    // Keeps what stands before the cursor: at 3 two characters remain, at 1 none.
    if (s.Cursor - 1 < Length(s)) s.Buffer.length = static_cast<uint8_t>(s.Cursor - 1);
}

void ClearField(FieldEditState& s) {
    s.Buffer.Clear();
    s.Cursor = 1;
}

void UpperCaseField(FieldEditState& s) {
    if (!HasCaseKeys(s.Kind)) {
        ErrorBeep();
        return;
    }
    for (uint8_t i = 0; i < Length(s); ++i)
        if (s.Buffer.chars[i] >= 'a' && s.Buffer.chars[i] <= 'z') s.Buffer.chars[i] = static_cast<char>(s.Buffer.chars[i] - 32);
}

void LowerCaseField(FieldEditState& s) {
    if (!HasCaseKeys(s.Kind)) {
        ErrorBeep();
        return;
    }
    for (uint8_t i = 0; i < Length(s); ++i)
        if (s.Buffer.chars[i] >= 'A' && s.Buffer.chars[i] <= 'Z') s.Buffer.chars[i] = static_cast<char>(s.Buffer.chars[i] + 32);
}

}  // namespace screen
