#include "platform/terminal/replies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform::terminal;
using namespace platform::ground;

namespace {

using Keys = std::vector<PcKey>;

// What the platform makes of the terminal's input read `step` bytes at a time (the answers here are
// ASCII: a byte is a character): the answers noted, the keys decoded around them. What is left
// unfinished after a read waits for the next one; at the end it is decoded as final.
TerminalReplies Take(const std::string& input, std::size_t step, Keys& keys) {
    TerminalReplies r;
    std::vector<InputEvent> events;
    const auto decode = [&](bool final) {
        std::size_t at = 0;
        while (at < events.size()) {
            Answer answer = Answer::None;
            PcKey key{};
            const std::size_t used =
                DecodeInput(events.data() + at, events.size() - at, final, !r.attributes, KeyFamily::Xterm, 0, answer, key);
            if (used == 0) break;
            at += used;
            if (answer != Answer::None) NoteAnswer(answer, r);
            else keys.push_back(key);
        }
        events.erase(events.begin(), events.begin() + static_cast<long>(at));
    };
    for (std::size_t at = 0; at < input.size(); at += step) {
        for (char c : input.substr(at, step)) events.push_back(InputEvent{static_cast<unsigned char>(c)});
        decode(false);
    }
    decode(true);
    return r;
}

// The keys of a text typed alone.
Keys KeysOf(const std::string& typed) {
    Keys keys;
    Take(typed, typed.size() + 1, keys);
    return keys;
}

TEST(TerminalReplies, EachTerminalsAnswerWholeOrCutAnywhere) {
    struct Case {
        const char* name;
        std::string answer;
        bool kitty;
        bool rgb;
        bool attributes;
        std::string typed;
    };
    const Case Cases[] = {
        {"xterm", "\x1bP1$r0;48:2::170:85:0m\x1b\\\x1b[?64;1;2;6;9;15;18;21;22c", false, true, true, ""},
        {"semicolons, colour space given", "\x1bP1$r0;48;2;1;170;85;0m\x1b\\\x1b[?62c", false, true, true, ""},
        {"kitty", "\x1b[?0u\x1bP1$r0;48:2:170:85:0m\x1b\\\x1b[?62;c", true, true, true, ""},
        {"a nearest index instead", "\x1bP1$r0;48;5;130m\x1b\\\x1b[?1;2c", false, false, true, ""},
        {"another colour", "\x1bP1$r0;48;2;170;85;01m\x1b\\\x1b[?1;2c", false, false, true, ""},
        {"the request refused", "\x1bP0$r\x1b\\\x1b[?1;2c", false, false, true, ""},
        {"VTE: only the attributes", "\x1b[?65;1;9c", false, false, true, ""},
        {"keys typed around the answers", "ab\x1b[A\x1b[?1u\rz\x1b[?6c", true, false, true, "ab\x1b[A\rz"},
        {"nothing yet", "", false, false, false, ""},
    };
    // The keys typed alone, as the cases compare them: Up is extended code 72.
    ASSERT_EQ(KeysOf("ab\x1b[A\rz"), (Keys{{'a', false, 0}, {'b', false, 0}, {72, true, 0}, {13, false, 0}, {'z', false, 0}}));
    for (const auto& c : Cases) {
        for (std::size_t step : {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
            SCOPED_TRACE(std::string(c.name) + ", read " + std::to_string(step) + " bytes at a time");
            Keys keys;
            const TerminalReplies r = Take(c.answer, step, keys);
            EXPECT_EQ(r.kittyKeyboard, c.kitty);
            EXPECT_EQ(r.directColour, c.rgb);
            EXPECT_EQ(r.attributes, c.attributes);
            EXPECT_EQ(keys, KeysOf(c.typed)) << "the keys typed around the answers, and nothing else";
        }
    }
}

}  // namespace
