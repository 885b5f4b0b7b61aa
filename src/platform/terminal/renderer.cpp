// The 80 x 25 cell buffer on the terminal: only cells that look different from what the terminal
// shows are sent, with the shortest cursor move and only the colour changes they need.
#include <curses.h>
#include <term.h>
#include <unistd.h>
#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ground/colours.h"
#include "platform/ground/cp437.h"
#include "platform/terminal/session.h"

namespace platform::terminal {

namespace {

constexpr int ScreenRows = 25, ScreenCols = 80, CellCount = ScreenRows * ScreenCols;
constexpr int BlinkMs = 267;  // the PC's blink: about 267 ms shown, 267 ms background only
constexpr uint32_t Valid = 1u << 24;
constexpr uint8_t AnyForeground = 0xFF;  // a blank: only its background shows
constexpr int MinEraseRun = 8;            // shorter runs of blanks are written

std::string Output;
const uint8_t* Cells = nullptr;
ColourDepth Depth = ColourDepth::Sixteen;
int Rows = ScreenRows, Cols = ScreenCols;
bool Small = false;
bool DisplayOn = true;
bool CursorWanted = true;  // the PC starts with its underline cursor
int CursorShown = -1;      // what the terminal shows: 1, 0, or -1 not known
bool Blinking = false;     // some cell on the screen blinks
int64_t BlinkEpoch = 0;

// What each cell shows now: glyph | foreground << 8 | background << 16 | Valid; 0: not known.
uint32_t Shown[CellCount];

// The terminal's cursor and attributes as we left them; -1: not known.
int CurRow = -1, CurCol = -1;
int CurFg = -1, CurBg = -1, CurBold = -1, CurMono = -1;

// terminfo strings (nullptr when the terminal lacks them)
const char *Cup, *Hpa, *Cuf, *Ech, *Sgr0, *Bold, *Reverse, *Blink, *Clear, *Civis, *Cnorm, *Rmam, *Smam, *Rmkx,
    *Rmcup;
bool HasCursorStyle = false;  // DECSCUSR (terminfo's Ss)
std::string FgSeq[16], BgSeq[16];
uint8_t BgIndex[16];       // what the terminal's background is set to for each PC colour
bool FullBlocks = false;  // a full block can be drawn as a blank in its colour: every background exists
char Glyphs[256][4];
uint8_t GlyphLength[256];

const char* Cap(const char* name) {
    char* s = tigetstr(name);
    return (s == nullptr || s == reinterpret_cast<char*>(-1)) ? nullptr : s;
}

// Appends a terminfo string without its padding ("$<5>"): a terminal emulator needs no delays.
void AppendTo(std::string& out, const char* s) {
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

void Append(const char* s) { AppendTo(Output, s); }

void ForgetAttributes() { CurFg = CurBg = CurBold = CurMono = -1; }

void ResetAttributes() {
    Append(Sgr0);
    CurFg = CurBg = -1;
    CurBold = 0;
    CurMono = 0;
}

uint32_t Pack(uint8_t glyph, uint8_t fg, uint8_t bg) {
    return glyph | static_cast<uint32_t>(fg) << 8 | static_cast<uint32_t>(bg) << 16 | Valid;
}

uint32_t Blank(uint8_t bg) { return Pack(' ', AnyForeground, bg); }

// How a cell looks at this moment: blinking, the display switched off and invisible text all come
// down to a blank in the background colour.
uint32_t LookOf(int i, bool blinkShown) {
    if (!DisplayOn) return Blank(0);
    const uint8_t ch = Cells[i * 2], attr = Cells[i * 2 + 1];
    const uint8_t fg = attr & 15, bg = (attr >> 4) & 7;
    if (Cp437Glyph[ch] == U' ' || fg == bg) return Blank(bg);
    if (attr & 0x80) {
        Blinking = true;
        if (!blinkShown) return Blank(bg);
    }
    // The board's cells: a blank shows no seams between rows and copies as a blank.
    if (ch == 0xDB && FullBlocks) return Blank(fg);
    return Pack(ch, fg, bg);
}

// Monochrome: bright as bold, any background as reverse video.
int MonoOf(uint8_t fg, uint8_t bg) { return (fg != AnyForeground && (fg & 8) ? 1 : 0) | (bg != 0 ? 2 : 0); }

bool AttributesMatch(uint8_t fg, uint8_t bg) {
    const bool blank = fg == AnyForeground;
    if (Depth == ColourDepth::None) {
        const int want = MonoOf(fg, bg);
        return blank ? CurMono >= 0 && (CurMono & 2) == (want & 2) : CurMono == want;
    }
    if (CurBg != BgIndex[bg]) return false;
    if (blank) return true;
    const TerminalColour f = ForegroundOf(fg, Depth);
    return CurFg == f.index && (Depth != ColourDepth::Eight || CurBold == (f.bold ? 1 : 0));
}

void SetAttributes(uint8_t fg, uint8_t bg) {
    if (AttributesMatch(fg, bg)) return;
    if (Depth == ColourDepth::None) {
        const int want = MonoOf(fg, bg);
        ResetAttributes();
        if (want & 1) Append(Bold);
        if (want & 2) Append(Reverse);
        CurMono = want;
        return;
    }
    const bool blank = fg == AnyForeground;
    if (!blank) {
        const TerminalColour f = ForegroundOf(fg, Depth);
        if (Depth == ColourDepth::Eight && CurBold != (f.bold ? 1 : 0)) {
            if (CurBold != 0) ResetAttributes();
            if (f.bold) {
                Append(Bold);
                CurBold = 1;
            }
        }
        if (CurFg != f.index) {
            Output += FgSeq[fg];
            CurFg = f.index;
        }
    }
    const uint8_t b = BgIndex[bg];
    if (CurBg != b) {
        Output += BgSeq[bg];
        CurBg = b;
    }
}

void AppendGlyph(uint32_t look) {
    const uint8_t g = look & 0xFF;
    Output.append(Glyphs[g], GlyphLength[g]);
}

void MoveTo(int row, int col) {
    if (CurRow == row && CurCol == col) return;
    if (CurRow == row && CurCol >= 0 && col > CurCol && col - CurCol <= 4) {
        // A short gap of cells that need no attribute change is cheaper written again than jumped.
        bool same = true;
        for (int c = CurCol; c < col && same; ++c) {
            const uint32_t v = Shown[row * ScreenCols + c];
            same = v != 0 && AttributesMatch((v >> 8) & 0xFF, (v >> 16) & 0xFF);
        }
        if (same) {
            for (int c = CurCol; c < col; ++c) AppendGlyph(Shown[row * ScreenCols + c]);
            CurCol = col;
            return;
        }
    }
    std::string move;
    AppendTo(move, tiparm(Cup, row, col));
    if (CurRow == row && CurCol >= 0) {
        std::string other;
        if (Hpa != nullptr) AppendTo(other, tiparm(Hpa, col));
        if (!other.empty() && other.size() < move.size()) move = other;
        other.clear();
        if (Cuf != nullptr && col > CurCol) AppendTo(other, tiparm(Cuf, col - CurCol));
        if (!other.empty() && other.size() < move.size()) move = other;
    }
    Output += move;
    CurRow = row;
    CurCol = col;
}

void DrawCell(int i, uint32_t look) {
    const int row = i / ScreenCols, col = i % ScreenCols;
    MoveTo(row, col);
    SetAttributes((look >> 8) & 0xFF, (look >> 16) & 0xFF);
    AppendGlyph(look);
    // In the terminal's last column the cursor's place after the write differs between terminals.
    if (col + 1 >= Cols) CurRow = CurCol = -1;
    else ++CurCol;
}

// Blanks from cell i on: erased in place (the cursor stays), as they look.
void EraseRun(int i, int run, uint32_t look) {
    MoveTo(i / ScreenCols, i % ScreenCols);
    SetAttributes(AnyForeground, (look >> 16) & 0xFF);
    Append(tiparm(Ech, run));
    for (int k = 0; k < run; ++k) Shown[i + k] = look;
}

void ShowCursor(bool visible) {
    if (CursorShown == (visible ? 1 : 0)) return;
    SyncForCurses();
    FlushOutput();
    curs_set(visible ? 1 : 0);
    CursorShown = visible ? 1 : 0;
}

// The notice in the longest form the terminal's width holds, each one saying what to do: enlarge
// the window, or end kbm with one of the keys it still takes.
constexpr const char* SmallNotices[] = {
    "Terminal too small: kbm needs 80 x 25, this one is %d x %d; enlarge it, or end kbm with Esc, q, "
    "Ctrl+C, F10 or Ctrl+\\",
    "kbm needs 80 x 25, this is %d x %d: enlarge it; Esc, q, Ctrl+C, F10, Ctrl+\\ quit",
    "kbm needs 80 x 25: enlarge it; Esc, q, Ctrl+C, F10, Ctrl+\\ quit",
    "kbm needs 80 x 25: enlarge it; Esc q Ctrl+C F10 Ctrl+\\ quit",
    "kbm needs 80 x 25; Esc q Ctrl+C F10 Ctrl+\\ quit",
    "kbm needs 80 x 25",
};
// Inside tmux, whose status line takes the 25th row of an 80 x 25 window.
constexpr const char* TmuxHints[] = {
    "tmux's status line takes a row: \"tmux set status off\" gives it to kbm",
    "a 25th row: tmux set status off",
    "tmux set status off",
};

template <std::size_t N>
void DrawNoticeLine(int row, const char* const (&forms)[N]) {
    char text[160] = "";
    for (const char* form : forms) {
        std::snprintf(text, sizeof text, form, Cols, Rows);
        if (std::strlen(text) <= static_cast<std::size_t>(Cols)) break;
    }
    const std::size_t n = std::strlen(text) < static_cast<std::size_t>(Cols) ? std::strlen(text) : Cols;
    Append(tiparm(Cup, row, 0));
    Output.append(text, n);
}

void DrawSmallNotice() {
    DrawNoticeLine(0, SmallNotices);
    const char* tmux = std::getenv("TMUX");
    if (tmux != nullptr && *tmux != '\0' && Rows > 1) DrawNoticeLine(1, TmuxHints);
    CurRow = CurCol = -1;
}

void FullRedraw() {
    ResetAttributes();
    Append(Clear);
    CurRow = CurCol = 0;
    std::memset(Shown, 0, sizeof Shown);
    if (Small) {
        DrawSmallNotice();
        FlushOutput();
        ShowCursor(false);
        return;
    }
    ShowScreen();
}

}  // namespace

void InitRenderer(ColourDepth depth, int terminfoColours) {
    Depth = depth;
    Cup = Cap("cup");
    Hpa = Cap("hpa");
    Cuf = Cap("cuf");
    // Erasing a run of blanks is cheaper than writing it, where erased cells take the background.
    Ech = tigetflag("bce") > 0 ? Cap("ech") : nullptr;
    Sgr0 = Cap("sgr0");
    Bold = Cap("bold");
    Reverse = Cap("rev");
    Blink = Cap("blink");
    Clear = Cap("clear");
    Civis = Cap("civis");
    Cnorm = Cap("cnorm");
    Rmam = Cap("rmam");
    Smam = Cap("smam");
    Rmkx = Cap("rmkx");
    Rmcup = Cap("rmcup");
    HasCursorStyle = Cap("Ss") != nullptr;
    const char* setaf = Cap("setaf");
    const char* setab = Cap("setab");
    // terminfo's own strings where its entry covers the colours used; the terminal's answer told
    // us of the rest, which every terminal giving that answer takes in these forms.
    const int needed = Depth == ColourDepth::Full256 ? 256 : Depth == ColourDepth::Sixteen ? 16 : 8;
    const bool ownForms = Depth == ColourDepth::Direct || terminfoColours < needed;
    FullBlocks = Depth == ColourDepth::Direct || Depth == ColourDepth::Full256 || Depth == ColourDepth::Sixteen;
    for (int c = 0; c < 16; ++c) {
        const uint8_t pc = static_cast<uint8_t>(c);
        FgSeq[c].clear();
        BgSeq[c].clear();
        BgIndex[c] = FullBlocks || c < 8 ? BackgroundOf(pc, Depth) : 0;
        if (FullBlocks && c >= 8)
            BgIndex[c] = Depth == ColourDepth::Sixteen ? AnsiOfPc[c] : ForegroundOf(pc, Depth).index;
        if (Depth == ColourDepth::Direct) {
            const uint32_t rgb = VgaRgbOfPc[c];
            char seq[40];
            std::snprintf(seq, sizeof seq, "\x1b[38;2;%u;%u;%um", rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF);
            FgSeq[c] = seq;
            std::snprintf(seq, sizeof seq, "\x1b[48;2;%u;%u;%um", rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF);
            BgSeq[c] = seq;
        } else if (ownForms) {
            const int fg = ForegroundOf(pc, Depth).index, bg = BgIndex[c];
            char seq[24];
            if (Depth == ColourDepth::Full256) std::snprintf(seq, sizeof seq, "\x1b[38;5;%dm", fg);
            else std::snprintf(seq, sizeof seq, "\x1b[%dm", fg < 8 ? 30 + fg : 90 + fg - 8);
            FgSeq[c] = seq;
            if (Depth == ColourDepth::Full256) std::snprintf(seq, sizeof seq, "\x1b[48;5;%dm", bg);
            else std::snprintf(seq, sizeof seq, "\x1b[%dm", bg < 8 ? 40 + bg : 100 + bg - 8);
            if (c < 8 || FullBlocks) BgSeq[c] = seq;
        } else {
            if (setaf != nullptr) AppendTo(FgSeq[c], tiparm(setaf, ForegroundOf(pc, Depth).index));
            if ((c < 8 || FullBlocks) && setab != nullptr) AppendTo(BgSeq[c], tiparm(setab, BgIndex[c]));
        }
    }
    const bool console = Family == KeyFamily::LinuxConsole;
    for (int c = 0; c < 256; ++c)
        GlyphLength[c] = static_cast<uint8_t>(EncodeUtf8(CellGlyph(static_cast<uint8_t>(c), console), Glyphs[c]));
    Output.reserve(16384);
    BlinkEpoch = MonotonicMs();
    ForgetAttributes();
    CursorShown = -1;
}

bool IsMonochrome() { return Depth == ColourDepth::None; }

void AttachCells(const uint8_t* cells) { Cells = cells; }

void Out(const char* bytes) { Append(bytes); }

void FlushOutput() {
    std::size_t done = 0;
    while (!TerminalGone && done < Output.size()) {
        const ssize_t n = write(TtyFd, Output.data() + done, Output.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{TtyFd, POLLOUT, 0};
            poll(&p, 1, 1000);
        } else {
            TerminalGone = true;  // EIO: the terminal hung up
        }
    }
    Output.clear();
}

void DisableAutowrap() { Append(Rmam); }

void SyncForCurses() {
    Append(Sgr0);
    Append(tiparm(Cup, 0, 0));
    ForgetAttributes();
    CurRow = CurCol = 0;
}

void ApplySize(int rows, int cols) {
    Rows = rows;
    Cols = cols;
    Small = rows < ScreenRows || cols < ScreenCols;
    FullRedraw();
}

bool TooSmall() { return Small; }

void ShowScreen() {
    if (!Running || TerminalGone) return;
    if (Small || Cells == nullptr) {
        FlushOutput();
        return;
    }
    const bool blinkShown = (MonotonicMs() - BlinkEpoch) / BlinkMs % 2 == 0;
    Blinking = false;
    const bool cursorVisible = CursorWanted && DisplayOn;
    if (!cursorVisible) ShowCursor(false);
    for (int i = 0; i < CellCount; ++i) {
        const uint32_t look = LookOf(i, blinkShown);
        if (look == Shown[i]) continue;
        if ((look >> 8 & 0xFF) == AnyForeground && Ech != nullptr) {
            int run = 1;
            while (i % ScreenCols + run < ScreenCols && LookOf(i + run, blinkShown) == look) ++run;
            if (run >= MinEraseRun) {
                EraseRun(i, run, look);
                i += run - 1;
                continue;
            }
        }
        DrawCell(i, look);
        Shown[i] = look;
    }
    FlushOutput();
    if (cursorVisible) ShowCursor(true);
}

int MsToNextBlinkChange(int64_t now) {
    if (!Blinking || !DisplayOn || Small || Cells == nullptr) return -1;
    return BlinkMs - static_cast<int>((now - BlinkEpoch) % BlinkMs);
}

void SetDisplayOn(bool on) { DisplayOn = on; }

void SetCursorWanted(bool visible) {
    if (visible && !CursorWanted && HasCursorStyle) Append("\x1b[0 q");  // the terminal's own cursor shape
    CursorWanted = visible;
}

// After the terminal was handed to someone else: show the cursor state we want again.
void ReapplyCursor() {
    const bool visible = CursorWanted && DisplayOn && !Small;
    Append(visible ? Cnorm : Civis);
    CursorShown = visible ? 1 : 0;
}

bool ScreenVanishesAtEnd() { return Rmcup != nullptr; }

void DrawFinalScreen() {
    if (Cells == nullptr || TerminalGone) return;
    for (int row = 0; row < ScreenRows; ++row) {
        int last = -1;  // the colours and blink the run so far is drawn with
        for (int col = 0; col < ScreenCols; ++col) {
            const int i = row * ScreenCols + col;
            uint8_t ch = Cells[i * 2];
            const uint8_t attr = Cells[i * 2 + 1];
            uint8_t fg = attr & 15, bg = (attr >> 4) & 7;
            if (ch == 0xDB && FullBlocks && !(attr & 0x80)) {
                ch = ' ';
                bg = fg;
            }
            const int look = fg | bg << 4 | (attr & 0x80) << 1;
            if (look != last) {
                last = look;
                Append(Sgr0);
                if (Depth == ColourDepth::None) {
                    const int mono = MonoOf(fg, bg);
                    if (mono & 1) Append(Bold);
                    if (mono & 2) Append(Reverse);
                } else {
                    if (Depth == ColourDepth::Eight && ForegroundOf(fg, Depth).bold) Append(Bold);
                    Output += FgSeq[fg];
                    Output += BgSeq[bg];
                }
                if (attr & 0x80) Append(Blink);
            }
            AppendGlyph(ch);
        }
        Append(Sgr0);
        Output += "\r\n";
    }
    ForgetAttributes();
    CurRow = CurCol = -1;
    FlushOutput();
}

std::string ModesRestore() {
    std::string s;
    AppendTo(s, Sgr0);
    AppendTo(s, Smam);
    AppendTo(s, Cnorm);
    return s;
}

std::string CursorAfterEnd() {
    if (Rmcup != nullptr || Cells == nullptr || Small) return "";
    for (int i = 0; i < CellCount; ++i)
        if (LookOf(i, true) != Blank(0)) return "";
    std::string s;
    AppendTo(s, tiparm(Cup, 0, 0));
    return s;
}

std::string RestoreSequence(int protocolPushes) {
    std::string s = "\x18";  // CAN: ends any escape sequence a signal cut short
    s += ProtocolPop(protocolPushes);
    s += ModesRestore();
    AppendTo(s, Rmkx);
    // Without an alternate screen (the Linux console) our screen would stay, with the shell's prompt
    // landing in it wherever the cursor was: cleared in the plain attributes instead, as Finish leaves it.
    AppendTo(s, Rmcup != nullptr ? Rmcup : Clear);
    return s;
}

}  // namespace platform::terminal
