// Terminal input to PC key codes, as a pure function of what the terminal library handed over.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform::ground {

// One thing the terminal library gave: a character, or a key code given by its keyname()
// ("KEY_UP", "KEY_F(13)", "kRIT5"): names, because the numbers of extended keys differ per TERM.
struct InputEvent {
    char32_t ch;       // the character when name is null
    const char* name;  // the key's name, or nullptr for a character
};

// Where function-key numbers above 12 come from: xterm counts Shift+F1 as F13, the Linux console
// counts Shift+F3 as F13 (and sends F11's bytes for Shift+F1).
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

// Decodes the key at the front of events. heldMods are modifiers known from elsewhere (the Linux
// console's shift state), added to what the key itself reports. Returns the events used; 0 when
// the events end inside an escape sequence that may still go on (never when `final` is set).
std::size_t DecodeKey(const InputEvent* events, std::size_t count, bool final, KeyFamily family, uint8_t heldMods,
                      PcKey& key);

}  // namespace platform::ground
