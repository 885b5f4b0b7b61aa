// The renderer's diff byte for byte: each case draws a screen, changes some cells and checks the
// bytes that bring the terminal up to date.
#include "platform/terminal/screen_diff.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace platform::terminal;

namespace {

// Terminals as their terminfo entries describe them: xterm's strings, 8 colours from xterm's entry,
// 16 and 256 from xterm-256color's; the Linux console as an 8-colour xterm.
enum class Term { Mono, Xterm8, LinuxConsole8, Xterm16, Xterm16WithoutErase, Xterm256, Direct };

// Sets the strings by hand, with no terminfo lookup here, then has SetColours and SetGlyphs fill
// in the rest for the chosen terminal.
TerminalCaps CapsOf(Term term) {
    TerminalCaps caps;
    // %i makes both parameters count from 1: row 5, column 10 goes out as \x1b[6;11H. hpa counts
    // the same way, but cuf takes a distance, which is sent as it is.
    caps.cup = "\x1b[%i%p1%d;%p2%dH";
    caps.hpa = "\x1b[%i%p1%dG";
    caps.cuf = "\x1b[%p1%dC";
    // Null stands for a terminal that cannot erase: a run of ten blanks is then written as ten
    // spaces.
    caps.ech = term == Term::Xterm16WithoutErase ? nullptr : "\x1b[%p1%dX";
    caps.sgr0 = "\x1b(B\x1b[m";
    caps.bold = "\x1b[1m";
    caps.rev = "\x1b[7m";
    const char* setaf8 = "\x1b[3%p1%dm";
    const char* setab8 = "\x1b[4%p1%dm";
    // Three ranges of colour index: below 8 gives 3 and n, below 16 gives 9 and n - 8, the rest
    // 38;5;n. Index 11 becomes \x1b[93m, index 227 \x1b[38;5;227m. The background string works
    // alike with 4, 10 and 48;5.
    const char* setaf256 = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
    const char* setab256 = "\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
    switch (term) {
        case Term::Mono: SetColours(caps, ColourDepth::None, -1, nullptr, nullptr); break;
        case Term::Xterm8:
        case Term::LinuxConsole8: SetColours(caps, ColourDepth::Eight, 8, setaf8, setab8); break;
        case Term::Xterm16:
        case Term::Xterm16WithoutErase: SetColours(caps, ColourDepth::Sixteen, 16, setaf256, setab256); break;
        case Term::Xterm256: SetColours(caps, ColourDepth::Full256, 256, setaf256, setab256); break;
        // The indexed strings are passed here too, but the direct colour cases expect 38;2 and
        // 48;2 with red, green and blue values, which these strings cannot produce.
        case Term::Direct: SetColours(caps, ColourDepth::Direct, 256, setaf256, setab256); break;
    }
    SetGlyphs(caps, term == Term::LinuxConsole8);
    // Xterm8 and LinuxConsole8 share their colour strings, so this flag and the glyph choice above
    // make the difference: a bright full block is a reversed blank on the first, a bold block
    // glyph on the second.
    caps.reverseBrightBlocks = term == Term::Xterm8;
    return caps;
}

// Code page 437 text at a place, in one attribute.
struct Edit {
    int row, col;
    const char* text;
    // Foreground in the low four bits, background in the next three, blink in the top one: 0x97 is
    // blinking grey on blue.
    uint8_t attr;
};

// The moment the changed screen is drawn at.
enum class Phase { BlinkShown, BlinkDark, DisplayOff };

// One change to a screen and what it must send. `after` may be empty where the phase alone changes
// the picture, as for blinking text going dark.
struct Case {
    const char* name;
    Term term;
    std::vector<Edit> before;  // on the grey-on-black blank screen the terminal shows first
    std::vector<Edit> after;   // then changed, and drawn at `phase`
    Phase phase;
    // The second drawing's output only; what the first one sends is not compared.
    std::string bytes;
    // The view.blinking expected after the drawing: true for blinking text even in its dark half
    // with nothing sent, false for blinking blanks.
    bool blinks = false;
};

// Writes the edits in order, so a later one wins where two overlap. Bounds are not checked: an
// edit must end within the screen, and one that passes column 79 goes on in the next row.
void Apply(uint8_t* cells, const std::vector<Edit>& edits) {
    for (const Edit& e : edits)
        for (std::size_t k = 0; e.text[k] != '\0'; ++k) {
            // A cell is two bytes, character then attribute: row 5, column 10 is cell 410, so
            // bytes 820 and 821.
            const int i = e.row * ScreenCols + e.col + static_cast<int>(k);
            cells[i * 2] = static_cast<uint8_t>(e.text[k]);
            cells[i * 2 + 1] = e.attr;
        }
}

const std::string Block = "\xe2\x96\x88";  // U+2588, the full block
const std::string Sgr0 = "\x1b(B\x1b[m";
// Block, Sgr0 and this row must stay defined above Cases, which reads them while it is being
// initialised. An Edit keeps only the pointer into this string, not a copy.
const std::string BlankRow(ScreenCols, ' ');

// The strings rely on the state the first drawing leaves. At 16 colours that is a black background
// already set, no foreground set yet, and the cursor at row 24, column 0; so grey on black text
// sends \x1b[37m but no \x1b[40m. With the display off only columns 10 and 11 change, yet the
// erase covers 80 - 10 = 70 cells, because the rest of the row is blank too.
const Case Cases[] = {
    // the cursor
    {"one cell", Term::Xterm16, {}, {{5, 10, "A", 0x07}}, Phase::BlinkShown, "\x1b[6;11H\x1b[37mA"},
    {"a run", Term::Xterm16, {}, {{5, 10, "Hello", 0x07}}, Phase::BlinkShown, "\x1b[6;11H\x1b[37mHello"},
    {"nothing changed: nothing sent", Term::Xterm16, {{5, 10, "Hello", 0x07}}, {}, Phase::BlinkShown, ""},
    {"a short gap in the same colours is written again", Term::Xterm16, {},
     {{5, 10, "A", 0x07}, {5, 13, "B", 0x07}}, Phase::BlinkShown, "\x1b[6;11H\x1b[37mA  B"},
    {"a short gap in other colours is jumped", Term::Xterm16, {{5, 11, "  ", 0x10}},
     {{5, 10, "A", 0x07}, {5, 13, "B", 0x07}}, Phase::BlinkShown, "\x1b[6;11H\x1b[37mA\x1b[2CB"},
    {"a far jump on the row", Term::Xterm16, {}, {{5, 10, "A", 0x07}, {5, 60, "B", 0x07}}, Phase::BlinkShown,
     "\x1b[6;11H\x1b[37mA\x1b[61GB"},
    {"the next row", Term::Xterm16, {}, {{5, 10, "A", 0x07}, {6, 10, "B", 0x07}}, Phase::BlinkShown,
     "\x1b[6;11H\x1b[37mA\x1b[7;11HB"},
    {"where the last drawing left the cursor", Term::Xterm16, {}, {{24, 0, "A", 0x07}}, Phase::BlinkShown,
     "\x1b[37mA"},
    {"a cell past it: the gap first, then the colour", Term::Xterm16, {}, {{24, 1, "A", 0x07}},
     Phase::BlinkShown, " \x1b[37mA"},
    {"past the last column the cursor is not known", Term::Xterm16, {}, {{5, 79, "A", 0x07}, {6, 0, "B", 0x07}},
     Phase::BlinkShown, "\x1b[6;80H\x1b[37mA\x1b[7;1HB"},
    // blanks
    {"a blank row is erased", Term::Xterm16, {}, {{5, 0, BlankRow.c_str(), 0x10}},
     Phase::BlinkShown, "\x1b[6;1H\x1b[44m\x1b[80X"},
    {"fewer than 8 blanks are written", Term::Xterm16, {}, {{5, 10, "       ", 0x10}}, Phase::BlinkShown,
     "\x1b[6;11H\x1b[44m       "},
    {"without erasing, blanks are written", Term::Xterm16WithoutErase, {}, {{5, 10, "          ", 0x10}},
     Phase::BlinkShown, "\x1b[6;11H\x1b[44m          "},
    {"text in its background colour is a blank", Term::Xterm16, {}, {{5, 10, "A", 0x11}}, Phase::BlinkShown,
     "\x1b[6;11H\x1b[44m "},
    {"a blank keeps the foreground set", Term::Xterm16, {}, {{5, 10, "A", 0x07}, {5, 11, " B", 0x17}},
     Phase::BlinkShown, "\x1b[6;11H\x1b[37mA\x1b[44m B"},
    {"the display off: the blank run goes on over blanks", Term::Xterm16, {{5, 10, "Hi", 0x1E}}, {}, Phase::DisplayOff,
     "\x1b[6;11H\x1b[70X"},
    // blink
    {"blinking text in its shown half", Term::Xterm16, {}, {{5, 10, "A", 0x87}}, Phase::BlinkShown,
     "\x1b[6;11H\x1b[37mA", true},
    {"blinking text in its dark half", Term::Xterm16, {}, {{5, 10, "A", 0x87}}, Phase::BlinkDark, "", true},
    {"blinking text going dark", Term::Xterm16, {{5, 10, "AB", 0x97}}, {}, Phase::BlinkDark,
     "\x1b[6;11H\x1b[44m  ", true},
    {"blinking blanks do not blink", Term::Xterm16, {}, {{5, 10, "  ", 0x97}}, Phase::BlinkDark,
     "\x1b[6;11H\x1b[44m  "},
    // the full block
    {"a full block at 16 colours: a blank in its colour", Term::Xterm16, {}, {{5, 10, "\xDB", 0x0C}},
     Phase::BlinkShown, "\x1b[6;11H\x1b[101m "},
    {"a row of them is erased", Term::Xterm16, {}, {{5, 10, "\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB", 0x0C}},
     Phase::BlinkShown, "\x1b[6;11H\x1b[101m\x1b[8X"},
    {"a full block at 256 colours", Term::Xterm256, {}, {{5, 10, "\xDB", 0x0C}}, Phase::BlinkShown,
     "\x1b[6;11H\x1b[48;5;203m "},
    {"a full block in direct colour", Term::Direct, {}, {{5, 10, "\xDB", 0x0C}}, Phase::BlinkShown,
     "\x1b[6;11H\x1b[48;2;255;85;85m "},
    {"a full block at 8 colours: the block glyph", Term::Xterm8, {}, {{5, 10, "\xDB", 0x04}}, Phase::BlinkShown,
     "\x1b[6;11H\x1b[31m" + Block},
    {"a bright full block at 8 colours: a blank in bold reverse video", Term::Xterm8, {}, {{5, 10, "\xDB", 0x0C}},
     Phase::BlinkShown, "\x1b[6;11H\x1b[1m\x1b[7m\x1b[31m "},
    {"a run of them, whatever their backgrounds", Term::Xterm8, {}, {{5, 10, "\xDB\xDB", 0x0C}, {5, 12, "\xDB", 0x1C}},
     Phase::BlinkShown, "\x1b[6;11H\x1b[1m\x1b[7m\x1b[31m   "},
    {"after one, text and blanks start from sgr0; the foreground set is kept", Term::Xterm8, {},
     {{5, 10, "\xDB", 0x09}, {5, 11, "A", 0x07}, {5, 12, "\xDB", 0x0F}, {5, 13, " ", 0x10}}, Phase::BlinkShown,
     "\x1b[6;11H\x1b[1m\x1b[7m\x1b[34m" + std::string(" ") + Sgr0 + "\x1b[37m\x1b[40mA\x1b[1m\x1b[7m " +
         Sgr0 + "\x1b[44m "},
    {"the Linux console at 8 colours: a bold block", Term::LinuxConsole8, {}, {{5, 10, "\xDB", 0x0C}},
     Phase::BlinkShown, "\x1b[6;11H\x1b[1m\x1b[31m" + Block},
    {"a blinking bright block in its shown half", Term::Xterm8, {}, {{5, 10, "\xDB", 0x8C}}, Phase::BlinkShown,
     "\x1b[6;11H\x1b[1m\x1b[7m\x1b[31m ", true},
    {"a full block on monochrome", Term::Mono, {}, {{5, 10, "\xDB", 0x07}}, Phase::BlinkShown, "\x1b[6;11H" + Block},
    // colours
    {"a colour change at 16 colours", Term::Xterm16, {}, {{5, 10, "A", 0x1E}, {5, 11, "B", 0x07}},
     Phase::BlinkShown, "\x1b[6;11H\x1b[93m\x1b[44mA\x1b[37m\x1b[40mB"},
    {"256 colours", Term::Xterm256, {}, {{5, 10, "A", 0x1E}}, Phase::BlinkShown,
     "\x1b[6;11H\x1b[38;5;227m\x1b[48;5;19mA"},
    {"direct colour", Term::Direct, {}, {{5, 10, "A", 0x1E}}, Phase::BlinkShown,
     "\x1b[6;11H\x1b[38;2;255;255;85m\x1b[48;2;0;0;170mA"},
    {"8 colours: bright is bold, and dark again resets", Term::Xterm8, {}, {{5, 10, "A", 0x0F}, {5, 11, "B", 0x07}},
     Phase::BlinkShown, "\x1b[6;11H\x1b[1m\x1b[37mA" + Sgr0 + "\x1b[37m\x1b[40mB"},
    {"8 colours: foreground and background", Term::Xterm8, {}, {{5, 10, "A", 0x47}},
     Phase::BlinkShown, "\x1b[6;11H\x1b[37m\x1b[41mA"},
    {"monochrome: bright is bold, a background reverse", Term::Mono, {}, {{5, 10, "A", 0x0F}, {5, 11, "B", 0x70}},
     Phase::BlinkShown, "\x1b[6;11H" + Sgr0 + "\x1b[1mA" + Sgr0 + "\x1b[7mB"},
};

// Draws twice through one view: first the starting screen, then the changed one, whose bytes must
// match exactly. Each case gets its own view and cells, so no case depends on another.
TEST(ScreenDiff, BytesForEachChange) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        const TerminalCaps caps = CapsOf(c.term);
        // As the renderer leaves the terminal after clearing it: nothing known to be shown.
        TerminalView view;
        std::string cleared;
        // Called for what it records in the view; the bytes put in `cleared` are not checked.
        ResetAttributes(cleared, view, caps);
        view.row = view.col = 0;
        std::vector<uint8_t> cells(CellCount * 2);
        for (int i = 0; i < CellCount; ++i) {
            cells[i * 2] = ' ';
            cells[i * 2 + 1] = 0x07;
        }
        Apply(cells.data(), c.before);
        // Brings the view to the starting screen, with the display on and blinking text shown.
        // Without this step the next call would have a whole unknown screen to send, not just the
        // change.
        ScreenDiff({cells.data(), true, true}, caps, view);

        Apply(cells.data(), c.after);
        // DisplayOff gives false for both flags, BlinkDark turns off the second alone.
        const Frame frame{cells.data(), c.phase != Phase::DisplayOff, c.phase == Phase::BlinkShown};
        // This call also updates the view, so the two checks after it must stay behind it.
        EXPECT_EQ(ScreenDiff(frame, caps, view), c.bytes);
        EXPECT_EQ(view.blinking, c.blinks);
        // The view is now what the terminal shows: the same screen again needs nothing.
        EXPECT_EQ(ScreenDiff(frame, caps, view), "");
    }
}

}  // namespace
