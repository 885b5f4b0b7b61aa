/*
 * Checks that a terminal's answers to queries are told apart from typed keys when both arrive in
 * one stream of characters. DecodeAnswer looks at the front of the input and gives the kind of
 * answer and the number of events it took, with Partial for one that may still be completed and
 * None for anything else. DecodeInput joins this with key decoding and yields either an answer or
 * a key. The final flag means the wait is over, so whatever was held back must then be settled.
 */
#include "platform/ground/terminal_answers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform::ground;

namespace {

// Value-initialised, so an event holds its character and nothing left over from elsewhere.
std::vector<InputEvent> EventsOf(const std::u32string& text) {
    std::vector<InputEvent> events;
    for (char32_t ch : text) {
        InputEvent e{};
        e.ch = ch;
        events.push_back(e);
    }
    return events;
}

// Every answer to kbm's questions, whole and followed by a key: taken whole, the key left.
TEST(TerminalAnswers, EachAnswerIsTakenWholeAndTheKeyAfterItLeft) {
    struct Case {
        const char* name;
        std::u32string answer;
        Answer kind;
    };
    const Case Cases[] = {
        // name                                answer                                           kind
        {"device attributes",                  U"\x1b[?64;1;2;6;9;15;18;21;22c",                Answer::DeviceAttributes},
        {"device attributes, one parameter",   U"\x1b[?6c",                                     Answer::DeviceAttributes},
        {"kitty's keyboard flags",             U"\x1b[?0u",                                     Answer::KittyFlags},
        {"the probe's colour, xterm",          U"\x1bP1$r0;48:2::170:85:0m\x1b\\",              Answer::DirectColour},
        {"the probe's colour, semicolons",     U"\x1bP1$r0;48;2;1;170;85;0m\x1b\\",             Answer::DirectColour},
        {"a nearest index instead",            U"\x1bP1$r0;48;5;130m\x1b\\",                    Answer::Setting},
        {"another colour",                     U"\x1bP1$r0;48;2;170;85;01m\x1b\\",              Answer::Setting},
        {"the request refused",                U"\x1bP0$r\x1b\\",                               Answer::Setting},
        {"XTVERSION",                          U"\x1bP>|xterm(379)\x1b\\",                      Answer::Version},
        {"XTVERSION, kitty",                   U"\x1bP>|kitty(0.26.5)\x1b\\",                   Answer::Version},
        {"a termcap answer",                   U"\x1bP1+r636F6C6F7273=323536\x1b\\",            Answer::Report},
        {"DA3",                                U"\x1bP!|00000000\x1b\\",                        Answer::Report},
        {"a colour report, ST",                U"\x1b]11;rgb:0000/0000/0000\x1b\\",             Answer::ColourReport},
        {"a colour report, BEL",               U"\x1b]4;1;rgb:cdcd/0000/0000\x07",              Answer::ColourReport},
        {"another OSC report",                 U"\x1b]52;c;YWJj\x07",                           Answer::Report},
        {"cursor position",                    U"\x1b[12;40R",                                  Answer::Report},
        {"cursor position, row 1 far right",   U"\x1b[1;80R",                                   Answer::Report},
        {"DECXCPR",                            U"\x1b[?12;40;1R",                               Answer::Report},
        {"secondary attributes",               U"\x1b[>41;379;0c",                              Answer::Report},
        {"a private mode report",              U"\x1b[?2004;2$y",                               Answer::Report},
        {"an ANSI mode report",                U"\x1b[4;2$y",                                   Answer::Report},
        {"the window size",                    U"\x1b[8;25;80t",                                Answer::Report},
    };
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        // The added x shows that the end is found from the answer itself: a count one too high
        // would swallow the user's next key.
        const std::vector<InputEvent> events = EventsOf(c.answer + U"x");
        // A complete answer must not depend on the flag, since it has nothing to wait for.
        for (bool final : {false, true}) {
            // No row expects 99, so a count that was never written shows up as a failure.
            std::size_t used = 99;
            EXPECT_EQ(DecodeAnswer(events.data(), events.size(), final, used), c.kind);
            EXPECT_EQ(used, c.answer.size());
        }
        // Cut anywhere, it waits for the rest; at the end of the wait (final) it is no answer.
        for (std::size_t cut = 2; cut < c.answer.size(); ++cut) {
            // Cuts start at two events because a single Esc is no Partial but None, as the next
            // test has it. For ESC [ ? 6 c the cuts are 2, 3 and 4.
            SCOPED_TRACE("cut after " + std::to_string(cut));
            std::size_t used = 99;
            EXPECT_EQ(DecodeAnswer(events.data(), cut, false, used), Answer::Partial);
            EXPECT_EQ(used, 0u);
            EXPECT_EQ(DecodeAnswer(events.data(), cut, true, used), Answer::None);
        }
    }
}

// Keys and what only looks like the start of an answer are left to the key decoder.
TEST(TerminalAnswers, KeysAreNoAnswers) {
    struct Case {
        const char* name;
        std::u32string text;
        Answer notFinal;  // when more may come
    };
    // Partial is kept for what can still become an answer, since each wait delays a key. ESC P 1
    // may be the start of a reply, but a second digit rules that out and leaves Alt+Shift+P and
    // typed digits. ESC ] needs a digit next, so a letter there settles it at once. 12;4 may still
    // grow into 12;40R and has to wait.
    const Case Cases[] = {
        // name                                  text                    not final
        {"a letter",                             U"a",                   Answer::None},
        {"a lone Esc",                           U"\x1b",                Answer::None},
        {"Up",                                   U"\x1b[A",              Answer::None},
        {"Ctrl+F3, old xterm form",              U"\x1b[1;5R",           Answer::None},
        {"F3 with Shift",                        U"\x1b[1;2R",           Answer::None},
        {"Ctrl+Right",                           U"\x1b[1;5C",           Answer::None},
        {"Ins",                                  U"\x1b[2~",             Answer::None},
        {"rxvt's Shift+Ins",                     U"\x1b[2$",             Answer::None},
        {"rxvt's Shift+Right",                   U"\x1b[c",              Answer::None},
        {"Alt+P then a letter",                  U"\x1bPa",              Answer::None},
        {"Alt+Shift+P then digits",              U"\x1bP12",             Answer::None},
        {"Alt+] then a letter",                  U"\x1b]a",              Answer::None},
        {"Alt+] alone",                          U"\x1b]",               Answer::Partial},
        {"an OSC broken off by Enter",           U"\x1b]11;rgb\r",       Answer::None},
        {"a DCS broken off by another Esc",      U"\x1bP1$r0m\x1b[A",    Answer::None},
        {"kitty's key report",                   U"\x1b[99;5u",          Answer::None},
        {"modifyOtherKeys",                      U"\x1b[27;5;13~",       Answer::None},
        {"a CSI that may yet be a report",       U"\x1b[12;4",           Answer::Partial},
    };
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        const std::vector<InputEvent> events = EventsOf(c.text);
        std::size_t used = 99;
        EXPECT_EQ(DecodeAnswer(events.data(), events.size(), false, used), c.notFinal);
        // Nothing is taken even for Partial, so the same events can go to the key decoder later.
        EXPECT_EQ(used, 0u);
        EXPECT_EQ(DecodeAnswer(events.data(), events.size(), true, used), Answer::None);
    }
}

// The front of the input as an answer or as a key; Escs ending a read wait for more only while
// answers are due; an Esc just before an answer is the Esc key. What waits is decoded at the end of
// the wait (final) as it then stands.
TEST(TerminalAnswers, InputIsAnAnswerOrAKey) {
    struct Case {
        const char* name;
        std::u32string text;
        bool due;          // answers are still due
        std::size_t used;  // not final; 0: waits for more
        std::size_t finalUsed;  // what waited, at the end of the wait
        Answer answer;
        PcKey key;         // when no answer (for what waited: at the end of the wait)
    };
    // None only fills the key column of rows that expect an answer; it is not compared there.
    const PcKey Esc{27, false, 0}, LetterA{'a', false, 0}, Up{72, true, 0}, None{0, false, 0};
    const PcKey Unknown{UnknownKey, true, 0}, AltA{30, true, 8}, AltUp{152, true, 8}, AltEsc{1, true, 8};
    // For ESC ESC [?1u only the first Esc is taken, as a key; read as Alt+Esc, the pair would
    // leave [?1u behind as typed text. Yet ESC ESC [ A is Alt+Up, all four events, as no answer
    // starts at its second Esc. In the last row the broken ESC [ [ is one Unknown key of three
    // events, and the answer after it stays whole for the next call. Kitty's flags are recognised
    // even when nothing is due: that column affects waiting, not recognition.
    const Case Cases[] = {
        // name                               text                    due    used final answer                    key
        {"a lone Esc, nothing due",           U"\x1b",                false, 1,   0,    Answer::None,             Esc},
        {"a lone Esc, answers due",           U"\x1b",                true,  0,   1,    Answer::None,             Esc},
        {"Escs ending a read, answers due",   U"\x1b\x1b",            true,  0,   2,    Answer::None,             AltEsc},
        {"Esc then a letter, answers due",    U"\x1b" U"a",            true,  2,   0,    Answer::None,             AltA},
        {"a letter, answers due",             U"a",                   true,  1,   0,    Answer::None,             LetterA},
        {"Up, answers due",                   U"\x1b[A",              true,  3,   0,    Answer::None,             Up},
        {"Alt+Up is no answer",               U"\x1b\x1b[A",          true,  4,   0,    Answer::None,             AltUp},
        {"the device attributes",             U"\x1b[?62c",           true,  6,   0,    Answer::DeviceAttributes, None},
        {"kitty's flags after them",          U"\x1b[?1u",            false, 5,   0,    Answer::KittyFlags,       None},
        {"the device attributes, cut",        U"\x1b[?6",             true,  0,   4,    Answer::None,             Unknown},
        {"Esc typed just before an answer",   U"\x1b\x1b[?1u",        true,  1,   0,    Answer::None,             Esc},
        {"Escs typed before an answer",       U"\x1b\x1b\x1b[?6c",     false, 1,   0,    Answer::None,             Esc},
        {"the console's F1 form cut by one",  U"\x1b[[\x1b[?1u",       false, 3,   0,    Answer::None,             Unknown},
    };
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        const std::vector<InputEvent> events = EventsOf(c.text);
        // Starts as a kind that no row expects, so the call has to set it even when it finds a
        // key.
        Answer answer = Answer::Version;
        PcKey key{};
        EXPECT_EQ(DecodeInput(events.data(), events.size(), false, c.due, KeyFamily::Xterm, 0, answer, key), c.used);
        // Offers the same events again as final. The cut attributes ESC [ ? 6 take 0 at first,
        // then all 4 as one Unknown key.
        if (c.used == 0) {
            EXPECT_EQ(DecodeInput(events.data(), events.size(), true, c.due, KeyFamily::Xterm, 0, answer, key),
                      c.finalUsed);
            EXPECT_EQ(answer, Answer::None) << "an answer cut short is no answer";
            EXPECT_EQ(key, c.key);
            continue;
        }
        EXPECT_EQ(answer, c.answer);
        if (c.answer == Answer::None) {
            EXPECT_EQ(key, c.key);
        }
    }
}

// Waiting has to be bounded, or an unterminated string would hold back all typing after it. These
// are 5 + 300 = 305 events without an end; the result is None with nothing taken, though more
// could still come. The test fixes no exact limit, only that 305 is past it.
TEST(TerminalAnswers, AnAnswerThatNeverEndsIsNotWaitedForPastItsLongest) {
    const std::vector<InputEvent> events = EventsOf(U"\x1b]11;" + std::u32string(300, U'a'));
    std::size_t used = 99;
    EXPECT_EQ(DecodeAnswer(events.data(), events.size(), false, used), Answer::None);
    EXPECT_EQ(used, 0u);
}

}  // namespace
