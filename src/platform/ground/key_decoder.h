// Terminal input to PC key codes, as a pure function of the characters the terminal sent.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform::ground {

// One character of the terminal's bytes, read as UTF-8 by the platform (a byte that begins no
// character is U+FFFD); escape sequences come as their characters, one event each.
struct InputEvent {
    char32_t ch;
};

// The terminal sending: the Linux console sends F11's and F12's bytes for Shift+F1 and Shift+F2,
// which only its shift state (heldMods) tells apart.
enum class KeyFamily : uint8_t { Xterm, LinuxConsole };

// xterm's modifier bits (its modifier parameter minus 1); Meta counts as Alt.
constexpr uint8_t ShiftMod = 1, AltMod = 2, CtrlMod = 4, MetaMod = 8;

// A key as the PC keyboard service gave it: a character code, or an extended code after a 0,
// with the shift flags (2 Shift, 4 Ctrl, 8 Alt) held with it.
struct PcKey {
    uint8_t code;
    bool extended;
    uint8_t shift;
    bool operator==(const PcKey& o) const { return code == o.code && extended == o.extended && shift == o.shift; }
};

// The extended code of a key the program does not know; no PC key has it.
constexpr uint8_t UnknownKey = 0xFF;

// Decodes the key at the front of events: a character, an escape sequence (xterm's, the VT220's,
// the Linux console's, modifyOtherKeys, kitty's) or Esc before either (Alt), as one PC key; a
// sequence or character no PC key has is UnknownKey, with the modifiers it reported. heldMods are
// modifiers known from elsewhere (the Linux console's shift state), added to what the key itself
// reports. Returns the events used; 0 when the events end inside an escape sequence that may
// still go on (never when `final` is set). A lone Esc at the end is the Esc key at once.
std::size_t DecodeKey(const InputEvent* events, std::size_t count, bool final, KeyFamily family, uint8_t heldMods,
                      PcKey& key);

}  // namespace platform::ground
