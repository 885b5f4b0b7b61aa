// The 80 x 25 cell buffer on the terminal: the diff (screen_diff.h) sent, the cursor shown or
// hidden through ncurses, and the terminal's size, blinking and end.
#include <curses.h>
#include <term.h>
#include <unistd.h>
#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ground/colours.h"
#include "platform/terminal/screen_diff.h"
#include "platform/terminal/session.h"

namespace platform::terminal {

namespace {

constexpr int BlinkMs = 267;  // the PC's blink: about 267 ms shown, 267 ms background only

const char* Cap(const char* name) {
    char* s = tigetstr(name);
    return (s == nullptr || s == reinterpret_cast<char*>(-1)) ? nullptr : s;
}

void Append(const char* s) { AppendCap(Term.Output, s); }

void AppendGlyph(uint8_t code) { Term.Output.append(Term.Caps.glyphs[code], Term.Caps.glyphLength[code]); }

Frame FrameNow(bool blinkShown) { return {Term.Cells, Term.DisplayOn, blinkShown}; }

void ShowCursor(bool visible) {
    if (Term.CursorShown == (visible ? 1 : 0)) return;
    SyncForCurses();
    FlushOutput();
    curs_set(visible ? 1 : 0);
    Term.CursorShown = visible ? 1 : 0;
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
        std::snprintf(text, sizeof text, form, Term.View.cols, Term.Rows);
        if (std::strlen(text) <= static_cast<std::size_t>(Term.View.cols)) break;
    }
    const std::size_t cols = static_cast<std::size_t>(Term.View.cols);
    const std::size_t n = std::strlen(text) < cols ? std::strlen(text) : cols;
    Append(tiparm(Term.Caps.cup, row, 0));
    Term.Output.append(text, n);
}

void DrawSmallNotice() {
    DrawNoticeLine(0, SmallNotices);
    const char* tmux = std::getenv("TMUX");
    if (tmux != nullptr && *tmux != '\0' && Term.Rows > 1) DrawNoticeLine(1, TmuxHints);
    Term.View.row = Term.View.col = -1;
}

void FullRedraw() {
    ResetAttributes(Term.Output, Term.View, Term.Caps);
    Append(Term.Clear);
    Term.View.row = Term.View.col = 0;
    std::memset(Term.View.cells, 0, sizeof Term.View.cells);
    if (Term.Small) {
        DrawSmallNotice();
        FlushOutput();
        ShowCursor(false);
        return;
    }
    ShowScreen();
}

}  // namespace

void InitRenderer(ColourDepth depth, int terminfoColours) {
    Term.Caps.cup = Cap("cup");
    Term.Caps.hpa = Cap("hpa");
    Term.Caps.cuf = Cap("cuf");
    // Erasing a run of blanks is cheaper than writing it, where erased cells take the background.
    Term.Caps.ech = tigetflag("bce") > 0 ? Cap("ech") : nullptr;
    Term.Caps.sgr0 = Cap("sgr0");
    Term.Caps.bold = Cap("bold");
    Term.Caps.rev = Cap("rev");
    Term.Blink = Cap("blink");
    Term.Clear = Cap("clear");
    Term.Civis = Cap("civis");
    Term.Cnorm = Cap("cnorm");
    Term.Rmam = Cap("rmam");
    Term.Smam = Cap("smam");
    Term.Rmkx = Cap("rmkx");
    Term.Rmcup = Cap("rmcup");
    Term.HasCursorStyle = Cap("Ss") != nullptr;
    SetColours(Term.Caps, depth, terminfoColours, Cap("setaf"), Cap("setab"));
    SetGlyphs(Term.Caps, Term.Family == KeyFamily::LinuxConsole);
    Term.Caps.reverseBrightBlocks = depth == ColourDepth::Eight && Term.Family != KeyFamily::LinuxConsole &&
                                    Term.Caps.bold != nullptr && Term.Caps.rev != nullptr;
    Term.Output.reserve(16384);
    Term.BlinkEpoch = MonotonicMs();
    ForgetAttributes(Term.View);
    Term.CursorShown = -1;
}

bool IsMonochrome() { return Term.Caps.depth == ColourDepth::None; }

void AttachCells(const uint8_t* cells) { Term.Cells = cells; }

void Out(const char* bytes) { Append(bytes); }

void FlushOutput() {
    std::size_t done = 0;
    while (!Term.TerminalGone && done < Term.Output.size()) {
        const ssize_t n = write(Term.TtyFd, Term.Output.data() + done, Term.Output.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{Term.TtyFd, POLLOUT, 0};
            poll(&p, 1, 1000);
        } else {
            Term.TerminalGone = true;  // EIO: the terminal hung up
        }
    }
    Term.Output.clear();
}

void DisableAutowrap() { Append(Term.Rmam); }

void SyncForCurses() {
    Append(Term.Caps.sgr0);
    Append(tiparm(Term.Caps.cup, 0, 0));
    ForgetAttributes(Term.View);
    Term.View.row = Term.View.col = 0;
}

void ApplySize(int rows, int cols) {
    Term.Rows = rows;
    Term.View.cols = cols;
    Term.Small = rows < ScreenRows || cols < ScreenCols;
    FullRedraw();
}

bool TooSmall() { return Term.Small; }

void RepaintAll() {
    if (Term.Small) return;  // the notice has no colours
    ResetAttributes(Term.Output, Term.View, Term.Caps);
    std::memset(Term.View.cells, 0, sizeof Term.View.cells);
    ShowScreen();
}

void ShowScreen() {
    if (!Term.Running || Term.TerminalGone) return;
    if (Term.Small || Term.Cells == nullptr) {
        FlushOutput();
        return;
    }
    const bool blinkShown = (MonotonicMs() - Term.BlinkEpoch) / BlinkMs % 2 == 0;
    const bool cursorVisible = Term.CursorWanted && Term.DisplayOn;
    if (!cursorVisible) ShowCursor(false);
    Term.Output += ScreenDiff(FrameNow(blinkShown), Term.Caps, Term.View);
    FlushOutput();
    if (cursorVisible) ShowCursor(true);
}

int MsToNextBlinkChange(int64_t now) {
    if (!Term.View.blinking || !Term.DisplayOn || Term.Small || Term.Cells == nullptr) return -1;
    return BlinkMs - static_cast<int>((now - Term.BlinkEpoch) % BlinkMs);
}

void SetDisplayOn(bool on) { Term.DisplayOn = on; }

void SetCursorWanted(bool visible) {
    if (visible && !Term.CursorWanted && Term.HasCursorStyle) Append("\x1b[0 q");  // the terminal's own cursor shape
    Term.CursorWanted = visible;
}

// After the terminal was handed to someone else: show the cursor state we want again.
void ReapplyCursor() {
    const bool visible = Term.CursorWanted && Term.DisplayOn && !Term.Small;
    Append(visible ? Term.Cnorm : Term.Civis);
    Term.CursorShown = visible ? 1 : 0;
}

bool ScreenVanishesAtEnd() { return Term.Rmcup != nullptr; }

void DrawFinalScreen() {
    if (Term.Cells == nullptr || Term.TerminalGone) return;
    for (int row = 0; row < ScreenRows; ++row) {
        int last = -1;  // the colours and blink the run so far is drawn with
        for (int col = 0; col < ScreenCols; ++col) {
            const int i = row * ScreenCols + col;
            uint8_t ch = Term.Cells[i * 2];
            const uint8_t attr = Term.Cells[i * 2 + 1];
            uint8_t fg = attr & 15, bg = (attr >> 4) & 7;
            if (ch == 0xDB && Term.Caps.fullBlocks && !(attr & 0x80)) {
                ch = ' ';
                bg = fg;
            }
            // as the diff draws it (screen_diff.h): a bright block at 8 colours in bold reverse video
            const bool reversed = ch == 0xDB && (fg & 8) && Term.Caps.reverseBrightBlocks && !(attr & 0x80);
            if (reversed) ch = ' ';
            const int look = fg | bg << 4 | (attr & 0x80) << 1 | (reversed ? 1 << 9 : 0);
            if (look != last) {
                last = look;
                Append(Term.Caps.sgr0);
                if (Term.Caps.depth == ColourDepth::None) {
                    const int mono = MonoOf(fg, bg);
                    if (mono & 1) Append(Term.Caps.bold);
                    if (mono & 2) Append(Term.Caps.rev);
                } else {
                    if (Term.Caps.depth == ColourDepth::Eight && ForegroundOf(fg, Term.Caps.depth).bold)
                        Append(Term.Caps.bold);
                    Term.Output += Term.Caps.fg[fg];
                    Term.Output += Term.Caps.bg[bg];
                }
                if (attr & 0x80) Append(Term.Blink);
                if (reversed) Append(Term.Caps.rev);
            }
            AppendGlyph(ch);
        }
        Append(Term.Caps.sgr0);
        Term.Output += "\r\n";
    }
    ForgetAttributes(Term.View);
    Term.View.row = Term.View.col = -1;
    FlushOutput();
}

std::string ModesRestore() {
    std::string s;
    AppendCap(s, Term.Caps.sgr0);
    AppendCap(s, Term.Smam);
    AppendCap(s, Term.Cnorm);
    return s;
}

std::string CursorAfterEnd() {
    if (Term.Rmcup != nullptr || Term.Cells == nullptr || Term.Small) return "";
    for (int i = 0; i < CellCount; ++i)
        if (LookOf(FrameNow(true), i, Term.Caps) != BlankLook(0)) return "";
    std::string s;
    AppendCap(s, tiparm(Term.Caps.cup, 0, 0));
    return s;
}

std::string RestoreSequence(int protocolPushes) {
    std::string s = "\x18";  // CAN: ends any escape sequence a signal cut short
    s += ProtocolPop(protocolPushes);
    s += ModesRestore();
    AppendCap(s, Term.Rmkx);
    // Without an alternate screen (the Linux console) our screen would stay, with the shell's prompt
    // landing in it wherever the cursor was: cleared in the plain attributes instead, as Finish leaves it.
    AppendCap(s, Term.Rmcup != nullptr ? Term.Rmcup : Term.Clear);
    return s;
}

}  // namespace platform::terminal
