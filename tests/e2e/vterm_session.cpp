/*
 * Runs a program on a pseudo-terminal and plays the terminal with libvterm, so that tests can type
 * keys and read the screen back cell by cell. Pump carries the program's output into output_ and
 * the emulator, and what the emulator answers, like the keys a test sends, returns through
 * OnOutput to the same pty. Output is taken in only while a test waits or reads for a time; the
 * screen readers show the state after the last Pump. Start comes before the sending and waiting
 * calls, and rows and columns count from 1.
 */
#include "vterm_session.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

#include "support/child.h"
#include "support/level_set_dir.h"

namespace e2e {

// Indexed by PC colour number, in the same order as VgaRgb: brown is colour 6, so index 130 here
// and 0xAA5500 there. The sixteen values differ from each other, which lets PcColourOfIndex turn
// an index back into one colour.
const int PcColourIndex[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};

// The VGA palette: a terminal that shows direct colour gets these exact colours.
const uint32_t VgaRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                             0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// A direct colour as the 256-colour index of the same PC colour, so that tests read both alike;
// -2 for a colour that is none of the palette's.
int IndexOfColour(const VTermColor& c) {
    // An indexed colour comes back unchanged, even when it is not in PcColourIndex: a terminal
    // driven with ANSI colours gives 3 for its yellow, not 130.
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    // Packed as 0xRRGGBB to match VgaRgb: red AA, green 55, blue 00 gives 0xAA5500, entry 6, hence
    // 130.
    const uint32_t rgb = static_cast<uint32_t>(c.rgb.red) << 16 | static_cast<uint32_t>(c.rgb.green) << 8 | c.rgb.blue;
    for (int pc = 0; pc < 16; ++pc)
        if (VgaRgb[pc] == rgb) return PcColourIndex[pc];
    return -2;
}

// The way back from PcColourIndex: 83 gives 10. Anything outside the table, plain ANSI indices
// included, gives -1, which FgText and BgText draw as '?'.
int PcColourOfIndex(int index) {
    for (int c = 0; c < 16; ++c)
        if (PcColourIndex[c] == index) return c;
    return -1;
}

namespace {

using Clock = std::chrono::steady_clock;

// A lone Esc is told from Alt+key by a pause; the next key waits this long after an Esc.
constexpr int EscHoldMs = 60;

// Clamped at 0 because a negative timeout would make poll wait without limit. Fractions of a
// millisecond are cut off, so a deadline less than 1 ms away already counts as reached.
int MsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// Writes one to four bytes by the size of the code point: U+2588 takes the three-byte branch and
// becomes E2 96 88.
void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one code point at text[i], advancing i; malformed bytes come out as themselves.
uint32_t NextCodePoint(const std::string& text, size_t& i) {
    // The caller guarantees i < text.size(); this byte is read unchecked.
    auto b = static_cast<unsigned char>(text[i++]);
    // The lead byte tells how many bytes follow: C3 A9 has one, so 3 << 6 | 0x29 gives U+00E9. A
    // stray continuation byte (80 to BF) has none and is returned as it is.
    int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    uint32_t c = more == 3 ? (b & 0x07) : more == 2 ? (b & 0x0F) : more == 1 ? (b & 0x1F) : b;
    // The size test ends a sequence that is cut off by the end of the text instead of reading past
    // it.
    for (; more > 0 && i < text.size(); --more)
        c = (c << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    return c;
}

// libvterm calls this for its answers to queries and for encoded keys alike; OnOutput tells them
// apart by inInput_.
void OutputCallback(const char* s, size_t len, void* user) {
    static_cast<Session*>(user)->OnOutput(s, len);
}

// val is a union, so its boolean is read just for these two properties, which are both boolean.
int SetTermProp(VTermProp prop, VTermValue* val, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE || prop == VTERM_PROP_ALTSCREEN)
        static_cast<Session*>(user)->OnProp(prop, val->boolean != 0);
    return 1;
}

int Bell(void* user) {
    static_cast<Session*>(user)->OnBell();
    return 1;
}

// Filled by position, so the order must stay that of libvterm's struct. libvterm keeps the
// pointer, which is why the table has static lifetime. No damage callback is needed: the tests
// read cells when they look.
const VTermScreenCallbacks ScreenCallbacks = {
    nullptr,       // damage
    nullptr,       // moverect
    nullptr,       // movecursor
    SetTermProp,   // settermprop
    Bell,          // bell
    nullptr,       // resize
    nullptr,       // sb_pushline
    nullptr,       // sb_popline
};

struct NamedKey {
    const char* name;
    VTermKey key;
};
// SendKey compares these names exactly, after the modifiers are taken off. Function keys and
// single characters are not listed; SendKey handles them itself.
const NamedKey NamedKeys[] = {
    // name        key
    {"Enter",      VTERM_KEY_ENTER},
    {"Tab",        VTERM_KEY_TAB},
    {"Backspace",  VTERM_KEY_BACKSPACE},
    {"Esc",        VTERM_KEY_ESCAPE},
    {"Up",         VTERM_KEY_UP},
    {"Down",       VTERM_KEY_DOWN},
    {"Left",       VTERM_KEY_LEFT},
    {"Right",      VTERM_KEY_RIGHT},
    {"Ins",        VTERM_KEY_INS},
    {"Del",        VTERM_KEY_DEL},
    {"Home",       VTERM_KEY_HOME},
    {"End",        VTERM_KEY_END},
    {"PgUp",       VTERM_KEY_PAGEUP},
    {"PgDn",       VTERM_KEY_PAGEDOWN},
};

struct NamedModifier {
    const char* prefix;
    VTermModifier mod;
};
// The '+' belongs to the prefix, so a bare "Ctrl" is not taken for a modifier.
const NamedModifier NamedModifiers[] = {
    {"Shift+", VTERM_MOD_SHIFT},
    {"Ctrl+",  VTERM_MOD_CTRL},
    {"Alt+",   VTERM_MOD_ALT},
};

// remove deletes files and empty directories alike. A nonzero result stops the nftw walk, leaving
// the rest in place.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

}  // namespace

// Sets up the emulator alone; no process exists until Start. libvterm is given this as its user
// pointer, so the object must stay at its address while vt_ lives.
Session::Session(Options options) : options_(std::move(options)) {
    rows_ = options_.rows;
    cols_ = options_.cols;
    vt_ = vterm_new(rows_, cols_);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, OutputCallback, this);
    screen_ = vterm_obtain_screen(vt_);
    // Without an alternate buffer the program's switch to it has no effect, and its drawing stays
    // on the one screen there is.
    vterm_screen_enable_altscreen(screen_, options_.altScreen ? 1 : 0);
    vterm_screen_set_callbacks(screen_, &ScreenCallbacks, this);
    vterm_screen_reset(screen_, 1);
}

// The child is ended and reaped first, so that it can no longer write into the directory being
// removed.
Session::~Session() {
    Kill();
    if (master_ >= 0) close(master_);
    vterm_free(vt_);
    // FTW_DEPTH visits a directory after its contents, when remove can delete it; FTW_PHYS keeps
    // the walk from following symbolic links out of the directory. dir_ is empty when no directory
    // was made. KBM_E2E_KEEP counts as set even with an empty value.
    if (!dir_.empty() && !options_.keepDirectory && !getenv("KBM_E2E_KEEP"))
        nftw(dir_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// True means that the fork worked, not that the program runs: if the child cannot change directory
// or execute it, that shows later as exit status 126 or 127. On false, Error's text is in error_.
bool Session::Start(const std::string& program) {
    char tmpl[] = "/tmp/kbm-e2e-XXXXXX";
    if (!mkdtemp(tmpl)) {
        error_ = std::string("mkdtemp: ") + strerror(errno);
        return false;
    }
    // Set before the files are written, because WriteFile builds its paths from dir_.
    dir_ = tmpl;
    for (const auto& f : options_.files)
        if (!WriteFile(f.first, f.second)) {
            error_ = "cannot write " + f.first;
            return false;
        }
    // Checked in the parent, where a readable error can still be reported. The child changes
    // directory before execve, which does not search PATH, so program should be an absolute path.
    if (access(program.c_str(), X_OK) != 0) {
        error_ = program + ": " + strerror(errno);
        return false;
    }

    struct winsize ws {};
    ws.ws_row = static_cast<unsigned short>(rows_);
    ws.ws_col = static_cast<unsigned short>(cols_);
    // Prepared before the fork: the child only calls async-signal-safe functions.
    std::vector<std::string> argStore{program};
    argStore.insert(argStore.end(), options_.args.begin(), options_.args.end());
    std::vector<char*> argv;
    // argv points into the strings of argStore, so argStore must be complete before this loop and
    // must not change after it.
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    // The empty entries stand for variables that could carry the tester's own terminal,
    // multiplexer or SSH session into the program. The test's variables follow these defaults, and
    // unsetEnv comes last, as empty values.
    std::vector<std::pair<std::string, std::string>> env = {
        {"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}, {"LC_ALL", ""}, {"LC_CTYPE", ""},
        {"TMUX", ""}, {"STY", ""}, {"COLORTERM", ""}, {"ESCDELAY", ""}, {"COLUMNS", ""}, {"LINES", ""},
        {"SSH_CONNECTION", ""}, {"SSH_TTY", ""}, {"SSH_CLIENT", ""},
    };
    if (options_.bellForSound) env.push_back({"SSH_CONNECTION", "127.0.0.1 1 127.0.0.1 22"});
    env.insert(env.end(), options_.env.begin(), options_.env.end());
    for (const auto& name : options_.unsetEnv) env.push_back({name, ""});
    support::Environment environment(env);
    std::string dir = dir_;

    // The child gets the slave side as its standard streams and controlling terminal, with the
    // size already set, so the program's first query sees the rows and columns asked for.
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ < 0) {
        error_ = std::string("forkpty: ") + strerror(errno);
        return false;
    }
    if (pid_ == 0) {
        // An ignored signal would stay ignored across execve.
        signal(SIGPIPE, SIG_DFL);
        if (chdir(dir.c_str()) != 0) _exit(126);
        execve(argv[0], argv.data(), environment.Envp());
        // _exit, not exit: the child must not flush stdio buffers copied from the parent or run
        // its exit handlers.
        _exit(127);
    }
    // Pump reads until EAGAIN; on a blocking descriptor the read after the last byte would hang
    // the test.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    return true;
}

// Receives everything bound for the program. During vterm_input_write inInput_ is set and the
// bytes are the emulator's answers; otherwise they are a test's keys. The silent and delay options
// apply to answers, while keys go straight out.
void Session::OnOutput(const char* bytes, size_t length) {
    std::string refused;
    if (!options_.directColour) {
        // The report of the attributes set goes; a terminal without direct colour refuses instead.
        std::string text(bytes, length);
        const size_t report = text.find("\x1bP1$r");
        const size_t end = report == std::string::npos ? report : text.find("\x1b\\", report);
        if (end != std::string::npos) {
            refused = text.substr(0, report) + "\x1bP0$r\x1b\\" + text.substr(end + 2);
            // refused is declared outside this block because bytes points into it until the
            // function ends.
            bytes = refused.data();
            length = refused.size();
        }
    }
    if (inInput_ && options_.silent) return;
    if (inInput_ && options_.replyDelayMs > 0) {
        // The bytes are copied, since libvterm's buffer need not outlive the callback.
        delayed_.push_back({Clock::now() + std::chrono::milliseconds(options_.replyDelayMs), std::string(bytes, length)});
        return;
    }
    // Counts answers that are really passed on: silent ones are left out, and delayed ones count
    // in SendDueReplies when they go.
    if (inInput_) ++answersSent_;
    WriteToProgram(bytes, length);
}

// Answers are queued in order of arrival with the same delay, so the front one is due first. Pump
// is the caller, so a delayed answer leaves only while the test is reading.
void Session::SendDueReplies() {
    while (!delayed_.empty() && delayed_.front().due <= Clock::now()) {
        const std::string bytes = delayed_.front().bytes;
        delayed_.erase(delayed_.begin());
        ++answersSent_;
        WriteToProgram(bytes.data(), bytes.size());
    }
}

// xterm's resize request, CSI 8;rows;cols t, wherever the reads cut it.
void Session::TakeWindowOps() {
    static const std::string Request = "\x1b[8;";
    for (;;) {
        // windowOpsScanned_ is the offset in output_ where the search goes on; moving it past each
        // handled request keeps one from being recorded twice.
        const size_t at = output_.find(Request, windowOpsScanned_);
        if (at == std::string::npos) {
            // the start of a request cut at the end is looked at again with the rest
            windowOpsScanned_ = output_.size() >= Request.size() ? output_.size() - Request.size() + 1 : 0;
            return;
        }
        // For ESC [8;25;80t the first round reads 25 and the ';', the second reads 80 and the 't',
        // which makes the request whole. A round without digits or with another delimiter means
        // some other sequence.
        size_t i = at + Request.size();
        int numbers[2] = {0, 0};
        bool whole = false, cut = false;
        for (int field = 0; field < 2 && !whole; ++field) {
            const size_t first = i;
            while (i < output_.size() && isdigit(static_cast<unsigned char>(output_[i])))
                numbers[field] = numbers[field] * 10 + (output_[i++] - '0');
            // The output ends inside the request, possibly in the middle of a number, so it is
            // parsed again from its start once more has arrived.
            if (i == output_.size()) cut = true;
            if (cut || i == first) break;
            if (output_[i] != (field == 0 ? ';' : 't')) break;
            ++i;
            whole = field == 1;
        }
        if (cut) {
            windowOpsScanned_ = at;
            return;
        }
        // After a sequence that is no request the search moves on by one byte; otherwise find
        // would return the same place for ever.
        windowOpsScanned_ = whole ? i : at + 1;
        if (!whole) continue;
        sizeRequests_.push_back({numbers[0], numbers[1]});
        // The request is recorded above whether or not it is granted, so tests can check it on a
        // terminal that refuses. Zero sizes are not applied.
        if (options_.windowOps && numbers[0] > 0 && numbers[1] > 0) Resize(numbers[0], numbers[1]);
    }
}

// Continues after partial writes. While the pty's queue is full it waits in steps of up to 100 ms
// and tries again; another error drops the rest. With no master open, before Start or after
// HangUp, nothing is sent.
void Session::WriteToProgram(const char* bytes, size_t length) {
    // Replies to the program's queries and the encoded keys go back into the terminal.
    while (length > 0 && master_ >= 0) {
        ssize_t n = write(master_, bytes, length);
        if (n > 0) {
            bytes += n;
            length -= static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            struct pollfd p {master_, POLLOUT, 0};
            poll(&p, 1, 100);
        } else {
            return;
        }
    }
}

void Session::OnProp(int prop, bool value) {
    if (prop == VTERM_PROP_CURSORVISIBLE) cursorVisible_ = value;
    if (prop == VTERM_PROP_ALTSCREEN) altScreen_ = value;
}

// One step of the exchange: waits for output, then takes in all that is there. True means bytes
// were read. False can come before the timeout, so callers loop on their own deadline.
bool Session::Pump(int timeoutMs) {
    if (master_ < 0 || closed_) {
        // The short sleep keeps waiting loops from spinning when there is no terminal left to
        // poll.
        if (timeoutMs > 0 && !exited_) std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeoutMs, 5)));
        return false;
    }
    SendDueReplies();
    // The wait is cut to the next delayed answer: with 200 ms allowed and one due in 30, poll gets
    // 30.
    if (!delayed_.empty()) {
        const int due = MsLeft(delayed_.front().due);
        if (timeoutMs < 0 || due < timeoutMs) timeoutMs = due;
    }
    struct pollfd p {master_, POLLIN, 0};
    int r = poll(&p, 1, timeoutMs);
    if (r <= 0) {
        SendDueReplies();
        return false;
    }
    bool got = false;
    char buf[65536];
    for (;;) {
        ssize_t n = read(master_, buf, sizeof buf);
        if (n > 0) {
            output_.append(buf, static_cast<size_t>(n));
            // vterm_input_write calls OnOutput before it returns; the flag marks those bytes as
            // answers, not keys.
            inInput_ = true;
            vterm_input_write(vt_, buf, static_cast<size_t>(n));
            inInput_ = false;
            got = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;
        closed_ = true;   // EIO: every slave descriptor is closed; 0: the same on some kernels
        break;
    }
    // Done after the read loop, so a granted Resize does not change the emulator in the middle of
    // its parsing. Output that came in the last read before closing is still scanned.
    if (got) TakeWindowOps();
    return got;
}

void Session::ReadFor(int ms) {
    auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) Pump(MsLeft(until));
}

// The condition is tested before the first read, so a timeout of 0 still tests it once, and again
// after each Pump.
bool Session::WaitFor(const std::function<bool()>& cond, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (cond()) return true;
        int left = MsLeft(deadline);
        if (left == 0) return false;
        if (closed_) {
            // Nothing more will arrive; a condition on the exit can still come true.
            ReapNoWait();
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 5)));
            continue;
        }
        Pump(left);
    }
}

// Returns an empty string on a match, else a picture of both sides. Whole rows are compared, so
// expected must be as wide as the terminal. With first 1 and 15 rows, last is 15.
std::string Session::WaitForRows(int first, const Rows& expected, int timeoutMs) {
    int last = first + static_cast<int>(expected.size()) - 1;
    if (WaitFor([&] { return RowsOf(first, last) == expected; }, timeoutMs)) return "";
    return CompareRows(first, expected, RowsOf(first, last));
}

// Text and colours must match in the same look, with no reading in between. The width is that of
// the first text row: on a 100-column terminal an 80-column picture leaves the rest unchecked.
// Empty fg or bg are not compared.
std::string Session::WaitForScreen(const Rows& text, const Rows& fg, const Rows& bg, int timeoutMs) {
    int width = text.empty() ? 0 : static_cast<int>(Utf8Length(text[0]));
    auto read = [&](size_t n, std::string (Session::*cells)(int, int, int) const) {
        Rows rows;
        for (size_t r = 1; r <= n; ++r) rows.push_back((this->*cells)(static_cast<int>(r), 1, width));
        return rows;
    };
    auto matches = [&] {
        return read(text.size(), &Session::Text) == text && (fg.empty() || read(fg.size(), &Session::FgText) == fg) &&
               (bg.empty() || read(bg.size(), &Session::BgText) == bg);
    };
    if (WaitFor(matches, timeoutMs)) return "";
    std::string diff = CompareRows(1, text, read(text.size(), &Session::Text));
    if (!fg.empty() && read(fg.size(), &Session::FgText) != fg)
        diff += "foreground colours:\n" + CompareRows(1, fg, read(fg.size(), &Session::FgText));
    if (!bg.empty() && read(bg.size(), &Session::BgText) != bg)
        diff += "background colours:\n" + CompareRows(1, bg, read(bg.size(), &Session::BgText));
    return diff.empty() ? "the screen matched only between reads\n" : diff;
}

bool Session::WaitForText(int row, int col, const std::string& text, int timeoutMs) {
    // Counted in code points, taking one cell for each; counting bytes would read too many cells
    // for non-ASCII text.
    int length = static_cast<int>(Utf8Length(text));
    return WaitFor([&] { return Text(row, col, length) == text; }, timeoutMs);
}

// Looks at the screen as it is, without reading more output. Each row is searched alone, so text
// that wraps is not found.
bool Session::ScreenContains(const std::string& text) const {
    for (int r = 1; r <= rows_; ++r)
        if (Row(r).find(text) != std::string::npos) return true;
    return false;
}

// Without the pause Esc followed by q would reach the program as Alt+q. For an Esc sent 20 ms ago
// about 40 ms remain, and ReadFor keeps taking output meanwhile.
void Session::HoldAfterEsc() {
    int left = MsLeft(lastEsc_ + std::chrono::milliseconds(EscHoldMs));
    if (left > 0) ReadFor(left);
}

// Takes modifiers, then a listed key, F1 to F24 or one character; false means that the name was
// not understood and no key went out. libvterm encodes the key for the modes the program has set,
// such as the cursor-key mode, and hands the bytes to OnOutput.
bool Session::SendKey(const std::string& name) {
    int mod = VTERM_MOD_NONE;
    std::string rest = name;
    // Prefixes are taken off in any order until none is left: "Ctrl+Shift+F5" leaves "F5" with
    // both modifiers. Something must remain behind a prefix, so "Alt++" is Alt with the plus key.
    for (bool found = true; found && rest.size() > 1;) {
        found = false;
        for (const auto& m : NamedModifiers) {
            size_t len = strlen(m.prefix);
            if (rest.size() > len && rest.compare(0, len, m.prefix) == 0) {
                mod |= m.mod;
                rest = rest.substr(len);
                found = true;
            }
        }
    }
    HoldAfterEsc();
    for (const auto& k : NamedKeys)
        if (rest == k.name) {
            vterm_keyboard_key(vt_, k.key, static_cast<VTermModifier>(mod));
            if (k.key == VTERM_KEY_ESCAPE) lastEsc_ = Clock::now();
            return true;
        }
    // A lone "F" is too short for this branch and is sent as the letter below.
    if (rest.size() >= 2 && rest[0] == 'F' && isdigit(static_cast<unsigned char>(rest[1]))) {
        int n = atoi(rest.c_str() + 1);
        if (n < 1 || n > 24) return false;
        vterm_keyboard_key(vt_, static_cast<VTermKey>(VTERM_KEY_FUNCTION(n)), static_cast<VTermModifier>(mod));
        return true;
    }
    size_t i = 0;
    if (rest.empty()) return false;
    uint32_t c = NextCodePoint(rest, i);
    // The one code point must use up the whole name, so an unknown word such as "Foo" is refused
    // instead of sending its first letter.
    if (i != rest.size()) return false;
    vterm_keyboard_unichar(vt_, c, static_cast<VTermModifier>(mod));
    return true;
}

void Session::SendText(const std::string& utf8) {
    HoldAfterEsc();
    for (size_t i = 0; i < utf8.size();) vterm_keyboard_unichar(vt_, NextCodePoint(utf8, i), VTERM_MOD_NONE);
}

// Bypasses libvterm's key encoding for raw input such as a paste. A trailing Esc starts the same
// pause as SendKey's.
void Session::SendBytes(const std::string& bytes) {
    HoldAfterEsc();
    OnOutput(bytes.data(), bytes.size());
    if (!bytes.empty() && bytes.back() == '\x1b') lastEsc_ = Clock::now();
}

Cell Session::CellAt(int row, int col) const {
    Cell out;
    VTermScreenCell c;
    // libvterm counts from 0. A place outside the screen reads as a blank with Cell's initial
    // values, so callers may run past the edge.
    if (row < 1 || row > rows_ || col < 1 || col > cols_ ||
        !vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c)) {
        out.ch = " ";
        return out;
    }
    // 0 is a cell with nothing in it, -1 the right half of a wide character; both read as a blank,
    // so each cell gives some text.
    if (c.chars[0] == 0 || c.chars[0] == static_cast<uint32_t>(-1)) {
        out.ch = " ";
    } else {
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i) AppendUtf8(out.ch, c.chars[i]);
    }
    // The terminal's default colours leave fg and bg as Cell initialises them.
    if (!VTERM_COLOR_IS_DEFAULT_FG(&c.fg)) out.fg = IndexOfColour(c.fg);
    if (!VTERM_COLOR_IS_DEFAULT_BG(&c.bg)) out.bg = IndexOfColour(c.bg);
    // Once the colours are mapped to indices, this flag alone tells that one of them was sent as
    // 24-bit colour.
    out.direct = VTERM_COLOR_IS_RGB(&c.fg) || VTERM_COLOR_IS_RGB(&c.bg);
    out.bold = c.attrs.bold;
    out.blink = c.attrs.blink;
    out.reverse = c.attrs.reverse;
    out.underline = c.attrs.underline != 0;
    return out;
}

std::string Session::Text(int row, int col, int length) const {
    std::string s;
    for (int i = 0; i < length; ++i) s += CellAt(row, col + i).ch;
    return s;
}

std::string Session::Row(int row) const { return Text(row, 1, cols_); }

Rows Session::RowsOf(int first, int last) const {
    Rows rows;
    for (int r = first; r <= last; ++r) rows.push_back(Row(r));
    return rows;
}

// One hex digit per cell, the PC colour: light green, index 83, is 'a'. A blank gives '.', as its
// foreground cannot be seen, and a colour outside the palette '?'.
std::string Session::FgText(int row, int col, int length) const {
    static const char Hex[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < length; ++i) {
        Cell c = CellAt(row, col + i);
        int pc = PcColourOfIndex(c.fg);
        s += c.ch == " " ? '.' : pc < 0 ? '?' : Hex[pc];
    }
    return s;
}

// Blanks count here, since their background does show. Reverse video is not applied: this is the
// cell's stored background.
std::string Session::BgText(int row, int col, int length) const {
    static const char Hex[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < length; ++i) {
        int pc = PcColourOfIndex(CellAt(row, col + i).bg);
        s += pc < 0 ? '?' : Hex[pc];
    }
    return s;
}

Rows Session::FgRows() const {
    Rows rows;
    for (int r = 1; r <= rows_; ++r) rows.push_back(FgRow(r));
    return rows;
}

Rows Session::BgRows() const {
    Rows rows;
    for (int r = 1; r <= rows_; ++r) rows.push_back(BgRow(r));
    return rows;
}

// Describes what the eye sees, so that different ways of drawing one picture compare equal.
// Reverse video is resolved first; then a blank with background 124 and a full block with
// foreground 124 both give "#124". Other cells keep character and both colours.
std::vector<std::string> Session::Appearance() const {
    std::vector<std::string> looks;
    for (int r = 1; r <= rows_; ++r)
        for (int col = 1; col <= cols_; ++col) {
            Cell c = CellAt(r, col);
            if (c.reverse) std::swap(c.fg, c.bg);
            if (c.ch == " ") looks.push_back("#" + std::to_string(c.bg));
            else if (c.ch == "\u2588") looks.push_back("#" + std::to_string(c.fg));
            else looks.push_back(c.ch + "/" + std::to_string(c.fg) + "/" + std::to_string(c.bg));
        }
    return looks;
}

std::string Session::Dump() const {
    std::ostringstream out;
    for (int r = 1; r <= rows_; ++r) out << (r < 10 ? " " : "") << r << " |" << Row(r) << "|\n";
    return out.str();
}

// The cell must change and then return to its first look within one shared timeout, so a single
// redraw does not count. Only character and colours are compared, not bold or reverse.
bool Session::Blinks(int row, int col, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    auto look = [&] {
        Cell c = CellAt(row, col);
        return c.ch + "/" + std::to_string(c.fg) + "/" + std::to_string(c.bg);
    };
    std::string first = look();
    if (!WaitFor([&] { return look() != first; }, MsLeft(deadline))) return false;
    return WaitFor([&] { return look() == first; }, MsLeft(deadline));
}

bool Session::AnyCellWithBlinkAttribute() const {
    for (int r = 1; r <= rows_; ++r)
        for (int c = 1; c <= cols_; ++c)
            if (CellAt(r, c).blink) return true;
    return false;
}

int Session::CursorRow() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row + 1;
}

int Session::CursorCol() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col + 1;
}

// Emulator and pty must agree on the size, and rows_ and cols_ bound what CellAt reads. Before
// Start just the emulator changes, and Start then passes the new size to the program.
void Session::Resize(int rows, int cols) {
    rows_ = rows;
    cols_ = cols;
    vterm_set_size(vt_, rows, cols);
    if (master_ < 0) return;
    struct winsize ws {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &ws);   // the kernel sends SIGWINCH to the program
}

// Closing the master hangs up the terminal. master_ = -1 keeps the destructor from closing the
// descriptor twice, and closed_ makes the waits stop polling it. Output not yet read is lost.
void Session::HangUp() {
    if (master_ >= 0) close(master_);
    master_ = -1;
    closed_ = true;
}

// Once reaped, the pid may belong to another process, so exited_ prevents a second wait.
bool Session::ReapNoWait() {
    if (exited_ || pid_ <= 0) return exited_;
    int status = 0;
    pid_t r = wait4(pid_, &status, WNOHANG, &usage_);
    if (r == pid_) {
        exited_ = true;
        // An end by signal becomes 128 plus its number, as in a shell: SIGTERM, 15, gives 143.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return exited_;
}

bool Session::WaitExit(int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!ReapNoWait()) {
        int left = MsLeft(deadline);
        if (left == 0) return false;
        // Reading goes on during the wait, because a program blocked on a full pty would not get
        // to its end. The 20 ms slices let the exit be noticed even if another process holds the
        // terminal open.
        if (!closed_) Pump(std::min(left, 20));
        else std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 2)));
    }
    // What the program wrote just before it ended is still in the pty.
    while (!closed_ && Pump(0)) {
    }
    return true;
}

// Does nothing before Start or after the child is reaped. SIGKILL cannot be caught, so the wait
// without a timeout ends.
void Session::Kill() {
    if (pid_ <= 0 || exited_) return;
    kill(pid_, SIGKILL);
    int status = 0;
    if (wait4(pid_, &status, 0, &usage_) == pid_) {
        exited_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
}

bool Session::WriteFile(const std::string& name, const std::string& content) const {
    return setdir::WriteBytes(dir_ + "/" + name, content);
}

bool Session::ReadFile(const std::string& name, std::string* content) const {
    const std::string path = dir_ + "/" + name;
    // Tells a missing file from an empty one; on false *content is untouched.
    if (access(path.c_str(), R_OK) != 0) return false;
    *content = setdir::ReadBytes(path);
    return true;
}

bool Session::FileExists(const std::string& name) const {
    struct stat st;
    // stat follows links, so a link to nothing does not exist here, though Files lists its name.
    return stat((dir_ + "/" + name).c_str(), &st) == 0;
}

std::vector<std::string> Session::Files() const {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir_.c_str())) {
        while (struct dirent* e = readdir(d))
            // The set's own entries; the history's tests look into kbm's history folder themselves.
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0 && strcmp(e->d_name, "KBMHIST") != 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    // readdir promises no order.
    std::sort(names.begin(), names.end());
    return names;
}

// Drops one leading newline, so a literal can start on its own line: "\nab\ncd\n" gives "ab" and
// "cd". Empty lines in between stay rows.
Rows SplitRows(const char* text) {
    Rows rows;
    std::string s = text;
    if (!s.empty() && s[0] == '\n') s.erase(0, 1);
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
}

// Works on its own copy. The column counts code points, not bytes: in "a█b" column 3 starts at
// byte 4. A place outside the rows returns them unchanged.
Rows WithCell(Rows rows, int row, int col, const std::string& ch) {
    if (row < 1 || row > static_cast<int>(rows.size())) return rows;
    std::string& line = rows[static_cast<size_t>(row - 1)];
    size_t i = 0;
    for (int c = 1; c < col && i < line.size(); ++c) NextCodePoint(line, i);
    if (i >= line.size()) return rows;
    size_t end = i;
    NextCodePoint(line, end);
    line.replace(i, end - i, ch);
    return rows;
}

size_t Utf8Length(const std::string& text) {
    size_t n = 0;
    // Continuation bytes (10xxxxxx) are skipped, so each character counts once: "█b" has 4 bytes
    // and length 2.
    for (unsigned char b : text)
        if ((b & 0xC0) != 0x80) ++n;
    return n;
}

// Draws both sides in full and marks with '>' each row that differs or has no partner on the other
// side. first affects just the row numbers printed.
std::string CompareRows(int first, const Rows& expected, const Rows& actual) {
    if (expected == actual) return "";
    std::ostringstream out;
    auto picture = [&](const char* title, const Rows& rows, const Rows& other) {
        out << title << "\n";
        for (size_t i = 0; i < rows.size(); ++i) {
            int r = first + static_cast<int>(i);
            bool differs = i >= other.size() || other[i] != rows[i];
            out << (differs ? '>' : ' ') << (r < 10 ? " " : "") << r << " |" << rows[i] << "|\n";
        }
    };
    picture("expected:", expected, actual);
    picture("actual:", actual, expected);
    return out.str();
}

}  // namespace e2e
