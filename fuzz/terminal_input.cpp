// The terminal's input while its answers are due: keys and the answers to kbm's questions in any
// mix, cut into reads anywhere (right after an Esc too, which then waits for more). Reads decode to
// the same answers and keys as the whole stream at once, and every answer is taken whole as that
// answer, never as keys, whatever came before it.
#include <cstddef>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/ground/terminal_answers.h"

namespace {

using namespace platform::ground;

// Real answers, each with what it is.
struct PlantedAnswer {
    const char32_t* text;
    Answer kind;
};
const PlantedAnswer Answers[] = {
    {U"\x1b[?64;1;2;6;9;15;18;21;22c", Answer::DeviceAttributes},
    {U"\x1b[?62;c", Answer::DeviceAttributes},
    {U"\x1b[?1u", Answer::KittyFlags},
    {U"\x1bP1$r0;48:2::170:85:0m\x1b\\", Answer::DirectColour},
    {U"\x1bP1$r0;48;5;130m\x1b\\", Answer::Setting},
    {U"\x1bP0$r\x1b\\", Answer::Setting},
    {U"\x1bP>|xterm(379)\x1b\\", Answer::Version},
    {U"\x1b]11;rgb:0000/0000/0000\x1b\\", Answer::ColourReport},
    {U"\x1b]10;rgb:ffff/ffff/ffff\x07", Answer::ColourReport},
    {U"\x1b[12;40R", Answer::Report},
    {U"\x1b[>41;379;0c", Answer::Report},
    {U"\x1b[8;25;80t", Answer::Report},
};
constexpr std::size_t AnswerCount = sizeof Answers / sizeof Answers[0];
// Keys' sequences planted among them.
const char32_t* const Keys[] = {U"\x1b[A", U"\x1b[1;5C", U"\x1bOP", U"\x1b[27;5;13~", U"\x1b[13;5u", U"\x1b[2~", U"\x1bx"};
constexpr std::size_t KeyCount = sizeof Keys / sizeof Keys[0];

struct Item {
    Answer answer;
    PcKey key;
    std::size_t start;
    bool operator==(const Item& o) const {
        return answer == o.answer && start == o.start && (answer != Answer::None || key == o.key);
    }
};

std::string Show(const Item& i) {
    return "at " + std::to_string(i.start) + ": " +
           (i.answer != Answer::None ? "answer " + std::to_string(static_cast<int>(i.answer))
                                     : "key " + std::string(i.key.extended ? "0," : "") + std::to_string(i.key.code));
}

// Decodes events [at, end) as far as they go; `final` for the last read's rest.
void DecodeRange(const std::vector<InputEvent>& ev, std::size_t& at, std::size_t end, bool final,
                 std::vector<Item>& items) {
    while (at < end) {
        Item item{Answer::None, PcKey{}, at};
        const std::size_t used =
            DecodeInput(ev.data() + at, end - at, final, true, KeyFamily::Xterm, 0, item.answer, item.key);
        FUZZ_CHECK(used <= end - at, "decoding used events it was not given");
        FUZZ_CHECK(item.answer != Answer::Partial, "a partial answer came out as an item");
        if (used == 0) {
            FUZZ_CHECK(!final, "no progress when final");
            return;
        }
        items.push_back(item);
        at += used;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::Bytes in{data, size};
    // 0xFD: an answer; 0xFE: a key's sequence; 0xFC: a read ends here; anything else: that character.
    std::vector<InputEvent> ev;
    std::vector<std::size_t> cuts;
    struct Planted {
        std::size_t start, length;
        Answer kind;
    };
    std::vector<Planted> planted;
    while (!in.Empty() && ev.size() < 4096) {
        const uint8_t b = in.Byte();
        if (b == 0xFD) {
            const PlantedAnswer& a = Answers[in.Byte() % AnswerCount];
            Planted p{ev.size(), 0, a.kind};
            for (const char32_t* s = a.text; *s != 0; ++s, ++p.length) ev.push_back({*s});
            planted.push_back(p);
        } else if (b == 0xFE) {
            for (const char32_t* s = Keys[in.Byte() % KeyCount]; *s != 0; ++s) ev.push_back({*s});
        } else if (b == 0xFC) {
            cuts.push_back(ev.size());
        } else {
            ev.push_back({b});
        }
    }

    std::vector<Item> whole, inReads;
    std::size_t at = 0;
    DecodeRange(ev, at, ev.size(), true, whole);
    at = 0;
    for (std::size_t end : cuts) DecodeRange(ev, at, end, false, inReads);
    DecodeRange(ev, at, ev.size(), true, inReads);
    FUZZ_CHECK(inReads.size() == whole.size(),
               std::to_string(inReads.size()) + " items in reads, " + std::to_string(whole.size()) + " at once");
    for (std::size_t i = 0; i < whole.size(); ++i)
        FUZZ_CHECK(inReads[i] == whole[i], "item " + std::to_string(i) + ": " + Show(inReads[i]) + " in reads, " +
                                               Show(whole[i]) + " at once");

    // Every planted answer is that answer, whole, whatever came before it.
    for (const Planted& p : planted) {
        std::size_t i = 0;
        while (i < whole.size() && whole[i].start < p.start) ++i;
        FUZZ_CHECK(i < whole.size() && whole[i].start == p.start,
                   "a planted answer at " + std::to_string(p.start) + " became part of " +
                       (i > 0 ? Show(whole[i - 1]) : std::string("nothing")));
        FUZZ_CHECK(whole[i].answer == p.kind, "a planted answer decoded as " + Show(whole[i]));
        const std::size_t next = i + 1 < whole.size() ? whole[i + 1].start : ev.size();
        FUZZ_CHECK(next == p.start + p.length, "a planted answer did not end where it ends: " + Show(whole[i]));
    }
    return 0;
}
