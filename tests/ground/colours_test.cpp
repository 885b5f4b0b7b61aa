/*
 * Pins down which palette index, and whether bold, each of the sixteen PC text colours becomes on
 * a terminal, and how the colour depth is picked from what the terminal reports. Every test but
 * the brown one loops over the PC codes or a table of literal values, so a changed mapping has to
 * be changed here as well. One group feeds a PC colour and a depth to ForegroundOf and
 * BackgroundOf; the other feeds a colour count or a set of evidence and expects a depth. The tests
 * share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "platform/ground/colours.h"

using namespace platform::ground;

namespace {

// PC and ANSI numbering swap the red and blue bits: blue is PC 1 but ANSI 4, red is PC 4 but ANSI
// 1. With only eight colours a light colour takes the index of its dark partner and adds bold, so
// light red (12) becomes index 1 plus bold, where red (4) is index 1 without it.
TEST(TerminalColours, EachPcColourOnEachKindOfTerminal) {
    struct Case {
        const char* name;
        uint8_t pc;
        // Each full256 value is 16 or more, clear of the sixteen entries that a theme may
        // recolour.
        uint8_t full256, ansi16, ansi8;
        bool bold8;
    };
    const Case Cases[] = {
        // name            pc  256  16  8  bold on 8
        {"black",          0,  16,  0,  0, false},
        {"blue",           1,  19,  4,  4, false},
        {"green",          2,  34,  2,  2, false},
        {"cyan",           3,  37,  6,  6, false},
        {"red",            4,  124, 1,  1, false},
        {"magenta",        5,  127, 5,  5, false},
        {"brown",          6,  130, 3,  3, false},
        {"light grey",     7,  248, 7,  7, false},
        {"dark grey",      8,  240, 8,  0, true},
        {"light blue",     9,  63,  12, 4, true},
        {"light green",    10, 83,  10, 2, true},
        {"light cyan",     11, 87,  14, 6, true},
        {"light red",      12, 203, 9,  1, true},
        {"light magenta",  13, 207, 13, 5, true},
        {"yellow",         14, 227, 11, 3, true},
        {"white",          15, 231, 15, 7, true},
    };
    for (const auto& c : Cases) {
        // The checks below are the same lines for each row, so the name is what tells a failing
        // row apart.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ForegroundOf(c.pc, ColourDepth::Full256).index, c.full256);
        EXPECT_FALSE(ForegroundOf(c.pc, ColourDepth::Full256).bold);
        EXPECT_EQ(ForegroundOf(c.pc, ColourDepth::Sixteen).index, c.ansi16);
        EXPECT_FALSE(ForegroundOf(c.pc, ColourDepth::Sixteen).bold);
        EXPECT_EQ(ForegroundOf(c.pc, ColourDepth::Eight).index, c.ansi8);
        EXPECT_EQ(ForegroundOf(c.pc, ColourDepth::Eight).bold, c.bold8);
        // Backgrounds are compared for codes 0 to 7 only. There the foreground's index serves
        // unchanged and bold plays no part: brown gives 130, 3 and 3 either way.
        if (c.pc < 8) {
            EXPECT_EQ(BackgroundOf(c.pc, ColourDepth::Full256), c.full256);
            EXPECT_EQ(BackgroundOf(c.pc, ColourDepth::Sixteen), c.ansi16);
            EXPECT_EQ(BackgroundOf(c.pc, ColourDepth::Eight), c.ansi8);
        }
    }
}

TEST(TerminalColours, BrownIsNotTheThemesYellowOn256Colours) {
    // xterm-256 130 is (175,95,0): brown; ANSI 3 follows the user's theme (often yellow).
    EXPECT_NE(ForegroundOf(6, ColourDepth::Full256).index, 3);
    // Rules out the whole themed range, not just 3. Index 130 is 16 + 36*3 + 6*1 + 0, a fixed
    // place in the colour cube.
    EXPECT_GE(ForegroundOf(6, ColourDepth::Full256).index, 16);
}

TEST(TerminalColours, DepthFromTheTerminalsColourCount) {
    struct Case {
        int colours;
        ColourDepth depth;
    };
    // -1 is terminfo's answer when there is no colour count. 88 drops to Sixteen because an
    // 88-colour palette is laid out differently above index 15, so 256-colour indices would show
    // wrong colours. Even 16777216 gives Full256 here: a count alone does not select Direct.
    const Case Cases[] = {{-1, ColourDepth::None},  {0, ColourDepth::None},      {2, ColourDepth::None},
                          {8, ColourDepth::Eight},  {16, ColourDepth::Sixteen},  {88, ColourDepth::Sixteen},
                          {256, ColourDepth::Full256}, {16777216, ColourDepth::Full256}};
    for (const auto& c : Cases) EXPECT_EQ(DepthOf(c.colours), c.depth) << c.colours;
}

}  // namespace

namespace {

// What each terminal says of itself, and the colours used there.
TEST(TerminalColours, TheDepthChosenForEachTerminalsAnswers) {
    struct Case {
        const char* name;
        // Rows fill this by position, so they depend on the order of its members; nullptr stands
        // for an unset $COLORTERM.
        ColourEvidence evidence;  // terminfo colours, RGB flag, $COLORTERM, direct colour shown
        ColourDepth depth;
    };
    // Having no usable colours outweighs everything, as the monochrome row shows with -1.
    // Otherwise any one of the other three signs is enough for Direct, even when terminfo says 8.
    // A $COLORTERM such as "yes" is no sign, and the count decides.
    const Case Cases[] = {
        {"stock xterm, TERM=xterm, shows direct colour",  {8, false, nullptr, true},            ColourDepth::Direct},
        {"kitty",                                          {256, false, "truecolor", true},      ColourDepth::Direct},
        {"VTE or konsole: COLORTERM",                      {256, false, "truecolor", false},     ColourDepth::Direct},
        {"COLORTERM=24bit",                                {8, false, "24bit", false},           ColourDepth::Direct},
        {"tmux with the Tc flag",                          {256, true, nullptr, false},          ColourDepth::Direct},
        {"a 256-colour terminal, no direct colour",        {256, false, nullptr, false},         ColourDepth::Full256},
        {"COLORTERM names no depth",                       {256, false, "yes", false},           ColourDepth::Full256},
        {"rxvt's 88 colours",                              {88, false, nullptr, false},          ColourDepth::Sixteen},
        {"16 colours",                                     {16, false, nullptr, false},          ColourDepth::Sixteen},
        {"Linux console",                                  {8, false, nullptr, false},           ColourDepth::Eight},
        {"monochrome TERM inside a colour terminal",       {-1, false, "truecolor", true},       ColourDepth::None},
        {"two colours",                                    {2, false, nullptr, false},           ColourDepth::None},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        // Compared as integers so that a failure prints plain numbers.
        EXPECT_EQ(static_cast<int>(ChooseDepth(c.evidence)), static_cast<int>(c.depth));
    }
}

TEST(TerminalColours, DirectColoursAreTheVgaPalette) {
    // Values are 0xRRGGBB. Brown has its green halved to 55; with AA it would be olive.
    EXPECT_EQ(VgaRgbOfPc[6], 0xAA5500u) << "brown, not olive";
    EXPECT_EQ(VgaRgbOfPc[7], 0xAAAAAAu);
    EXPECT_EQ(VgaRgbOfPc[8], 0x555555u);
    // on a direct-colour terminal each PC colour keeps a palette identity of its own
    for (int a = 0; a < 16; ++a)
        for (int b = a + 1; b < 16; ++b)
            EXPECT_NE(ForegroundOf(static_cast<uint8_t>(a), ColourDepth::Direct).index,
                      ForegroundOf(static_cast<uint8_t>(b), ColourDepth::Direct).index);
}

}  // namespace
