#include "platform/terminal/replies.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform::terminal;

namespace {

// Feeds the answer in pieces of `step` bytes, as reads may cut it.
TerminalReplies Take(const std::string& answer, std::size_t step, std::string& typed) {
    TerminalReplies r;
    std::string pending;
    for (std::size_t at = 0; at < answer.size(); at += step) {
        pending += answer.substr(at, step);
        pending.erase(0, TakeReplies(pending.data(), pending.size(), r, typed));
    }
    typed += pending;
    return r;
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
    for (const auto& c : Cases) {
        for (std::size_t step : {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
            SCOPED_TRACE(std::string(c.name) + ", read " + std::to_string(step) + " bytes at a time");
            std::string typed;
            const TerminalReplies r = Take(c.answer, step, typed);
            EXPECT_EQ(r.kittyKeyboard, c.kitty);
            EXPECT_EQ(r.directColour, c.rgb);
            EXPECT_EQ(r.attributes, c.attributes);
            EXPECT_EQ(typed, c.typed);
        }
    }
}

}  // namespace
