/*
 * One call of EditField runs a key loop over a FieldEditState: SetUpField checks the arguments and
 * loads the start value, then each key is waited for, read and given to DispatchKey. A key that
 * ends the editing sets Done, and FinishField then decides: it stores the value, drops the
 * changes, or clears Done so that editing goes on. Only Accepted ends the loop. WaitForKey darkens
 * an idle screen in the meantime.
 */
#include "screen/field_editor.h"

#include "platform/platform.h"
#include "screen/console.h"
#include "screen/field_edit.h"
#include "screen/screen_state.h"
#include "screen/video.h"

namespace screen {

namespace {

constexpr uint8_t CtrlFlag = 0x04;

// The value's type must be the one the kind edits; anything else is a bad call.
bool ValueFitsKind(const FieldValue& value, char kind) {
    switch (kind) {
        case 'B': return value.type == FieldValue::Type::Byte;
        case 'I': return value.type == FieldValue::Type::Int;
        case 'R': return value.type == FieldValue::Type::Real;
        default: return value.type == FieldValue::Type::Text;
    }
}

void ActOnPlainKey(FieldEditState& s) {
    switch (PlainKeyAction(s.Key)) {
        case KeyAction::EnterOrRefuse:
            // Code 0 is refused before the set is asked, since it marks a key with nothing to
            // enter.
            if (s.Key != 0 && s.Allowed.Has(s.Key))
                EnterChar(s, s.Key);
            else
                ErrorBeep();
            break;
        case KeyAction::Nothing: break;
        case KeyAction::WordLeft: WordLeft(s); break;
        case KeyAction::SwitchKeyClick: KeyClick = !KeyClick; break;
        case KeyAction::ExitTest: ExitTest(s); break;
        case KeyAction::CursorRight: CursorRight(s); break;
        case KeyAction::DeleteToEnd: DeleteToEnd(s); break;
        case KeyAction::WordRight: WordRight(s); break;
        case KeyAction::DeleteAtCursor: DeleteAtCursor(s); break;
        case KeyAction::DeleteBeforeCursor: DeleteBeforeCursor(s); break;
        case KeyAction::LowerCaseField: LowerCaseField(s); break;
        case KeyAction::CursorLeft: CursorLeft(s); break;
        case KeyAction::UpperCaseField: UpperCaseField(s); break;
        case KeyAction::SwitchInsertMode: InsertMode = !InsertMode; break;
        case KeyAction::ClearField: ClearField(s); break;
    }
}

// Seconds into the hour; the hour itself is not used.
int SecondsInHour() {
    const platform::TimeOfDay now = platform::ReadClock();
    return now.minute * 60 + now.second;
}

int SecondsSince(int t0) {
    int t = SecondsInHour();
    // The count starts again at each full hour: from 3590 to 5 gives 3605 - 3590 = 15 seconds. The
    // result stays below 3600, so a longer span cannot be measured.
    if (t < t0) t += 3600;
    return t - t0;
}

}  // namespace

bool SetUpField(FieldEditState& s) {
    s.Done = s.Accepted = s.CtrlEnter = false;
    s.Cursor = 1;
    if (!FieldKindChars(s.Kind, s.Allowed)) return false;
    // An unknown kind was already turned away above, so the default case of ValueFitsKind sees
    // text kinds only.
    if (!ValueFitsKind(s.Value, s.Kind)) return false;
    if (s.Kind == 'M') s.Kind = 'X';
    // A field has at least one cell and at most a screen row's worth, the longest text it can hold.
    if (s.Width == 0) return false;
    if (s.Width > FieldTextCapacity) s.Width = FieldTextCapacity;
    // The window's origin is added in place, so this may run only once per state; a second run
    // would shift the field again.
    s.Column = static_cast<uint8_t>(s.Column + CurrentWindow.x1);
    s.Row = static_cast<uint8_t>(s.Row + CurrentWindow.y1);
    return LoadStartValue(s);
}

void DispatchKey(FieldEditState& s, uint8_t extendedCode) {
    // An extended key is first turned into a value of Key that the plain path below can take. Home
    // and End have done their work by then and leave 255; a refused key leaves 0.
    if (s.Key == 0) {
        const ExtendedKeyRecord entry = ExtendedKeyEntry(extendedCode);
        switch (entry.action) {
            case ExtendedAction::Home:
                CursorHome(s);
                s.Key = 255;
                break;
            case ExtendedAction::End:
                CursorEnd(s);
                s.Key = 255;
                break;
            case ExtendedAction::AsPlain: s.Key = entry.plainCode; break;
            case ExtendedAction::ExitTest:
                s.Key = extendedCode;
                ExitTest(s);
                break;
            case ExtendedAction::Refused: s.Key = 0; break;
        }
    }
    // These four codes are tested before the key table. If ExitTest turns one down, it has already
    // beeped and set Key to 255, so the code is not acted on a second time.
    if (s.Key == 9 || s.Key == 10 || s.Key == 13 || s.Key == 27) ExitTest(s);
    if (s.Done) return;
    // Letters change case before ActOnPlainKey looks them up in Allowed: in kind 'U', 'a' (97) is
    // tested and entered as 'A' (65).
    if (s.Kind == 'U' && s.Key >= 'a' && s.Key <= 'z') s.Key = static_cast<uint8_t>(s.Key - 32);
    if (s.Kind == 'L' && s.Key >= 'A' && s.Key <= 'Z') s.Key = static_cast<uint8_t>(s.Key + 32);
    ActOnPlainKey(s);
    RedrawField(s);
}

void ExitTest(FieldEditState& s) {
    // Enter ends the editing whether or not ExitKeys holds it. Other keys must be in ExitKeys, and
    // Result then carries the bare code, which does not tell an extended key from a plain one of
    // the same number.
    if (s.Key == 13) {
        s.Done = true;
        s.Result = 13;
        if (platform::ShiftFlags() & CtrlFlag) {
            s.Result = -13;
            s.CtrlEnter = true;
        }
    } else if (s.ExitKeys.Has(s.Key)) {
        s.Done = true;
        s.Result = s.Key;
    } else {
        ErrorBeep();
        s.Key = 255;
    }
}

void FinishField(FieldEditState& s) {
    // Enter and a field typed full always store; an exit key stores only when it is one of StoreKeys.
    const bool exitKey = s.Result != 13 && s.Result != 0;
    // CtrlEnter is tested first, so the -13 in Result is never cast to a byte and looked up in
    // StoreKeys. On this path the caller's variable is not written; the start text goes back into
    // Buffer for the redraw, and Accepted merely ends the loop.
    if (s.CtrlEnter || (exitKey && !StoreKeys.Has(static_cast<uint8_t>(s.Result)))) {
        s.Accepted = true;
        s.Buffer = s.StartText;
        RedrawField(s);
        return;
    }
    if (!IsNumericKind(s.Kind)) {
        // The text is cut to what the caller's variable can hold: 30 characters typed for a
        // capacity of 20 store the first 20, and the stored length is 20 as well.
        const std::size_t length = s.Buffer.length < s.Value.textCapacity ? s.Buffer.length : s.Value.textCapacity;
        for (std::size_t i = 0; i < length; ++i) s.Value.textChars[i] = s.Buffer.chars[i];
        *s.Value.textLength = static_cast<uint8_t>(length);
        s.Accepted = true;
        RedrawField(s);
        return;
    }
    const FieldText t = TrimBlanks(s.Buffer);
    int position = 0;
    int32_t whole = 0;
    double real = 0;
    const bool converted = s.Kind == 'R' ? ConvertReal(t, real, position) : ConvertInteger(t, whole, position);
    if (!converted) {
        // The position may lie past the cells the cursor can reach (an empty field, a lone sign).
        const uint8_t last = LastCursorCell(s);
        // With Done cleared and Accepted still false, EditField reads on, and the caller's
        // variable keeps its old value.
        s.Done = false;
        // A lone sign in a field of width 1 fails at position 2, but the last cell is 1, so the
        // cursor goes to 1.
        s.Cursor = position < 1 ? 1 : position > last ? last : static_cast<uint8_t>(position);
        RedrawField(s);
        ErrorBeep();
        return;
    }
    // The range is checked on the wide value, before it is narrowed for storing: 300 is compared
    // as 300, while 300 & 0xFF would already be 44.
    bool inRange = false;
    switch (s.Kind) {
        case 'B': inRange = whole >= ByteFieldMin && whole <= ByteFieldMax; break;
        case 'I': inRange = whole >= IntFieldMin && whole <= IntFieldMax; break;
        default: inRange = real >= RealFieldMin && real <= RealFieldMax; break;
    }
    if (!inRange) {
        s.Done = false;
        s.Cursor = 1;
        RedrawField(s);
        ErrorBeep();
        return;
    }
    switch (s.Kind) {
        case 'B': *s.Value.byteValue = static_cast<uint8_t>(whole & 0xFF); break;
        case 'I': *s.Value.intValue = static_cast<int16_t>(whole); break;
        default: *s.Value.realValue = real; break;
    }
    s.Accepted = true;
    FormatNumber(s);
}

int16_t EditField(FieldValue value, char kind, uint8_t column, uint8_t row, uint8_t width, uint8_t decimals,
                  uint8_t textAttr, uint8_t cursorAttr, CharSet exitKeys) {
    // Result starts at 0, the value returned for a field typed full.
    FieldEditState s{value, kind, column, row, width, decimals, textAttr, cursorAttr, 0, exitKeys, {}, {}, {}};
    if (!SetUpField(s)) return -1;
    while (!s.Accepted) {
        WaitForKey(BlankDelay);
        s.Key = ReadKey();
        ReadShiftState();
        if (KeyClick) ClickSound();
        // The second code of an extended key is fetched in the same round; left in the queue, it
        // would be taken for a plain key in the next one.
        const uint8_t extendedCode = s.Key == 0 ? ReadKey() : 0;
        DispatchKey(s, extendedCode);
        if (s.Done) FinishField(s);
    }
    return s.Result;
}

void WaitForKey(int seconds) {
    // One platform wait to the blanking time, and one for a key once blanked: an idle field
    // wakes the program for nothing else.
    constexpr int ForeverMs = 3600 * 1000;
    for (;;) {
        // The idle time counts from here, so it starts afresh after each time the screen was dark.
        const int t0 = SecondsInHour();
        bool blanked = false;
        while (!KeyWaiting()) {
            if (blanked) {
                platform::KeyWaiting(ForeverMs);
                continue;
            }
            int elapsed = SecondsSince(t0);
            if (elapsed < seconds) {
                // With a limit of 300 seconds and 20 gone, the wait is 280000 ms. The product is
                // formed in long long so that a large limit cannot overflow before it is capped at
                // ForeverMs.
                const long long left = (static_cast<long long>(seconds) - elapsed) * 1000;
                platform::KeyWaiting(left < ForeverMs ? static_cast<int>(left) : ForeverMs);
                // The wait can end early because of a key, so the time is measured again rather
                // than taken as used up.
                elapsed = SecondsSince(t0);
            }
            // Checked before the key the wait may have brought: a key at the very moment finds the screen dark.
            if (elapsed >= seconds) {
                SwitchDisplay(false);
                blanked = true;
            }
        }
        if (!blanked) return;
        // The keys that woke a dark screen are thrown away, all that are waiting, so they only
        // light it and never reach the field. The outer loop then waits for a new key.
        SwitchDisplay(true);
        while (KeyWaiting()) ReadKey();
    }
}

void ReadShiftState() {
    const uint8_t flags = platform::ShiftFlags();
    RightShiftDown = (flags & 0x01) != 0;
    LeftShiftDown = (flags & 0x02) != 0;
    CtrlDown = (flags & CtrlFlag) != 0;
    AltDown = (flags & 0x08) != 0;
}

}  // namespace screen
