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

std::string Output;
const uint8_t* Cells = nullptr;
int Rows = ScreenRows;
bool Small = false;
bool DisplayOn = true;
bool CursorWanted = true;  // the PC starts with its underline cursor
int CursorShown = -1;      // what the terminal shows: 1, 0, or -1 not known
int64_t BlinkEpoch = 0;

TerminalCaps Caps;
TerminalView View;  // what the terminal shows, its cursor and attributes

// terminfo strings the diff does not use (nullptr when the terminal lacks them)
const char *Blink, *Clear, *Civis, *Cnorm, *Rmam, *Smam, *Rmkx, *Rmcup;
bool HasCursorStyle = false;  // DECSCUSR (terminfo's Ss)

const char* Cap(const char* name) {
    char* s = tigetstr(name);
    return (s == nullptr || s == reinterpret_cast<char*>(-1)) ? nullptr : s;
}

void Append(const char* s) { AppendCap(Output, s); }

void AppendGlyph(uint8_t code) { Output.append(Caps.glyphs[code], Caps.glyphLength[code]); }

Frame FrameNow(bool blinkShown) { return {Cells, DisplayOn, blinkShown}; }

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
        std::snprintf(text, sizeof text, form, View.cols, Rows);
        if (std::strlen(text) <= static_cast<std::size_t>(View.cols)) break;
    }
    const std::size_t n = std::strlen(text) < static_cast<std::size_t>(View.cols) ? std::strlen(text) : View.cols;
    Append(tiparm(Caps.cup, row, 0));
    Output.append(text, n);
}

void DrawSmallNotice() {
    DrawNoticeLine(0, SmallNotices);
    const char* tmux = std::getenv("TMUX");
    if (tmux != nullptr && *tmux != '\0' && Rows > 1) DrawNoticeLine(1, TmuxHints);
    View.row = View.col = -1;
}

void FullRedraw() {
    ResetAttributes(Output, View, Caps);
    Append(Clear);
    View.row = View.col = 0;
    std::memset(View.cells, 0, sizeof View.cells);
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
    Caps.cup = Cap("cup");
    Caps.hpa = Cap("hpa");
    Caps.cuf = Cap("cuf");
    // Erasing a run of blanks is cheaper than writing it, where erased cells take the background.
    Caps.ech = tigetflag("bce") > 0 ? Cap("ech") : nullptr;
    Caps.sgr0 = Cap("sgr0");
    Caps.bold = Cap("bold");
    Caps.rev = Cap("rev");
    Blink = Cap("blink");
    Clear = Cap("clear");
    Civis = Cap("civis");
    Cnorm = Cap("cnorm");
    Rmam = Cap("rmam");
    Smam = Cap("smam");
    Rmkx = Cap("rmkx");
    Rmcup = Cap("rmcup");
    HasCursorStyle = Cap("Ss") != nullptr;
    SetColours(Caps, depth, terminfoColours, Cap("setaf"), Cap("setab"));
    SetGlyphs(Caps, Family == KeyFamily::LinuxConsole);
    Caps.reverseBrightBlocks = depth == ColourDepth::Eight && Family != KeyFamily::LinuxConsole &&
                               Caps.bold != nullptr && Caps.rev != nullptr;
    Output.reserve(16384);
    BlinkEpoch = MonotonicMs();
    ForgetAttributes(View);
    CursorShown = -1;
}

bool IsMonochrome() { return Caps.depth == ColourDepth::None; }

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
    Append(Caps.sgr0);
    Append(tiparm(Caps.cup, 0, 0));
    ForgetAttributes(View);
    View.row = View.col = 0;
}

void ApplySize(int rows, int cols) {
    Rows = rows;
    View.cols = cols;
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
    const bool cursorVisible = CursorWanted && DisplayOn;
    if (!cursorVisible) ShowCursor(false);
    Output += ScreenDiff(FrameNow(blinkShown), Caps, View);
    FlushOutput();
    if (cursorVisible) ShowCursor(true);
}

int MsToNextBlinkChange(int64_t now) {
    if (!View.blinking || !DisplayOn || Small || Cells == nullptr) return -1;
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
            if (ch == 0xDB && Caps.fullBlocks && !(attr & 0x80)) {
                ch = ' ';
                bg = fg;
            }
            // as the diff draws it (screen_diff.h): a bright block at 8 colours in bold reverse video
            const bool reversed = ch == 0xDB && (fg & 8) && Caps.reverseBrightBlocks && !(attr & 0x80);
            if (reversed) ch = ' ';
            const int look = fg | bg << 4 | (attr & 0x80) << 1 | (reversed ? 1 << 9 : 0);
            if (look != last) {
                last = look;
                Append(Caps.sgr0);
                if (Caps.depth == ColourDepth::None) {
                    const int mono = MonoOf(fg, bg);
                    if (mono & 1) Append(Caps.bold);
                    if (mono & 2) Append(Caps.rev);
                } else {
                    if (Caps.depth == ColourDepth::Eight && ForegroundOf(fg, Caps.depth).bold) Append(Caps.bold);
                    Output += Caps.fg[fg];
                    Output += Caps.bg[bg];
                }
                if (attr & 0x80) Append(Blink);
                if (reversed) Append(Caps.rev);
            }
            AppendGlyph(ch);
        }
        Append(Caps.sgr0);
        Output += "\r\n";
    }
    ForgetAttributes(View);
    View.row = View.col = -1;
    FlushOutput();
}

std::string ModesRestore() {
    std::string s;
    AppendCap(s, Caps.sgr0);
    AppendCap(s, Smam);
    AppendCap(s, Cnorm);
    return s;
}

std::string CursorAfterEnd() {
    if (Rmcup != nullptr || Cells == nullptr || Small) return "";
    for (int i = 0; i < CellCount; ++i)
        if (LookOf(FrameNow(true), i, Caps) != BlankLook(0)) return "";
    std::string s;
    AppendCap(s, tiparm(Caps.cup, 0, 0));
    return s;
}

std::string RestoreSequence(int protocolPushes) {
    std::string s = "\x18";  // CAN: ends any escape sequence a signal cut short
    s += ProtocolPop(protocolPushes);
    s += ModesRestore();
    AppendCap(s, Rmkx);
    // Without an alternate screen (the Linux console) our screen would stay, with the shell's prompt
    // landing in it wherever the cursor was: cleared in the plain attributes instead, as Finish leaves it.
    AppendCap(s, Rmcup != nullptr ? Rmcup : Clear);
    return s;
}

}  // namespace platform::terminal
