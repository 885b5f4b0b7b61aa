#include "platform/ground/key_decoder.h"

#include <iterator>

#include "platform/ground/cp437.h"

namespace platform::ground {

namespace {

// The keys that are not characters, as indices into NamedKeys.
enum Named : uint8_t { Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del, Begin, BackTab, F1 };

struct NamedRow {
    uint8_t plain, shift, ctrl, alt;  // PC extended codes; 0: the PC has none
};
// The PC keyboard service looks at Alt first, then Ctrl, then Shift.
constexpr NamedRow NamedKeys[] = {
    // plain shift ctrl alt
    {72, 72, 141, 152},    // Up
    {80, 80, 145, 160},    // Down
    {75, 75, 115, 155},    // Left
    {77, 77, 116, 157},    // Right
    {71, 71, 119, 151},    // Home
    {79, 79, 117, 159},    // End
    {73, 73, 132, 153},    // PgUp
    {81, 81, 118, 161},    // PgDn
    {82, 82, 146, 162},    // Ins
    {83, 83, 147, 163},    // Del
    {76, 76, 143, 0},      // keypad 5
    {15, 15, 0, 0},        // Shift+Tab
    {59, 84, 94, 104},     // F1
    {60, 85, 95, 105},     // F2
    {61, 86, 96, 106},     // F3
    {62, 87, 97, 107},     // F4
    {63, 88, 98, 108},     // F5
    {64, 89, 99, 109},     // F6
    {65, 90, 100, 110},    // F7
    {66, 91, 101, 111},    // F8
    {67, 92, 102, 112},    // F9
    {68, 93, 103, 113},    // F10
    {133, 135, 137, 139},  // F11
    {134, 136, 138, 140},  // F12
};
static_assert(std::size(NamedKeys) == F1 + 12);

struct CharRow {
    char32_t ch;
    uint8_t code;
    bool extended;
};
// Alt with a character: the PC gives 0 and the key's scan code.
constexpr CharRow AltKeys[] = {
    // ch   code  extended
    {U'q', 16, true}, {U'w', 17, true}, {U'e', 18, true}, {U'r', 19, true}, {U't', 20, true},
    {U'y', 21, true}, {U'u', 22, true}, {U'i', 23, true}, {U'o', 24, true}, {U'p', 25, true},
    {U'a', 30, true}, {U's', 31, true}, {U'd', 32, true}, {U'f', 33, true}, {U'g', 34, true},
    {U'h', 35, true}, {U'j', 36, true}, {U'k', 37, true}, {U'l', 38, true},
    {U'z', 44, true}, {U'x', 45, true}, {U'c', 46, true}, {U'v', 47, true}, {U'b', 48, true},
    {U'n', 49, true}, {U'm', 50, true},
    {U'1', 120, true}, {U'2', 121, true}, {U'3', 122, true}, {U'4', 123, true}, {U'5', 124, true},
    {U'6', 125, true}, {U'7', 126, true}, {U'8', 127, true}, {U'9', 128, true}, {U'0', 129, true},
    {U'-', 130, true}, {U'=', 131, true},
    {U'[', 26, true}, {U']', 27, true}, {U';', 39, true}, {U'\'', 40, true}, {U'`', 41, true},
    {U'\\', 43, true}, {U',', 51, true}, {U'.', 52, true}, {U'/', 53, true},
    {27, 1, true},    // Alt+Esc
    {127, 14, true},  // Alt+Backspace
    {8, 14, true},    // Alt+Backspace where Backspace sends 8
    {13, 28, true},   // Alt+Enter
};

// Ctrl with a character that is not a letter (letters give 1-26).
constexpr CharRow CtrlKeys[] = {
    // ch   code  extended
    {U'2', 3, true}, {U'@', 3, true}, {U' ', 3, true},  // Ctrl+2: the PC's NUL key
    {U'[', 27, false}, {U'\\', 28, false}, {U']', 29, false},
    {U'6', 30, false}, {U'^', 30, false}, {U'-', 31, false}, {U'_', 31, false},
    {13, 10, false},    // Ctrl+Enter
    {127, 127, false},  // Ctrl+Backspace
    {8, 127, false},
    {9, 148, true},     // Ctrl+Tab
    {27, 27, false},
};

// The final byte of CSI 1;mod X and SS3 X.
struct FinalRow {
    char32_t final;
    Named key;
};
constexpr FinalRow LetterFinals[] = {
    // final key
    {U'A', Up}, {U'B', Down}, {U'C', Right}, {U'D', Left}, {U'H', Home}, {U'F', End}, {U'E', Begin},
    {U'P', F1}, {U'Q', static_cast<Named>(F1 + 1)}, {U'R', static_cast<Named>(F1 + 2)},
    {U'S', static_cast<Named>(F1 + 3)}, {U'Z', BackTab},
};

// CSI n;mod ~ (VT220 numbering; the Linux console and rxvt send 25-34 for Shift+F3 to Shift+F10).
struct TildeRow {
    int number;
    uint8_t key;
    uint8_t mods;
};
constexpr TildeRow TildeKeys[] = {
    // n   key      mods
    {1,  Home,   0}, {2, Ins, 0}, {3, Del, 0}, {4, End, 0}, {5, PgUp, 0}, {6, PgDn, 0}, {7, Home, 0}, {8, End, 0},
    {11, F1 + 0, 0}, {12, F1 + 1, 0}, {13, F1 + 2, 0}, {14, F1 + 3, 0}, {15, F1 + 4, 0},
    {17, F1 + 5, 0}, {18, F1 + 6, 0}, {19, F1 + 7, 0}, {20, F1 + 8, 0}, {21, F1 + 9, 0},
    {23, F1 + 10, 0}, {24, F1 + 11, 0},
    {25, F1 + 2, ShiftMod}, {26, F1 + 3, ShiftMod}, {28, F1 + 4, ShiftMod}, {29, F1 + 5, ShiftMod},
    {31, F1 + 6, ShiftMod}, {32, F1 + 7, ShiftMod}, {33, F1 + 8, ShiftMod}, {34, F1 + 9, ShiftMod},
};

// rxvt's arrows with a modifier: CSI a-d with Shift, SS3 a-d with Ctrl.
constexpr FinalRow RxvtArrowFinals[] = {
    // final key
    {U'a', Up}, {U'b', Down}, {U'c', Right}, {U'd', Left},
};

// rxvt's modified keys of the CSI n ~ family: the final in place of ~ tells the modifiers.
struct RxvtFinalRow {
    char32_t final;
    uint8_t mods;
};
constexpr RxvtFinalRow RxvtTildeFinals[] = {
    // final mods
    {U'$', ShiftMod},
    {U'^', CtrlMod},
    {U'@', CtrlMod | ShiftMod},
};

// SS3 finals that are keypad characters in application keypad mode.
constexpr char KeypadFinals[] = "jklmnopqrstuvwxyX";
constexpr char KeypadChars[] = "*+,-./0123456789=";

// kitty's keypad keys (reported apart from the main keys once disambiguation is on), from 57399.
constexpr int KittyKeypadFirst = 57399;
constexpr char32_t KittyKeypadChars[] = U"0123456789./*-+\r=,";  // KP_0 to KP_SEPARATOR
constexpr Named KittyKeypadKeys[] = {Left, Right, Up, Down, PgUp, PgDn, Home, End, Ins, Del, Begin};  // KP_LEFT on

// A decoded key before it becomes PC codes.
struct Logical {
    bool unknown = false;
    bool named = false;
    uint8_t key = 0;   // a Named when named
    char32_t ch = 0;   // the character otherwise
    uint8_t mods = 0;  // xterm modifier bits
};

Logical NamedKey(uint8_t key, uint8_t mods = 0) {
    Logical k;
    k.named = true;
    k.key = key;
    k.mods = mods;
    return k;
}
Logical CharKey(char32_t ch, uint8_t mods = 0) {
    Logical k;
    k.ch = ch;
    k.mods = mods;
    return k;
}
Logical Unknown() {
    Logical k;
    k.unknown = true;
    return k;
}

uint8_t FoldMeta(uint8_t mods) { return (mods & MetaMod) ? static_cast<uint8_t>((mods & 7) | AltMod) : (mods & 7); }

// xterm's modifier parameter: 1 + the bits; kitty adds lock keys above them.
uint8_t ModsOfParam(long p) { return p <= 1 ? 0 : FoldMeta(static_cast<uint8_t>((p - 1) & 0x0F)); }

uint8_t PcFlags(uint8_t mods) {
    return static_cast<uint8_t>(((mods & ShiftMod) ? 2 : 0) | ((mods & CtrlMod) ? 4 : 0) | ((mods & AltMod) ? 8 : 0));
}

char32_t Lower(char32_t c) { return (c >= U'A' && c <= U'Z') ? c + 32 : c; }
bool IsLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

const CharRow* FindChar(const CharRow* rows, std::size_t n, char32_t ch) {
    for (std::size_t i = 0; i < n; ++i)
        if (rows[i].ch == ch) return &rows[i];
    return nullptr;
}

PcKey Plain(uint8_t code, uint8_t flags) { return {code, false, flags}; }
PcKey Extended(uint8_t code, uint8_t flags) { return {code, true, flags}; }

PcKey CharToPc(char32_t ch, uint8_t mods) {
    const uint8_t flags = PcFlags(mods);
    if (mods & AltMod) {
        if (mods & CtrlMod) return Extended(UnknownKey, flags);
        const CharRow* r = FindChar(AltKeys, std::size(AltKeys), Lower(ch));
        return r ? PcKey{r->code, r->extended, flags} : Extended(UnknownKey, flags);
    }
    if (mods & CtrlMod) {
        if (IsLetter(ch)) return Plain(static_cast<uint8_t>(ch & 0x1F), flags);
        if (ch > 0 && ch < 32 && ch != 8 && ch != 9 && ch != 13 && ch != 27) return Plain(static_cast<uint8_t>(ch), flags);
        const CharRow* r = FindChar(CtrlKeys, std::size(CtrlKeys), ch);
        return r ? PcKey{r->code, r->extended, flags} : Extended(UnknownKey, flags);
    }
    if ((mods & ShiftMod) && ch == 9) return Extended(15, flags);
    if ((mods & ShiftMod) && ch >= U'a' && ch <= U'z') ch -= 32;
    if (ch == 0) return Extended(3, flags | 4);  // Ctrl+2, Ctrl+@, Ctrl+Space
    if (ch == 127 || ch == 8) return Plain(8, flags);
    if (ch < 32) {
        const bool typedWithCtrl = ch != 9 && ch != 10 && ch != 13 && ch != 27;
        return Plain(static_cast<uint8_t>(ch), static_cast<uint8_t>(flags | (typedWithCtrl ? 4 : 0)));
    }
    if (ch < 127) return Plain(static_cast<uint8_t>(ch), flags);
    const int code = Cp437CodeOf(ch);
    return code >= 0 ? Plain(static_cast<uint8_t>(code), flags) : Extended(UnknownKey, flags);
}

PcKey ToPc(Logical k, KeyFamily family) {
    if (k.unknown) return Extended(UnknownKey, PcFlags(k.mods));
    if (!k.named) return CharToPc(k.ch, k.mods);
    // On the console Shift+F1 and Shift+F2 send F11's and F12's bytes.
    if (family == KeyFamily::LinuxConsole && (k.mods & ShiftMod) && (k.key == F1 + 10 || k.key == F1 + 11))
        k.key = static_cast<uint8_t>(k.key - 10);
    const NamedRow& r = NamedKeys[k.key];
    const uint8_t code = (k.mods & AltMod) ? r.alt : (k.mods & CtrlMod) ? r.ctrl : (k.mods & ShiftMod) ? r.shift : r.plain;
    return Extended(code != 0 ? code : UnknownKey, PcFlags(k.mods));
}

// The numbers of a parameter string "1;5" or "97:65;6": the first field of each, -1 when absent.
bool ParseParams(const char* text, std::size_t len, long* params, int maxParams) {
    for (int i = 0; i < maxParams; ++i) params[i] = -1;
    int field = 0;
    bool sub = false;
    for (std::size_t i = 0; i < len; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            if (sub) continue;
            if (field < maxParams) params[field] = (params[field] < 0 ? 0 : params[field]) * 10 + (c - '0');
            if (field < maxParams && params[field] > 0x10FFFF) return false;
        } else if (c == ';') {
            ++field;
            sub = false;
        } else if (c == ':') {
            sub = true;
        } else {
            return false;  // private markers and intermediates: replies and sequences we do not take
        }
    }
    return true;
}

Logical Interpret(bool csi, const char* text, std::size_t len, char32_t final) {
    long p[4];
    if (!ParseParams(text, len, p, 4)) return Unknown();
    if (!csi) {
        // SS3 X; old terminals put the modifier parameter in front of the final.
        const uint8_t mods = ModsOfParam(p[1] >= 0 ? p[1] : p[0]);
        if (final == U'M') return CharKey(13, mods);
        for (int i = 0; KeypadFinals[i] != '\0'; ++i)
            if (final == static_cast<char32_t>(KeypadFinals[i])) return CharKey(static_cast<char32_t>(KeypadChars[i]), mods);
        for (const FinalRow& r : LetterFinals)
            if (r.final == final && final != U'Z') return NamedKey(r.key, mods);
        for (const FinalRow& r : RxvtArrowFinals)
            if (r.final == final && p[0] < 0) return NamedKey(r.key, CtrlMod);
        return Unknown();
    }
    for (const RxvtFinalRow& f : RxvtTildeFinals) {
        if (f.final != final) continue;
        if (p[1] >= 0) return Unknown();
        for (const TildeRow& r : TildeKeys)
            if (r.number == p[0]) return NamedKey(r.key, static_cast<uint8_t>(r.mods | f.mods));
        return Unknown();
    }
    for (const FinalRow& r : RxvtArrowFinals)
        if (r.final == final) return p[0] < 0 ? NamedKey(r.key, ShiftMod) : Unknown();
    if (final == U'~') {
        const uint8_t mods = ModsOfParam(p[1]);
        if (p[0] == 27) return p[2] >= 0 ? CharKey(static_cast<char32_t>(p[2]), mods) : Unknown();  // modifyOtherKeys
        for (const TildeRow& r : TildeKeys)
            if (r.number == p[0]) return NamedKey(r.key, static_cast<uint8_t>(r.mods | mods));
        return Unknown();
    }
    if (final == U'u') {
        // kitty: the key's code point; codes in the private use area are keys without a character
        const uint8_t mods = ModsOfParam(p[1]);
        const long keypad = p[0] - KittyKeypadFirst;
        constexpr long keypadChars = std::size(KittyKeypadChars) - 1;
        if (keypad >= 0 && keypad < keypadChars) return CharKey(KittyKeypadChars[keypad], mods);
        if (keypad >= keypadChars && keypad < keypadChars + static_cast<long>(std::size(KittyKeypadKeys)))
            return NamedKey(KittyKeypadKeys[keypad - keypadChars], mods);
        if (p[0] < 0 || (p[0] >= 0xE000 && p[0] <= 0xF8FF) || p[0] > 0x10FFFF) return Unknown();
        return CharKey(static_cast<char32_t>(p[0]), mods);
    }
    for (const FinalRow& r : LetterFinals) {
        if (r.final != final) continue;
        if (p[0] > 1 || p[2] >= 0) return Unknown();  // not a key: a report such as CSI row;col R
        const uint8_t mods = ModsOfParam(p[1]);
        return NamedKey(r.key, final == U'Z' ? static_cast<uint8_t>(mods | ShiftMod) : mods);
    }
    return Unknown();
}

std::size_t DecodeOne(const InputEvent* ev, std::size_t count, bool final, Logical& k);

// ev[0] is ESC and ev[1] is '[' or 'O'.
std::size_t DecodeSequence(const InputEvent* ev, std::size_t count, bool final, Logical& k) {
    const bool csi = ev[1].ch == U'[';
    if (count == 2) {
        if (!final) return 0;
        k = CharKey(ev[1].ch, AltMod);
        return 2;
    }
    if (csi && ev[2].ch == U'[') {
        // The Linux console's F1-F5: ESC [ [ A to E
        if (count == 3) {
            if (!final) return 0;
            k = Unknown();
            return 3;
        }
        // broken off by an Esc or another control character, which begins whatever comes next
        if (ev[3].ch < 0x20) {
            k = Unknown();
            return 3;
        }
        k = (ev[3].ch >= U'A' && ev[3].ch <= U'E') ? NamedKey(static_cast<uint8_t>(F1 + (ev[3].ch - U'A'))) : Unknown();
        return 4;
    }
    char text[32];
    std::size_t len = 0;
    bool tooLong = false;
    std::size_t i = 2;
    bool digitsOnly = true;
    for (; i < count && ev[i].ch >= 0x20 && ev[i].ch <= 0x3F; ++i) {
        // rxvt's Shift with a key of the CSI n ~ family ends in $, which elsewhere is no final
        if (csi && ev[i].ch == U'$' && len > 0 && digitsOnly) break;
        digitsOnly = digitsOnly && ev[i].ch >= U'0' && ev[i].ch <= U'9';
        if (len < sizeof text) text[len++] = static_cast<char>(ev[i].ch);
        else tooLong = true;
    }
    if (i == count) {
        if (!final) return 0;
        k = Unknown();
        return count;
    }
    if (((ev[i].ch < 0x40 || ev[i].ch > 0x7E) && ev[i].ch != U'$')) {
        // broken off by something that cannot end a sequence: what came so far is one unknown key
        k = Unknown();
        return i;
    }
    k = tooLong ? Unknown() : Interpret(csi, text, len, ev[i].ch);
    return i + 1;
}

std::size_t DecodeOne(const InputEvent* ev, std::size_t count, bool final, Logical& k) {
    if (ev[0].ch != 27 || count == 1) {
        k = CharKey(ev[0].ch);
        return 1;
    }
    const InputEvent& next = ev[1];
    if (next.ch == U'[' || next.ch == U'O') return DecodeSequence(ev, count, final, k);
    if (next.ch == 27) {
        // ESC ESC: Alt with whatever the second ESC begins (Alt+Esc when nothing)
        const std::size_t used = DecodeOne(ev + 1, count - 1, final, k);
        if (used == 0) return 0;
        k.mods |= AltMod;
        return used + 1;
    }
    k = CharKey(next.ch, AltMod);
    return 2;
}

}  // namespace

std::size_t DecodeKey(const InputEvent* events, std::size_t count, bool final, KeyFamily family, uint8_t heldMods,
                      PcKey& key) {
    if (count == 0) return 0;
    Logical k;
    const std::size_t used = DecodeOne(events, count, final, k);
    if (used == 0) return 0;
    heldMods = FoldMeta(heldMods);
    uint8_t extraFlags = 0;
    if (k.named) {
        k.mods |= heldMods;
    } else if (!k.unknown && k.ch == 9 && k.mods == 0 && (heldMods & ShiftMod)) {
        k = NamedKey(BackTab, heldMods);  // the console sends Tab for Shift+Tab
    } else {
        extraFlags = PcFlags(heldMods);  // a character keeps its code; only the flags learn of the keys held
    }
    key = ToPc(k, family);
    key.shift |= extraFlags;
    return used;
}

}  // namespace platform::ground
