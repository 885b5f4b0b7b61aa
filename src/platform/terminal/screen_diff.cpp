// The renderer's diff. terminfo's strings are expanded here with tiparm, which needs no terminal;
// nothing of ncurses' screen is used.
#include "platform/terminal/screen_diff.h"

#include <term.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/ground/cp437.h"

namespace platform::terminal {

namespace {

constexpr int MinEraseRun = 8;  // shorter runs of blanks are written

// Glyph in bits 0-7, foreground in 8-15, background in 16-23. The zero that a memset leaves in
// view.cells means unknown content, so no packed look may equal it.
Look Pack(uint8_t glyph, uint8_t fg, uint8_t bg) {
    return glyph | static_cast<uint32_t>(fg) << 8 | static_cast<uint32_t>(bg) << 16 | LookKnown;
}

uint8_t ForegroundOfLook(Look look) { return (look >> 8) & 0xFF; }
uint8_t BackgroundOfLook(Look look) { return (look >> 16) & 0xFF; }

// The bytes of one diff and the terminal they act on.
struct Drawing {
    const TerminalCaps& caps;
    // Kept in step with out: whatever bytes are appended, the view must record their effect, since
    // later cells send only differences from it.
    TerminalView& view;
    std::string out;
};

bool AttributesMatch(const Drawing& d, Look look) {
    const TerminalView& v = d.view;
    const uint8_t fg = ForegroundOfLook(look), bg = BackgroundOfLook(look);
    const bool blank = fg == AnyForeground;
    if (d.caps.depth == ColourDepth::None) {
        const int want = MonoOf(fg, bg);
        // A blank shows no ink, so only reverse video matters for it. The test for mono >= 0 is
        // needed because -1 & 2 is 2, and an unknown state would pass for reverse.
        return blank ? v.mono >= 0 && (v.mono & 2) == (want & 2) : v.mono == want;
    }
    const bool reversed = (look & LookReversed) != 0;
    if (v.reversed != reversed) return false;
    // A space in reverse video shows the foreground colour, so the background is not compared.
    if (reversed) return v.fg == ForegroundOf(fg, d.caps.depth).index && v.bold == 1;
    if (v.bg != d.caps.bgIndex[bg]) return false;
    if (blank) return true;
    const TerminalColour f = ForegroundOf(fg, d.caps.depth);
    return v.fg == f.index && (d.caps.depth != ColourDepth::Eight || v.bold == (f.bold ? 1 : 0));
}

// Sends only what differs from the view. Resets come before colours, because sgr0 loses both of
// them.
void SetAttributes(Drawing& d, Look look) {
    if (AttributesMatch(d, look)) return;
    const TerminalCaps& caps = d.caps;
    TerminalView& v = d.view;
    const uint8_t fg = ForegroundOfLook(look), bg = BackgroundOfLook(look);
    if (caps.depth == ColourDepth::None) {
        const int want = MonoOf(fg, bg);
        ResetAttributes(d.out, v, caps);
        if (want & 1) AppendCap(d.out, caps.bold);
        if (want & 2) AppendCap(d.out, caps.rev);
        v.mono = want;
        return;
    }
    if (look & LookReversed) {
        if (v.bold != 1) {
            AppendCap(d.out, caps.bold);
            v.bold = 1;
        }
        if (!v.reversed) {
            AppendCap(d.out, caps.rev);
            v.reversed = true;
        }
        const uint8_t index = ForegroundOf(fg, caps.depth).index;
        if (v.fg != index) {
            d.out += caps.fg[fg];
            v.fg = index;
        }
        return;
    }
    // The reset sets fg and bg to -1, so the background, and for a visible glyph the foreground,
    // are sent again below.
    if (v.reversed) ResetAttributes(d.out, v, caps);
    const bool blank = fg == AnyForeground;
    if (!blank) {
        const TerminalColour f = ForegroundOf(fg, caps.depth);
        if (caps.depth == ColourDepth::Eight && v.bold != (f.bold ? 1 : 0)) {
            // Bold is taken off with sgr0. A bold of -1 (unknown) resets too, which makes the
            // state certain before bold is added or left off.
            if (v.bold != 0) ResetAttributes(d.out, v, caps);
            if (f.bold) {
                AppendCap(d.out, caps.bold);
                v.bold = 1;
            }
        }
        if (v.fg != f.index) {
            d.out += caps.fg[fg];
            v.fg = f.index;
        }
    }
    const uint8_t b = caps.bgIndex[bg];
    if (v.bg != b) {
        d.out += caps.bg[bg];
        v.bg = b;
    }
}

void AppendGlyph(Drawing& d, Look look) {
    const uint8_t g = look & 0xFF;
    d.out.append(d.caps.glyphs[g], d.caps.glyphLength[g]);
}

void MoveTo(Drawing& d, int row, int col) {
    TerminalView& v = d.view;
    if (v.row == row && v.col == col) return;
    // From column 10 to 13, the cells 10, 11 and 12 are written again, provided their content is
    // known and the attributes now set suit each one.
    if (v.row == row && v.col >= 0 && col > v.col && col - v.col <= 4) {
        // A short gap of cells that need no attribute change is cheaper written again than jumped.
        bool same = true;
        for (int c = v.col; c < col && same; ++c) {
            const Look shown = v.cells[row * ScreenCols + c];
            same = shown != 0 && AttributesMatch(d, shown);
        }
        if (same) {
            for (int c = v.col; c < col; ++c) AppendGlyph(d, v.cells[row * ScreenCols + c]);
            v.col = col;
            return;
        }
    }
    // The shortest move wins. With xterm's strings, going from column 34 to 40 in row 4 costs 7
    // bytes by cup, 5 by hpa and 4 by cuf. The last two need a known position in the same row.
    // Each tiparm result is copied at once, as the next call may overwrite it.
    std::string move;
    AppendCap(move, tiparm(d.caps.cup, row, col));
    if (v.row == row && v.col >= 0) {
        std::string other;
        if (d.caps.hpa != nullptr) AppendCap(other, tiparm(d.caps.hpa, col));
        if (!other.empty() && other.size() < move.size()) move = other;
        other.clear();
        if (d.caps.cuf != nullptr && col > v.col) AppendCap(other, tiparm(d.caps.cuf, col - v.col));
        if (!other.empty() && other.size() < move.size()) move = other;
    }
    d.out += move;
    v.row = row;
    v.col = col;
}

// The caller records the look in view.cells. After a write in the last column the position is -1,
// so the next MoveTo has to use cup.
void DrawCell(Drawing& d, int i, Look look) {
    const int row = i / ScreenCols, col = i % ScreenCols;
    MoveTo(d, row, col);
    SetAttributes(d, look);
    AppendGlyph(d, look);
    // In the terminal's last column the cursor's place after the write differs between terminals.
    if (col + 1 >= d.view.cols) d.view.row = d.view.col = -1;
    else ++d.view.col;
}

// Blanks from cell i on: erased in place (the cursor stays), as they look.
void EraseRun(Drawing& d, int i, int run, Look look) {
    MoveTo(d, i / ScreenCols, i % ScreenCols);
    // The erase fills with the current background, so that must be set first. The caller has
    // checked that ech exists.
    SetAttributes(d, look);
    AppendCap(d.out, tiparm(d.caps.ech, run));
    for (int k = 0; k < run; ++k) d.view.cells[i + k] = look;
}

}  // namespace

void SetColours(TerminalCaps& caps, ColourDepth depth, int terminfoColours, const char* setaf, const char* setab) {
    caps.depth = depth;
    // terminfo's own strings where its entry covers the colours used; the terminal's answer told
    // us of the rest, which every terminal giving that answer takes in these forms.
    const int needed = depth == ColourDepth::Full256 ? 256 : depth == ColourDepth::Sixteen ? 16 : 8;
    // At depth Sixteen with a terminfo entry of 8 colours, 8 < 16 and the sequences are built
    // here.
    const bool ownForms = depth == ColourDepth::Direct || terminfoColours < needed;
    // Where bright colours can be backgrounds, LookOf can turn a full block into a blank on its
    // foreground colour.
    caps.fullBlocks = depth == ColourDepth::Direct || depth == ColourDepth::Full256 || depth == ColourDepth::Sixteen;
    for (int c = 0; c < 16; ++c) {
        const uint8_t pc = static_cast<uint8_t>(c);
        std::string& fg = caps.fg[c];
        std::string& bg = caps.bg[c];
        uint8_t& bgIndex = caps.bgIndex[c];
        fg.clear();
        bg.clear();
        bgIndex = caps.fullBlocks || c < 8 ? BackgroundOf(pc, depth) : 0;
        if (caps.fullBlocks && c >= 8)
            bgIndex = depth == ColourDepth::Sixteen ? AnsiOfPc[c] : ForegroundOf(pc, depth).index;
        if (depth == ColourDepth::Direct) {
            // Red, green and blue from the high byte down: 0xAA5500 gives 170;85;0.
            const uint32_t rgb = VgaRgbOfPc[c];
            char seq[40];
            std::snprintf(seq, sizeof seq, "\x1b[38;2;%u;%u;%um", rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF);
            fg = seq;
            std::snprintf(seq, sizeof seq, "\x1b[48;2;%u;%u;%um", rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF);
            bg = seq;
        } else if (ownForms) {
            const int f = ForegroundOf(pc, depth).index, b = bgIndex;
            char seq[24];
            // Outside the 256-colour form, index 3 becomes 33 as foreground and 43 as background,
            // index 12 becomes 94 and 104.
            if (depth == ColourDepth::Full256) std::snprintf(seq, sizeof seq, "\x1b[38;5;%dm", f);
            else std::snprintf(seq, sizeof seq, "\x1b[%dm", f < 8 ? 30 + f : 90 + f - 8);
            fg = seq;
            if (depth == ColourDepth::Full256) std::snprintf(seq, sizeof seq, "\x1b[48;5;%dm", b);
            else std::snprintf(seq, sizeof seq, "\x1b[%dm", b < 8 ? 40 + b : 100 + b - 8);
            if (c < 8 || caps.fullBlocks) bg = seq;
        } else {
            if (setaf != nullptr) AppendCap(fg, tiparm(setaf, ForegroundOf(pc, depth).index));
            if ((c < 8 || caps.fullBlocks) && setab != nullptr) AppendCap(bg, tiparm(setab, bgIndex));
        }
    }
}

void SetGlyphs(TerminalCaps& caps, bool linuxConsole) {
    for (int c = 0; c < 256; ++c)
        caps.glyphLength[c] =
            static_cast<uint8_t>(EncodeUtf8(CellGlyph(static_cast<uint8_t>(c), linuxConsole), caps.glyphs[c]));
}

// With the foreground left out, a space with attribute 0x17 and one with 0x1E have the same look,
// and changing one to the other sends nothing.
Look BlankLook(uint8_t bg) { return Pack(' ', AnyForeground, bg); }

// Blinking, the display switched off and invisible text all come down to a blank in the
// background colour.
Look LookOf(const Frame& frame, int i, const TerminalCaps& caps, bool* blinks) {
    if (!frame.displayOn) return BlankLook(0);
    const uint8_t ch = frame.cells[i * 2], attr = frame.cells[i * 2 + 1];
    const uint8_t fg = attr & 15, bg = (attr >> 4) & 7;
    // Tested before the blink bit: such a cell looks the same in both phases and must not keep the
    // blink timer running.
    if (Cp437Glyph[ch] == U' ' || fg == bg) return BlankLook(bg);
    if (attr & 0x80) {
        // Set in the hidden phase too, or the timer would stop with the text gone.
        if (blinks != nullptr) *blinks = true;
        if (!frame.blinkShown) return BlankLook(bg);
    }
    // The board's cells: a blank shows no seams between rows and copies as a blank.
    if (ch == 0xDB && caps.fullBlocks) return BlankLook(fg);
    if (ch == 0xDB && (fg & 8) && caps.reverseBrightBlocks) return Pack(' ', fg, 0) | LookReversed;
    return Pack(ch, fg, bg);
}

// Bit 0 is bold, bit 1 reverse: attribute 0x1F (foreground 15, background 1) gives 3.
int MonoOf(uint8_t fg, uint8_t bg) { return (fg != AnyForeground && (fg & 8) ? 1 : 0) | (bg != 0 ? 2 : 0); }

// Leaves out terminfo's padding marks, so "\x1b[H$<50>" adds only "\x1b[H". A null string, a
// capability the terminal lacks, adds nothing.
void AppendCap(std::string& out, const char* s) {
    if (s == nullptr) return;
    for (const char* p = s; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* end = std::strchr(p, '>');
            if (end != nullptr) {
                p = end;
                continue;
            }
        }
        out += *p;
    }
}

// Sends nothing; -1 equals no wanted value, so the next cell sets what it needs.
void ForgetAttributes(TerminalView& view) {
    view.fg = view.bg = view.bold = view.mono = -1;
    view.reversed = false;
}

void ResetAttributes(std::string& out, TerminalView& view, const TerminalCaps& caps) {
    AppendCap(out, caps.sgr0);
    // sgr0 brings back the terminal's default colours, which need not be any of the 16, so both
    // count as unknown while bold and reverse are known to be off.
    view.fg = view.bg = -1;
    view.bold = 0;
    view.mono = 0;
    view.reversed = false;
}

// The view is updated as though the bytes had been sent, so the caller must send the whole result,
// in order.
std::string ScreenDiff(const Frame& frame, const TerminalCaps& caps, TerminalView& view) {
    Drawing d{caps, view, {}};
    view.blinking = false;
    for (int i = 0; i < CellCount; ++i) {
        const Look look = LookOf(frame, i, caps, &view.blinking);
        if (look == view.cells[i]) continue;
        // The run may take in cells that already look right. Runs that are too short fall through
        // and are written cell by cell.
        if (ForegroundOfLook(look) == AnyForeground && caps.ech != nullptr) {
            int run = 1;
            while (i % ScreenCols + run < ScreenCols && LookOf(frame, i + run, caps, &view.blinking) == look) ++run;
            if (run >= MinEraseRun) {
                EraseRun(d, i, run, look);
                // The loop's own ++i adds the last step: a run of 20 from cell 100 sets i to 119,
                // and 120 comes next.
                i += run - 1;
                continue;
            }
        }
        DrawCell(d, i, look);
        view.cells[i] = look;
    }
    // A member is not moved implicitly on return; without std::move the string would be copied.
    return std::move(d.out);
}

}  // namespace platform::terminal
