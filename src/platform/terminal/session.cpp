// Taking the terminal at start and giving it back on every way out.
#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/ground/cp437.h"
#include "platform/terminal/replies.h"
#include "platform/terminal/session.h"
#include "platform/terminal/terminal.h"

namespace platform::terminal {

TerminalState Term;

namespace {

constexpr int SizeWaitMs = 300;   // for the terminal to take the size asked for

bool LocaleIsUtf8() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// The size back, where we changed it; empty otherwise.
std::string SizeBack() {
    if (Term.SizeAsked != SizeAsk::Granted) return std::string();
    return "\x1b[8;" + std::to_string(Term.OldRows) + ";" + std::to_string(Term.OldCols) + "t";
}

// True when the terminal surely shows its alternate screen for ours: GNU screen has it off unless
// told (and tmux, with its TERM=screen, has it on: clearing first costs nothing there).
bool AltScreenSure() {
    const char* term = std::getenv("TERM");
    const char* sty = std::getenv("STY");
    if (sty != nullptr && *sty != '\0') return false;
    if (term != nullptr && std::strncmp(term, "screen", 6) == 0) return false;
    return ScreenVanishesAtEnd();
}

std::string ClearInPlainAttributes() {
    std::string s;
    for (const char* cap : {"sgr0", "clear"}) {
        const char* v = tigetstr(cap);
        if (v != nullptr && v != reinterpret_cast<char*>(-1)) s += v;
    }
    return s;
}

void ArmRestore() {
    std::string bytes = RestoreSequence(Term.ProtocolPushes);
    // Where the alternate screen may not be there, ours would stay under the shell's prompt: the
    // screen is cleared first (before leaving the alternate screen, so that a real one keeps the user's).
    if (!AltScreenSure()) bytes.insert(1, ClearInPlainAttributes());
    SetRestoreBytes(bytes + SizeBack());
}

// The keyboard protocol the answers so far call for: kitty's disambiguation where the terminal
// answered for it, else modifyOtherKeys at level 2 once the device attributes came without that
// answer; none before (a terminal that answers nothing gets none). Either makes Ctrl+Enter, Ctrl+M
// and Ctrl+Backspace distinct; the Linux console would misread both.
bool ProtocolKnown() {
    return Term.Family != KeyFamily::LinuxConsole && (Term.Replies.kittyKeyboard || Term.Replies.attributes);
}

// Pops every push (popAll) and pushes the protocol the answers call for (push): written and armed
// for the ending signals as one step, since a signal in between would leave a protocol on without
// its pop, or pop one never pushed.
void ChangeProtocols(bool popAll, bool push) {
    FlushOutput();  // what was waiting goes first, while a signal still ends the program at once
    sigset_t ending, before;
    EndingSignalSet(ending);
    sigprocmask(SIG_BLOCK, &ending, &before);
    std::string bytes;
    if (popAll) {
        bytes = ProtocolPop(Term.ProtocolPushes);
        Term.ProtocolPushes = 0;
    }
    if (push && ProtocolKnown()) {
        Term.KittyKeyboard = Term.Replies.kittyKeyboard;
        bytes += Term.KittyKeyboard ? "\x1b[>1u" : "\x1b[>4;2m";
        ++Term.ProtocolPushes;
    }
    Out(bytes.c_str());
    FlushOutput();
    ArmRestore();
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

// On top of what may still be pushed: after a stop, the terminal may or may not have kept it.
void PushProtocols() { ChangeProtocols(false, true); }

void PopProtocols() {
    if (Term.ProtocolPushes > 0) ChangeProtocols(true, false);
}

// After someone else had the terminal: our modes again, and everything drawn anew.
void TakeTerminalAgain() {
    PushProtocols();
    DisableAutowrap();
    ReapplyCursor();
    CheckSize();
}

int WindowSize(int& rows, int& cols) {
    winsize ws{};
    if (ioctl(Term.TtyFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        rows = ws.ws_row;
        cols = ws.ws_col;
        return 0;
    }
    rows = LINES;
    cols = COLS;
    return -1;
}

// Hands the terminal over: our modes off, ncurses' endwin for the rest.
void LeaveTerminal() {
    PopProtocols();
    Out(ModesRestore().c_str());
    SyncForCurses();
    FlushOutput();
    endwin();
}

void PrintReports() {
    for (std::size_t i = 0; i < Term.ReportCount; ++i) {
        std::string line;
        for (const char* p = Term.Reports[i]; *p != '\0'; ++p) {
            char utf8[4];
            line.append(utf8, EncodeUtf8(Cp437Glyph[static_cast<unsigned char>(*p)], utf8));
        }
        line += '\n';
        (void)!write(STDERR_FILENO, line.data(), line.size());
    }
    Term.ReportCount = 0;
}

void FinishAtExit() { Finish(); }

// The window too small: asks the terminal once for the size (xterm and most emulators take the
// window operation; multiplexers and the Linux console do not), and waits a moment for its answer,
// a SIGWINCH. The size that came is read by CheckSize.
void AskForSize() {
    int rows = 0, cols = 0;
    if (WindowSize(rows, cols) != 0 || (rows >= 25 && cols >= 80)) return;
    if (Term.Family == KeyFamily::LinuxConsole) return;
    for (const char* multiplexer : {"TMUX", "STY"}) {
        const char* v = std::getenv(multiplexer);
        if (v != nullptr && *v != '\0') return;
    }
    Term.OldRows = rows;
    Term.OldCols = cols;
    Term.AskedRows = rows < 25 ? 25 : rows;
    Term.AskedCols = cols < 80 ? 80 : cols;
    const std::string ask = "\x1b[8;" + std::to_string(Term.AskedRows) + ";" + std::to_string(Term.AskedCols) + "t";
    if (write(Term.TtyFd, ask.data(), ask.size()) < 0) return;
    Term.SizeAsked = SizeAsk::Asked;
    const int64_t until = MonotonicMs() + SizeWaitMs;
    for (int64_t left = SizeWaitMs; left > 0; left = until - MonotonicMs()) {
        pollfd p{SignalPipeFd(), POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        DrainSignalPipe();
        if (WindowSize(rows, cols) == 0 && (rows != Term.OldRows || cols != Term.OldCols)) break;
    }
}

// Follows what became of the size asked for: given, or changed since by the user, who then keeps it.
void NoteSize(int rows, int cols) {
    const bool asked = rows == Term.AskedRows && cols == Term.AskedCols;
    if (Term.SizeAsked == SizeAsk::Asked && asked) Term.SizeAsked = SizeAsk::Granted;
    else if (Term.SizeAsked == SizeAsk::Granted && !asked) Term.SizeAsked = SizeAsk::Dropped;
    else if (Term.SizeAsked == SizeAsk::Asked && (rows != Term.OldRows || cols != Term.OldCols))
        Term.SizeAsked = SizeAsk::Dropped;
    else return;
    ArmRestore();
}

bool TerminfoRgb() {
    return tigetflag("RGB") > 0 || tigetflag("Tc") > 0 || tigetnum("RGB") > 0;
}

}  // namespace

std::string ProtocolPop(int pushes) {
    if (pushes <= 0) return std::string();
    return Term.KittyKeyboard ? "\x1b[<" + std::to_string(pushes) + "u" : "\x1b[>4m";
}

int Start() {
    std::setlocale(LC_ALL, "");
    if (!LocaleIsUtf8()) std::setlocale(LC_CTYPE, "C.UTF-8");
    if (!LocaleIsUtf8()) {
        std::fputs("kbm: needs a UTF-8 locale; neither the one set nor C.UTF-8 is available: set LANG to a "
                   "UTF-8 locale that \"locale -a\" lists (or install one) and run kbm again\n",
                   stderr);
        return 1;
    }
    Term.TtyFd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (Term.TtyFd < 0) {
        std::fprintf(stderr, "kbm: cannot open the terminal /dev/tty: %s; run kbm in a terminal window\n",
                     std::strerror(errno));
        return 1;
    }
    SetShellModes();
    // Our handlers first: ncurses then leaves SIGWINCH, SIGTSTP, SIGINT and SIGTERM to us.
    InstallSignalHandlers();
    Term.TtyIn = fdopen(Term.TtyFd, "r");
    Term.TtyOut = fdopen(dup(Term.TtyFd), "w");
    const char* term = std::getenv("TERM");
    // newterm sends the first bytes (the alternate screen, the keypad): an ending signal waits until
    // the bytes that give them back are armed.
    sigset_t ending, before;
    EndingSignalSet(ending);
    sigprocmask(SIG_BLOCK, &ending, &before);
    Term.Screen = Term.TtyIn != nullptr && Term.TtyOut != nullptr ? newterm(nullptr, Term.TtyOut, Term.TtyIn) : nullptr;
    if (Term.Screen != nullptr) {
        const bool console = term != nullptr && std::strncmp(term, "linux", 5) == 0;
        Term.Family = console ? KeyFamily::LinuxConsole : KeyFamily::Xterm;
        Term.Evidence.terminfoColours = tigetnum("colors");
        Term.Evidence.terminfoRgb = TerminfoRgb();
        Term.Evidence.colorTerm = std::getenv("COLORTERM");
        InitRenderer(ChooseDepth(Term.Evidence), Term.Evidence.terminfoColours);
        ArmRestore();
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (Term.Screen == nullptr) {
        if (term == nullptr || *term == '\0')
            std::fputs("kbm: TERM is not set: set it to the terminal's type, such as xterm-256color, and run kbm "
                       "again\n",
                       stderr);
        else
            std::fprintf(stderr,
                         "kbm: cannot use the terminal type \"%s\" (TERM): set TERM to a type this system knows, "
                         "such as xterm-256color, and run kbm again\n",
                         term);
        DisarmRestore();
        return 1;
    }
    const char* cup = tigetstr("cup");
    if (cup == nullptr || cup == reinterpret_cast<char*>(-1)) {
        endwin();
        std::fprintf(stderr,
                     "kbm: the terminal type \"%s\" (TERM) cannot place the cursor: run kbm in a full-screen "
                     "terminal and set TERM to its type, such as xterm-256color\n",
                     term != nullptr ? term : "");
        DisarmRestore();
        return 1;
    }
    set_escdelay(25);  // a lone Esc within 50 ms; ncurses' own default is a second
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    leaveok(stdscr, TRUE);
    typeahead(-1);  // keys are read by the platform itself, never by ncurses
    // One refresh, so that stdscr is never touched again and ncurses never paints over the screen.
    refresh();

    char arg = 6;
    Term.ConsoleShift = ioctl(Term.TtyFd, TIOCLINUX, &arg) == 0;

    // The questions go out ahead of the first screen, which is drawn at once from what terminfo
    // says: each answer, whenever it comes, takes up what it allows (TakeAnswer).
    if (Term.Family != KeyFamily::LinuxConsole) (void)!write(Term.TtyFd, TerminalQueries, std::strlen(TerminalQueries));
    AskForSize();
    Term.Running = true;
    ArmRestore();
    std::atexit(FinishAtExit);
    DisableAutowrap();
    CheckSize();
    return 0;
}

void Finish() {
    if (!Term.Running) return;
    ShutdownSound();
    if (!Term.TerminalGone) {
        const bool clear = Term.ClearAtEnd && !AltScreenSure();
        if (clear) Out(ClearInPlainAttributes().c_str());
        LeaveTerminal();
        Out(CursorAfterEnd().c_str());
        // Without an alternate screen the prompt starts at the top of the cleared screen.
        if (clear && !ScreenVanishesAtEnd()) Out(tiparm(tigetstr("cup"), 0, 0));
        Out(SizeBack().c_str());
        FlushOutput();
    }
    Term.Running = false;
    DisarmRestore();
}

[[noreturn]] void TerminalClosed() {
    // The hangup that follows may come while the end is under way: DisarmRestore holds it off, so
    // that it never turns the end with status 1 into a death by signal.
    Term.TerminalGone = true;
    platform::EndProgram(1);
}

void CheckSize() {
    int rows = 0, cols = 0;
    WindowSize(rows, cols);
    if (rows != LINES || cols != COLS) {
        SyncForCurses();
        FlushOutput();
        resize_term(rows, cols);
        refresh();  // ncurses repaints its empty stdscr once; everything is drawn again below
    }
    if (Term.SizeAsked == SizeAsk::Asked || Term.SizeAsked == SizeAsk::Granted) NoteSize(rows, cols);
    ApplySize(rows, cols);
}

void TakeAnswer(Answer answer) {
    const TerminalReplies before = Term.Replies;
    NoteAnswer(answer, Term.Replies);
    // kitty's protocol in place of modifyOtherKeys; modifyOtherKeys once the device attributes say
    // that no answer for kitty's comes
    const bool kittyNow = Term.Replies.kittyKeyboard && !before.kittyKeyboard;
    const bool attributesNow = Term.Replies.attributes && !before.attributes;
    if (kittyNow) ChangeProtocols(true, true);
    else if (attributesNow && Term.ProtocolPushes == 0) PushProtocols();
    if (Term.Replies.directColour && !before.directColour) {
        Term.Evidence.answeredRgb = true;
        const ColourDepth depth = ChooseDepth(Term.Evidence);
        if (depth == Term.Caps.depth) return;
        InitRenderer(depth, Term.Evidence.terminfoColours);
        RepaintAll();
    }
}

// SIGTSTP from outside (raw mode makes Ctrl+Z a key): give the terminal back, stop, take it again.
void SuspendForStop() {
    ToneOff();
    LeaveTerminal();
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
    // continued
    InstallStopHandler();
    refresh();
    keypad(stdscr, TRUE);
    TakeTerminalAgain();
}

// Stopped by someone else: the shell may have set its own modes meanwhile.
void ResumeAfterContinue() {
    reset_prog_mode();
    TakeTerminalAgain();
}

}  // namespace platform::terminal

namespace platform {

using namespace platform::terminal;

void AttachScreen(const uint8_t* cells) { AttachCells(cells); }

void SetDisplay(bool on) { SetDisplayOn(on); }

void SetCursorShape(uint8_t startLine, uint8_t endLine) { SetCursorWanted(startLine <= endLine); }

char AdapterKind() { return Term.Running && IsMonochrome() ? 'M' : 'C'; }

void ReportAfterEnd(const char* line) {
    if (Term.ReportCount == ReportCapacity || line == nullptr) return;
    std::snprintf(Term.Reports[Term.ReportCount++], sizeof Term.Reports[0], "%s", line);
}

void EndProgram(int status) {
    if (Term.Running) {
        ShowScreen();
        // An end with a report leaves its screen standing, as the PC did; the alternate screen
        // would take it away with it.
        const bool keepScreen = Term.ReportCount > 0 && ScreenVanishesAtEnd() && !TooSmall();
        Term.ClearAtEnd = Term.ReportCount == 0;
        Finish();
        if (keepScreen) DrawFinalScreen();
    }
    PrintReports();
    std::exit(status);
}

}  // namespace platform
