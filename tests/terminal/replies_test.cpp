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
        int colours;
        bool rgb;
        bool attributes;
        std::string typed;
    };
    const Case Cases[] = {
        {"xterm", "\x1bP1+r636f6c6f7273=323536;524742=38\x1b\\\x1b[?64;1;2;6;9;15;18;21;22c", false, 256, true, true, ""},
        {"xterm, each name apart", "\x1bP1+r636f6c6f7273=3136\x1b\\\x1bP0+r524742\x1b\\\x1b[?1;2c", false, 16, false,
         true, ""},
        {"kitty", "\x1b[?0u\x1bP1+r636f6c6f7273=323536\x1b\\\x1bP1+r524742=382f382f38\x1b\\\x1b[?62;c", true, 256, true,
         true, ""},
        {"VTE: only the attributes", "\x1b[?65;1;9c", false, -1, false, true, ""},
        {"keys typed around the answers", "ab\x1b[A\x1b[?1u\rz\x1b[?6c", true, -1, false, true, "ab\x1b[A\rz"},
        {"nothing yet", "", false, -1, false, false, ""},
        {"a number that is no number", "\x1bP1+r636f6c6f7273=7a7a\x1b\\\x1b[?1c", false, -1, false, true, ""},
    };
    for (const auto& c : Cases) {
        for (std::size_t step : {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
            SCOPED_TRACE(std::string(c.name) + ", read " + std::to_string(step) + " bytes at a time");
            std::string typed;
            const TerminalReplies r = Take(c.answer, step, typed);
            EXPECT_EQ(r.kittyKeyboard, c.kitty);
            EXPECT_EQ(r.colours, c.colours);
            EXPECT_EQ(r.directColour, c.rgb);
            EXPECT_EQ(r.attributes, c.attributes);
            EXPECT_EQ(typed, c.typed);
        }
    }
}

}  // namespace
