// EditField on every kind, driven by random key scripts. The editor's key loop is run here one key at
// a time (the same steps EditField takes, through DispatchKey) so that after every key the text stays
// within the width, the cursor within the text and the field, and nothing outside the field's cells
// changes. The same script then goes through EditField itself, which must end exactly the same way.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/fake/fake_platform.h"
#include "screen/console.h"
#include "screen/field_edit.h"
#include "screen/field_editor.h"
#include "screen/screen_state.h"
#include "screen/video.h"
#include "support/fresh_program.h"

namespace {

using screen::CharSet;
using screen::FieldEditState;
using screen::FieldValue;

constexpr char Kinds[] = "BIRSAULNDXM";
constexpr std::size_t MaxKeys = 1500;

// All that one EditField call depends on: its arguments, the library's settings, the variables'
// starting values and the key script. Both runs take it by const reference and start from it
// alone, which is what makes their outcomes comparable.
struct Call {
    char kind;
    uint8_t column, row, width, decimals, textAttr, cursorAttr;  // column and row window-relative
    uint8_t windowX, windowY;
    CharSet exitKeys, storeKeys, customChars;
    bool insertMode, keyClick, limits;
    uint8_t byteMin, byteMax;
    int16_t intMin, intMax;
    double realMin, realMax;
    std::string startText;
    uint8_t startByte;
    int16_t startInt;
    double startReal;
    std::vector<fake::Step> keys;
};

// The caller's variables of one run.
struct Values {
    screen::Text<80> text;
    uint8_t byte = 0;
    int16_t whole = 0;
    double real = 0;
    // The variable handed over is the one that CheckResult later looks at for the same kind, so
    // the two switches have to change together.
    FieldValue For(char kind) {
        switch (kind) {
            case 'B': return FieldValue(byte);
            case 'I': return FieldValue(whole);
            case 'R': return FieldValue(real);
            default: return FieldValue(text);
        }
    }
    bool operator==(const Values& o) const {
        // The real is compared by its bits because the starting value may be a NaN, which is
        // unequal even to itself under ==; an untouched variable would then look changed.
        return text.View() == o.text.View() && byte == o.byte && whole == o.whole &&
               std::memcmp(&real, &o.real, sizeof real) == 0;
    }
};

Call ReadCall(fuzz::Bytes& in) {
    static const double RealLimits[] = {1.0E-38, 1.0E37, 0.0, -1.0E37, 100.0, 0.5};
    Call c{};
    c.kind = Kinds[in.Below(11)];
    c.width = static_cast<uint8_t>(1 + in.Below(80));
    // The absolute position is drawn first and the window's origin below it, so the relative
    // column and row are at least 1. For example, absColumn 10 with windowX 4 gives column 6. The
    // width is drawn independently, so a field may run past column 80 or past the end of the
    // buffer.
    const int absColumn = 1 + in.Below(80), absRow = 1 + in.Below(25);
    c.windowX = static_cast<uint8_t>(in.Below(absColumn));
    c.windowY = static_cast<uint8_t>(in.Below(absRow));
    c.column = static_cast<uint8_t>(absColumn - c.windowX);
    c.row = static_cast<uint8_t>(absRow - c.windowY);
    const uint8_t flags = in.Byte();
    c.insertMode = flags & 1;
    c.keyClick = flags & 2;
    c.limits = flags & 4;
    c.decimals = static_cast<uint8_t>(in.Below(12));
    c.textAttr = in.Byte();
    c.cursorAttr = in.Byte();
    // A key enters storeKeys only together with exitKeys, so some exit keys store the value and
    // the others abandon it.
    for (int n = in.Below(8); n > 0; --n) {
        const uint8_t k = in.Byte();
        c.exitKeys.Add(k);
        if (in.Byte() & 1) c.storeKeys.Add(k);
    }
    // The caller never puts 0 or 255 in the custom set: inside the editor they mean "no key".
    for (int n = in.Below(24); n > 0; --n) {
        const uint8_t ch = in.Byte();
        if (ch != 0 && ch != 255) c.customChars.Add(ch);
    }
    // Minimum and maximum are drawn independently, so a range can be empty. With byteMin 9 and
    // byteMax 4, for instance, no stored byte could pass CheckResult.
    if (c.limits) {
        c.byteMin = in.Byte();
        c.byteMax = in.Byte();
        c.intMin = static_cast<int16_t>(in.Word());
        c.intMax = static_cast<int16_t>(in.Word());
        c.realMin = RealLimits[in.Below(6)];
        c.realMax = RealLimits[in.Below(6)];
    }
    // The call contract: a starting text no longer than the width.
    c.startText = in.Take(static_cast<std::size_t>(in.Below(c.width + 1)));
    c.startByte = in.Byte();
    c.startInt = static_cast<int16_t>(in.Word());
    const uint64_t bits = static_cast<uint64_t>(in.Word()) | static_cast<uint64_t>(in.Word()) << 16 |
                          static_cast<uint64_t>(in.Word()) << 32 | static_cast<uint64_t>(in.Word()) << 48;
    // Every bit pattern is let through, so the starting real may be a NaN or an infinity.
    std::memcpy(&c.startReal, &bits, sizeof c.startReal);
    // Keys: 0 then a code is an extended key (extended 0 stands for Enter with Ctrl held).
    while (!in.Empty() && c.keys.size() < MaxKeys) {
        // The script takes what is left of the input, so it has to be read last. The bytes 65, 0,
        // 72, 0, 0 become Key(65), Ext(72) and CtrlEnter. A single 0 at the very end also becomes
        // CtrlEnter, since reading past the end gives 0.
        const uint8_t b = in.Byte();
        if (b != 0) {
            c.keys.push_back(fake::Key(b));
            continue;
        }
        const uint8_t code = in.Byte();
        c.keys.push_back(code == 0 ? fake::CtrlEnter : fake::Ext(code));
    }
    return c;
}

// Fresh screen library and platform, a screen pattern that shows any stray write, the settings.
void Prepare(const Call& c, Values& v) {
    // The pattern and settings are laid down after these two calls, so nothing the calls do can
    // replace them.
    support::FreshProgram();
    screen::InitScreenLibrary();
    // The step of 7 makes 256 consecutive bytes all different, and bytes one row (160 bytes) apart
    // differ by 96 modulo 256, so text copied from a neighbouring cell or row shows up as a
    // change.
    for (int i = 0; i < screen::ScreenBytes; ++i) screen::ScreenBuffer[i] = static_cast<uint8_t>(i * 7 + 3);
    screen::CurrentWindow = {c.windowX, c.windowY, 81, 26, 0, 0, 0};
    screen::InsertMode = c.insertMode;
    screen::KeyClick = c.keyClick;
    screen::StoreKeys = c.storeKeys;
    screen::CustomFieldChars = c.customChars;
    if (c.limits) {
        screen::ByteFieldMin = c.byteMin;
        screen::ByteFieldMax = c.byteMax;
        screen::IntFieldMin = c.intMin;
        screen::IntFieldMax = c.intMax;
        screen::RealFieldMin = c.realMin;
        screen::RealFieldMax = c.realMax;
    }
    v.text = c.startText;
    v.byte = c.startByte;
    v.whole = c.startInt;
    v.real = c.startReal;
    fake::Push(c.keys);
}

// The field's cells, as RedrawField addresses them: one run of bytes of the buffer, cut at its end.
struct Cells {
    int first, end;  // byte offsets, end exclusive
};
// With windowX 4, column 6, windowY 2 and row 3 the field starts at 4 * 160 + 9 * 2 = 658; a width
// of 10 ends it at 678. A field passing column 80 simply continues in the next row's bytes.
Cells FieldCells(const Call& c) {
    const int base = (c.row + c.windowY - 1) * 160 + (c.column + c.windowX - 1) * 2;
    const int end = base + 2 * c.width;
    return {base, end < screen::ScreenBytes ? end : screen::ScreenBytes};
}

std::string Describe(const Call& c, const FieldEditState& s) {
    return std::string("kind ") + c.kind + " width " + std::to_string(c.width) + " column " +
           std::to_string(s.Column) + " row " + std::to_string(s.Row) + " text \"" + s.Buffer.Str() + "\" length " +
           std::to_string(s.Buffer.length) + " cursor " + std::to_string(s.Cursor) + " keys read " +
           std::to_string(fake::KeysRead);
}

// The two memcmp calls settle the usual case quickly, as this runs after every key. The loop only
// looks for the first changed offset to report, and FUZZ_CHECK aborts there. An empty field {0, 0}
// makes the whole buffer count as outside.
void CheckOutside(const Cells& field, const uint8_t* before, const Call& c, const FieldEditState& s) {
    const uint8_t* now = screen::ScreenBuffer;
    if (std::memcmp(now, before, field.first) == 0 &&
        std::memcmp(now + field.end, before + field.end, screen::ScreenBytes - field.end) == 0)
        return;
    for (int i = 0; i < screen::ScreenBytes; ++i)
        if ((i < field.first || i >= field.end) && now[i] != before[i])
            FUZZ_CHECK(false, "a byte outside the field changed at offset " + std::to_string(i) + "; " + Describe(c, s));
}

// The cursor counts from 1 and may stand just after the text, but not beyond the field. At width
// 5, a text of 3 allows 1 to 4, and a full text of 5 allows 1 to 5.
void CheckEditing(const Call& c, const FieldEditState& s) {
    const int n = s.Buffer.length;
    FUZZ_CHECK(n <= c.width, Describe(c, s));
    FUZZ_CHECK(s.Cursor >= 1 && s.Cursor <= n + 1, Describe(c, s));
    FUZZ_CHECK(s.Cursor <= c.width, Describe(c, s));
}

// What a returned field shows: its final text padded with blanks, no cursor cell.
void CheckFinalField(const Call& c, const FieldEditState& s) {
    FUZZ_CHECK(s.Buffer.length <= c.width, Describe(c, s));
    // The state's Row and Column are taken as absolute here, whereas FieldCells has to add the
    // window's origin to the call's own.
    const int base = (s.Row - 1) * 160 + (s.Column - 1) * 2;
    for (int i = 0; i < c.width; ++i) {
        const int at = base + 2 * i;
        // Cells beyond the end of the buffer have nothing to compare, matching the cut in
        // FieldCells.
        if (at < 0 || at + 1 >= screen::ScreenBytes) continue;
        const uint8_t expected = i < s.Buffer.length ? static_cast<uint8_t>(s.Buffer.chars[i]) : ' ';
        FUZZ_CHECK(screen::ScreenBuffer[at] == expected, "cell " + std::to_string(i + 1) + "; " + Describe(c, s));
        FUZZ_CHECK(screen::ScreenBuffer[at + 1] == c.textAttr, "attribute of cell " + std::to_string(i + 1) + "; " + Describe(c, s));
    }
}

// Everything by which the two runs are compared. When the keys run out, result keeps its 0, so
// ranOut has to be looked at before result means anything.
struct Outcome {
    bool setUpFailed = false;
    bool ranOut = false;
    int16_t result = 0;
    Values values;
    std::vector<uint8_t> screen;
    std::vector<fake::Tone> tones;
    std::size_t stepsLeft = 0;
};

// The screen, the tones and the script live in globals that the next Prepare sets up anew, so they
// are copied out before the run returns.
void Finish(Outcome& o, const Values& v) {
    o.values = v;
    o.screen.assign(screen::ScreenBuffer, screen::ScreenBuffer + screen::ScreenBytes);
    o.tones = fake::Tones;
    o.stepsLeft = fake::StepsLeft();
}

// EditField's own steps, one key at a time, with the checks between keys.
Outcome RunByKeys(const Call& c) {
    Outcome o;
    Values v;
    Prepare(c, v);
    const Cells inField = FieldCells(c);
    std::vector<uint8_t> before(screen::ScreenBuffer, screen::ScreenBuffer + screen::ScreenBytes);
    FieldEditState s{v.For(c.kind), c.kind, c.column, c.row, c.width, c.decimals, c.textAttr, c.cursorAttr, 0,
                     c.exitKeys, {}, {}, {}};
    // A refused set-up must leave the whole screen as it was. The -1 is set by hand to equal what
    // EditField returns in that case.
    if (!screen::SetUpField(s)) {
        o.setUpFailed = true;
        o.result = -1;
        CheckOutside({0, 0}, before.data(), c, s);
        Finish(o, v);
        return o;
    }
    CheckOutside(inField, before.data(), c, s);
    CheckEditing(c, s);
    try {
        while (!s.Accepted) {
            // These steps keep EditField's order, because tones, screen and unread keys are
            // compared afterwards.
            screen::WaitForKey(screen::BlankDelay);
            s.Key = screen::ReadKey();
            screen::ReadShiftState();
            if (screen::KeyClick) screen::ClickSound();
            // An extended key takes two reads, a 0 and then its code; the click falls between
            // them.
            const uint8_t extendedCode = s.Key == 0 ? screen::ReadKey() : 0;
            screen::DispatchKey(s, extendedCode);
            // Done alone does not end the loop: FinishField may leave Accepted unset, and then
            // editing goes on with the next key.
            if (s.Done) screen::FinishField(s);
            CheckOutside(inField, before.data(), c, s);
            // The cursor rules hold only while editing; an accepted field is judged by
            // CheckFinalField instead.
            if (!s.Accepted) CheckEditing(c, s);
        }
        o.result = s.Result;
        CheckFinalField(c, s);
    } catch (const fake::ScriptExhausted&) {
        o.ranOut = true;
    }
    Finish(o, v);
    return o;
}

Outcome RunEditField(const Call& c) {
    Outcome o;
    Values v;
    Prepare(c, v);
    try {
        o.result = screen::EditField(v.For(c.kind), c.kind, c.column, c.row, c.width, c.decimals, c.textAttr,
                                     c.cursorAttr, c.exitKeys);
        // EditField reports a refused set-up only through its result, so the flag is derived from
        // -1 to match RunByKeys.
        o.setUpFailed = o.result == -1;
    } catch (const fake::ScriptExhausted&) {
        o.ranOut = true;
    }
    Finish(o, v);
    return o;
}

bool IsNumeric(char kind) { return kind == 'B' || kind == 'I' || kind == 'R'; }

// The result and the caller's variable agree with the call contract.
void CheckResult(const Call& c, const Outcome& o) {
    if (o.setUpFailed || o.ranOut) return;
    const int16_t r = o.result;
    // The test for r > 0 must come before the cast: -13 would turn into 243, which may well be in
    // the exit set. 13 is left out because it counts as stored whether or not it is an exit key.
    const bool exitKey = r > 0 && r != 13 && c.exitKeys.Has(static_cast<uint8_t>(r));
    FUZZ_CHECK(r == 13 || r == -13 || (r == 0 && !IsNumeric(c.kind)) || exitKey, "result " + std::to_string(r));
    // If 27 is an exit key and r is 27, the value counts as stored only when 27 is in storeKeys
    // too; -13 never stores.
    const bool stored = r == 13 || r == 0 || (exitKey && c.storeKeys.Has(static_cast<uint8_t>(r)));
    if (!stored) {
        Values start;
        start.text = c.startText;
        start.byte = c.startByte;
        start.whole = c.startInt;
        start.real = c.startReal;
        FUZZ_CHECK(o.values == start, "an abandoned input changed the caller's variable");
        return;
    }
    // The limits come from the library's globals rather than from the call, since those also hold
    // the ones in force when the call set none.
    switch (c.kind) {
        case 'B':
            FUZZ_CHECK(o.values.byte >= screen::ByteFieldMin && o.values.byte <= screen::ByteFieldMax, "byte out of range");
            break;
        case 'I':
            FUZZ_CHECK(o.values.whole >= screen::IntFieldMin && o.values.whole <= screen::IntFieldMax, "int out of range");
            break;
        case 'R':
            FUZZ_CHECK(o.values.real >= screen::RealFieldMin && o.values.real <= screen::RealFieldMax, "real out of range");
            break;
        default:
            FUZZ_CHECK(o.values.text.length <= c.width, "stored text longer than the field");
            // A result of 0 stands for a text field that ended by being filled, so the stored text
            // must have exactly the field's width.
            if (r == 0) FUZZ_CHECK(o.values.text.length == c.width, "typed full but not full");
            break;
    }
}

}  // namespace

// The stepwise run goes first, so a broken rule is reported at the key that broke it. CheckResult
// sees only that run; the comparisons below carry its verdict over to EditField. The set-up and
// the end are compared before the result, so the message names the earliest difference.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::Bytes in{data, size};
    const Call c = ReadCall(in);
    const Outcome byKeys = RunByKeys(c);
    CheckResult(c, byKeys);
    const Outcome whole = RunEditField(c);
    FUZZ_CHECK(whole.setUpFailed == byKeys.setUpFailed, "EditField and its steps disagree on the set-up");
    FUZZ_CHECK(whole.ranOut == byKeys.ranOut, "EditField and its steps disagree on the end");
    FUZZ_CHECK(whole.result == byKeys.result, "result " + std::to_string(whole.result) + " against " +
                                                   std::to_string(byKeys.result));
    FUZZ_CHECK(whole.values == byKeys.values, "EditField and its steps store different values");
    FUZZ_CHECK(whole.screen == byKeys.screen, "EditField and its steps leave different screens");
    FUZZ_CHECK(whole.tones == byKeys.tones, "EditField and its steps sound differently");
    FUZZ_CHECK(whole.stepsLeft == byKeys.stepsLeft, "EditField and its steps read different numbers of keys");
    return 0;
}
