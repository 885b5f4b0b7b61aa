// The terminal key decoder on any stream of characters (any code point), with complete sequences
// planted among them. Every key is a code a PC keyboard gives, every call makes progress within the
// events it was given, a read cut anywhere (but right after an Esc, which the decoder takes for the
// Esc key at once) decodes the same, and the event after a complete sequence always begins a key of
// its own.
#include <cstddef>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/ground/key_decoder.h"

namespace {

using namespace platform::ground;

// Complete sequences, each a key by itself, whatever follows.
const char32_t* const Sequences[] = {
    U"\x1b[A", U"\x1b[1;5C", U"\x1b[1;3D", U"\x1bOP", U"\x1bOS", U"\x1bO5Q", U"\x1b[15~", U"\x1b[24;2~",
    U"\x1b[3;5~", U"\x1b[[A", U"\x1b[[E", U"\x1b[97;5u", U"\x1b[13;5u", U"\x1b[27;5;13~", U"\x1b[Z", U"\x1bOM",
    U"\x1bOj", U"\x1b[1;9H", U"\x1b[57399u", U"\x1b[2~", U"\x1bx", U"\x1b\x1b[B", U"\x1b[6;3~", U"\x1b[200~",
};
constexpr std::size_t SequenceCount = sizeof Sequences / sizeof Sequences[0];

struct Planted {
    std::size_t start, length;
};

bool ValidExtended(uint8_t c) {
    if (c == UnknownKey) return true;
    struct Range {
        uint8_t first, last;
    };
    // The extended codes of the PC's enhanced keyboard service.
    static const Range Ranges[] = {{1, 1},    {3, 3},    {14, 28},   {30, 41},   {43, 53},   {55, 55},
                                   {59, 68},  {71, 153}, {155, 155}, {157, 157}, {159, 166}};
    for (const Range& r : Ranges)
        if (c >= r.first && c <= r.last) return true;
    return false;
}

std::string Show(const PcKey& k) {
    return (k.extended ? "0," : "") + std::to_string(k.code) + "/" + std::to_string(k.shift);
}

void CheckKey(const PcKey& k) {
    FUZZ_CHECK((k.shift & ~0x0E) == 0, "shift flags " + Show(k));
    if (k.extended)
        FUZZ_CHECK(ValidExtended(k.code), "extended code no PC key gives: " + Show(k));
    else
        FUZZ_CHECK(k.code != 0, "plain code 0 would read as an extended key");
}

struct Decoded {
    std::vector<PcKey> keys;
    std::vector<std::size_t> starts;  // the event each key began at
};

// The whole stream at once, as after the last read.
Decoded DecodeAll(const std::vector<InputEvent>& ev, KeyFamily family, uint8_t held) {
    Decoded d;
    std::size_t at = 0;
    while (at < ev.size()) {
        PcKey k{};
        const std::size_t used = DecodeKey(ev.data() + at, ev.size() - at, true, family, held, k);
        FUZZ_CHECK(used >= 1 && used <= ev.size() - at,
                   "final decoding used " + std::to_string(used) + " of " + std::to_string(ev.size() - at));
        CheckKey(k);
        d.keys.push_back(k);
        d.starts.push_back(at);
        at += used;
    }
    return d;
}

// The stream as reads deliver it, the way the terminal platform keeps an unfinished rest.
std::vector<PcKey> DecodeInReads(const std::vector<InputEvent>& ev, const std::vector<std::size_t>& cuts,
                                 KeyFamily family, uint8_t held) {
    std::vector<PcKey> keys;
    std::size_t at = 0;
    for (std::size_t end : cuts) {
        while (at < end) {
            PcKey k{};
            const std::size_t used = DecodeKey(ev.data() + at, end - at, false, family, held, k);
            FUZZ_CHECK(used <= end - at, "decoding used events it was not given");
            if (used == 0) break;
            CheckKey(k);
            keys.push_back(k);
            at += used;
        }
    }
    while (at < ev.size()) {
        PcKey k{};
        const std::size_t used = DecodeKey(ev.data() + at, ev.size() - at, true, family, held, k);
        FUZZ_CHECK(used >= 1, "no progress when final");
        keys.push_back(k);
        at += used;
    }
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::Bytes in{data, size};
    const uint8_t setting = in.Byte();
    const KeyFamily family = (setting & 1) ? KeyFamily::LinuxConsole : KeyFamily::Xterm;
    const uint8_t held = static_cast<uint8_t>((setting >> 1) & 0x0F);

    // 0xFE: a wide code point; 0xFD: a complete sequence; 0xFC: a read ends here; anything else:
    // that character.
    std::vector<InputEvent> ev;
    std::vector<std::size_t> cuts;
    std::vector<Planted> planted;
    while (!in.Empty() && ev.size() < 4096) {
        const uint8_t b = in.Byte();
        if (b == 0xFE) {
            const char32_t ch = static_cast<char32_t>(in.Byte()) | static_cast<char32_t>(in.Byte()) << 8 |
                                static_cast<char32_t>(in.Byte()) << 16 | static_cast<char32_t>(in.Byte() & 0x7F) << 24;
            ev.push_back({ch});
        } else if (b == 0xFD) {
            const char32_t* s = Sequences[in.Byte() % SequenceCount];
            Planted p{ev.size(), 0};
            for (; *s != 0; ++s, ++p.length) ev.push_back({*s});
            planted.push_back(p);
        } else if (b == 0xFC) {
            // a lone Esc at the end is the Esc key at once (a terminal writes a sequence whole): a read
            // never ends just after one
            if (ev.empty() || ev.back().ch != 27) cuts.push_back(ev.size());
        } else {
            ev.push_back({b});
        }
    }

    const Decoded whole = DecodeAll(ev, family, held);
    const std::vector<PcKey> inReads = DecodeInReads(ev, cuts, family, held);
    FUZZ_CHECK(inReads.size() == whole.keys.size(),
               std::to_string(inReads.size()) + " keys in reads, " + std::to_string(whole.keys.size()) + " at once");
    for (std::size_t i = 0; i < inReads.size(); ++i)
        FUZZ_CHECK(inReads[i] == whole.keys[i], "key " + std::to_string(i) + ": " + Show(inReads[i]) + " in reads, " +
                                                    Show(whole.keys[i]) + " at once");

    // A planted sequence that begins a key is that key alone, decided without waiting for more.
    for (const Planted& p : planted) {
        std::size_t i = 0;
        while (i < whole.starts.size() && whole.starts[i] < p.start) ++i;
        if (i == whole.starts.size() || whole.starts[i] != p.start) continue;
        PcKey alone{};
        const std::size_t used = DecodeKey(ev.data() + p.start, p.length, false, family, held, alone);
        FUZZ_CHECK(used == p.length, "a complete sequence waited for more");
        FUZZ_CHECK(alone == whole.keys[i], "a complete sequence decoded differently with what followed it");
        const std::size_t next = p.start + p.length;
        if (next < ev.size())
            FUZZ_CHECK(i + 1 < whole.starts.size() && whole.starts[i + 1] == next,
                       "the event after a complete sequence did not begin a key");
    }
    return 0;
}
