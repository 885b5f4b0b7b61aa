/*
 * Takes a free Linux virtual console, runs a program on it and gives tests its screen, its logged
 * calls and its exit status. The constructor does the claiming and records a reason when it can't;
 * Start refuses while that reason is set. Afterwards Push feeds keys in, Read copies the kernel's
 * screen memory into cells_, and the text and colour readers work on that copy, so they show the
 * screen as of the last Read. The WaitFor family polls by repeating Read and a condition. Sound
 * and shift calls come back through files in a private work directory, which the destructor
 * removes after ending the program and resetting the console.
 */
#include "console_session.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <linux/kd.h>
#include <signal.h>
#include <sys/file.h>
#include <pthread.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/ground/cp437.h"
#include "support/child.h"

extern char** environ;

namespace console {

namespace {

// Console n is character device 4:n and its screen memory with attributes is 7:(128 + n), so tty3
// pairs with 7:131.
constexpr int TtyMajor = 4, VcsMajor = 7, VcsaMinorBase = 128;
constexpr int FirstConsole = 2, LastConsole = 12;  // tty1 is the machine's own
constexpr int PollMs = 10;

// True when some process has this terminal as its controlling terminal (a getty, a shell, a test).
bool InUse(dev_t device) {
    DIR* proc = opendir("/proc");
    // Without a readable /proc nothing counts as in use; the graphics-mode check and the lock in
    // the constructor still apply.
    if (proc == nullptr) return false;
    bool used = false;
    while (dirent* e = readdir(proc)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
        std::string line;
        // A process may end between the listing and this read, so a missing stat file is no error.
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid pgrp session tty_nr: comm may hold blanks, so count after its ')'.
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        long ppid = 0, pgrp = 0, session = 0, tty = 0;
        rest >> state >> ppid >> pgrp >> session >> tty;
        // The kernel gives tty_nr as an encoded device number: tty2 is 4 * 256 + 2 = 1026. A
        // process without a terminal has 0, which matches no console.
        if (static_cast<dev_t>(tty) == device) used = true;
    }
    closedir(proc);
    return used;
}

// remove() handles both files and empty directories, and a non-zero result stops the nftw walk.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

// A file that cannot be opened reads as an empty string, so a log not yet written simply holds no
// calls.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace

ConsoleSession::ConsoleSession() {
    if (geteuid() != 0) {
        unavailable_ = "not root: pushing keys into a console (TIOCSTI) and reading /dev/vcsaN need root";
        return;
    }
    std::string tried;
    for (int n = FirstConsole; n <= LastConsole && tty_ < 0; ++n) {
        const std::string path = "/dev/tty" + std::to_string(n);
        struct stat st {};
        if (stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode) || major(st.st_rdev) != TtyMajor) continue;
        if (InUse(st.st_rdev)) {
            tried += " " + path + " (in use)";
            continue;
        }
        // O_NOCTTY keeps the console from becoming this process's own controlling terminal, which
        // would make it look in use and tie the test to its hangup.
        const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            tried += " " + path + " (" + std::strerror(errno) + ")";
            continue;
        }
        // A display server keeps its console in graphics mode, with the keyboard off or raw.
        int mode = KD_TEXT, keyboard = K_UNICODE;
        if (ioctl(fd, KDGETMODE, &mode) != 0 || mode != KD_TEXT || ioctl(fd, KDGKBMODE, &keyboard) != 0 ||
            (keyboard != K_UNICODE && keyboard != K_XLATE)) {
            tried += " " + path + " (held by a display server)";
            close(fd);
            continue;
        }
        // Another test run may hold it.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            tried += " " + path + " (taken by another test run)";
            close(fd);
            continue;
        }
        tty_ = fd;
        number_ = n;
        ttyPath_ = path;
    }
    if (tty_ < 0) {
        unavailable_ = "no free virtual console:" + (tried.empty() ? std::string(" no /dev/tty2../dev/tty12") : tried);
        return;
    }
    char tmpl[] = "/tmp/kbm-console-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) {
        unavailable_ = std::string("mkdtemp: ") + std::strerror(errno);
        return;
    }
    workDir_ = tmpl;
    // The kernel makes /dev/vcsaN when the console is first opened; without devtmpfs, a node of our own.
    vcsaPath_ = "/dev/vcsa" + std::to_string(number_);
    // Waits at most 50 * 10 ms, half a second, for the node to appear.
    for (int tries = 0; tries < 50 && access(vcsaPath_.c_str(), F_OK) != 0; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(PollMs));
    if (access(vcsaPath_.c_str(), F_OK) != 0) {
        vcsaPath_ = workDir_ + "/vcsa";
        if (mknod(vcsaPath_.c_str(), S_IFCHR | 0600, makedev(VcsMajor, VcsaMinorBase + number_)) != 0) {
            unavailable_ = "cannot make a vcsa node for " + ttyPath_ + ": " + std::strerror(errno);
            return;
        }
    }
    vcsa_ = open(vcsaPath_.c_str(), O_RDONLY | O_CLOEXEC);
    if (vcsa_ < 0) {
        unavailable_ = "cannot read " + vcsaPath_ + ": " + std::strerror(errno);
        return;
    }
    // Taken before any program runs, so the destructor can put back whatever modes the program
    // leaves behind.
    haveModes_ = tcgetattr(tty_, &modes_) == 0;
    // May this process push keys? One NUL pushed and flushed again says so.
    const char nul = 0;
    if (ioctl(tty_, TIOCSTI, &nul) != 0) {
        unavailable_ = ttyPath_ + " takes no pushed keys (TIOCSTI): " + std::strerror(errno);
        return;
    }
    tcflush(tty_, TCIFLUSH);
    // The literal is split because c is a hex digit: written together, \x1bc would be read as one
    // oversized escape instead of ESC followed by c.
    Write("\x1b" "c");  // a reset console: default colours, UTF-8, cleared
    Read();
}

ConsoleSession::~ConsoleSession() {
    // A negative status_ means the child has not been reaped, so its pid cannot have passed to
    // another process yet. SIGKILL cannot be caught, so the blocking Reap follows it.
    if (pid_ > 0 && status_ < 0) {
        kill(pid_, SIGKILL);
        Reap(true);
    }
    if (tty_ >= 0) {
        const int fd = Open();
        tcflush(fd, TCIFLUSH);
        if (haveModes_) tcsetattr(fd, TCSANOW, &modes_);
        close(fd);
        Write("\x1b" "c");
        close(tty_);  // and with it the lock
    }
    if (vcsa_ >= 0) close(vcsa_);
    // Setting KBM_E2E_KEEP, even to an empty value, keeps the logs. FTW_DEPTH visits contents
    // before their directory, which must be empty to be removed, and FTW_PHYS does not follow
    // links.
    if (!workDir_.empty() && getenv("KBM_E2E_KEEP") == nullptr)
        nftw(workDir_.c_str(), RemoveEntry, 8, FTW_DEPTH | FTW_PHYS);
}

bool ConsoleSession::Start(const std::string& program, const std::string& shim) {
    if (!unavailable_.empty()) {
        error_ = unavailable_;
        return false;
    }
    if (access(program.c_str(), X_OK) != 0 || access(shim.c_str(), R_OK) != 0) {
        error_ = program + " or " + shim + ": " + std::strerror(errno);
        return false;
    }
    // The shim finds its log and shift file through these paths, which must agree with ReadLog and
    // SetShift. Existing ASAN_OPTIONS are kept and the link-order option appended: a=1 becomes
    // a=1:verify_asan_link_order=0.
    const std::vector<std::pair<std::string, std::string>> env = {
        {"TERM", "linux"}, {"LANG", "C.UTF-8"}, {"LC_ALL", ""}, {"LC_CTYPE", ""}, {"TMUX", ""}, {"STY", ""},
        {"ESCDELAY", ""}, {"COLUMNS", ""}, {"LINES", ""}, {"SSH_CONNECTION", ""}, {"SSH_TTY", ""},
        {"SSH_CLIENT", ""}, {"LD_PRELOAD", shim}, {"KBM_SHIM_LOG", workDir_ + "/calls"},
        {"KBM_SHIM_SHIFT", workDir_ + "/shift"},
        // A sanitizer build of kbm would refuse to start with the shim loaded before its runtime.
        {"ASAN_OPTIONS", std::string(getenv("ASAN_OPTIONS") != nullptr ? getenv("ASAN_OPTIONS") : "") +
                             ":verify_asan_link_order=0"},
    };
    support::Environment environment(env);
    std::string programCopy = program;
    char* argv[] = {programCopy.data(), nullptr};
    // Built before the fork, so the child need not allocate these strings.
    const std::string tty = ttyPath_, errors = workDir_ + "/stderr";
    const int fd = Open();
    // Drops keys left in the queue, which the new program would otherwise read as its first input.
    tcflush(fd, TCIFLUSH);
    close(fd);

    pid_ = fork();
    if (pid_ < 0) {
        error_ = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    if (pid_ == 0) {
        // A session of its own whose controlling terminal is the console, as a login shell's is.
        setsid();
        // Needs the setsid above: only a session leader without a terminal can acquire one. The 0
        // given to TIOCSCTTY means it will not steal the console from another session.
        const int fd = open(tty.c_str(), O_RDWR);
        // Statuses 125 (no terminal) and 127 (exec failed) reach the test through ExitStatus.
        // _exit skips the parent's exit handlers and buffered output, which the child inherited
        // copies of.
        if (fd < 0 || ioctl(fd, TIOCSCTTY, 0) != 0) _exit(125);
        const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 0);
        dup2(fd, 1);
        dup2(err >= 0 ? err : fd, 2);
        // An ignored signal stays ignored across execve, so a test runner that ignores SIGPIPE
        // would pass that on.
        signal(SIGPIPE, SIG_DFL);
        execve(argv[0], argv, environment.Envp());
        _exit(127);
    }
    return true;
}

// When a session leader ends, the kernel hangs its console up, and every descriptor open on it is
// dead from then on (as a logout does for getty): each use opens the console afresh.
int ConsoleSession::Open() const { return open(ttyPath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC); }

void ConsoleSession::Push(const std::string& bytes) {
    const int fd = Open();
    // A key's bytes must all be in before kbm's escape delay runs out; on a busy machine a pause of
    // this process between two of them would split the key. A real-time priority (root only, and the
    // tests run as root) keeps the pushes together.
    sched_param was{};
    int policy = SCHED_OTHER;
    pthread_getschedparam(pthread_self(), &policy, &was);
    sched_param high{};
    // The lowest real-time priority is enough, since it already runs ahead of all ordinary
    // threads.
    high.sched_priority = sched_get_priority_min(SCHED_FIFO);
    const bool raised = pthread_setschedparam(pthread_self(), SCHED_FIFO, &high) == 0;
    // TIOCSTI takes one byte per call. The bytes are pushed even when the priority could not be
    // raised.
    for (char c : bytes) (void)!ioctl(fd, TIOCSTI, &c);
    if (raised) pthread_setschedparam(pthread_self(), policy, &was);
    close(fd);
}

void ConsoleSession::Write(const std::string& bytes) {
    const int fd = Open();
    (void)!write(fd, bytes.data(), bytes.size());
    close(fd);
}

void ConsoleSession::SetShift(int bits) {
    const std::string path = workDir_ + "/shift";
    if (bits < 0) {
        // With the file gone, the shim reports the kernel's own answer again.
        unlink(path.c_str());
        return;
    }
    // Replaced whole, so the shim never reads half a number.
    const std::string next = path + ".new";
    // The unnamed stream is destroyed at the end of this statement, so the number is flushed and
    // closed before the rename. A named stream would still hold it in its buffer.
    std::ofstream(next) << bits;
    rename(next.c_str(), path.c_str());
}

void ConsoleSession::Read() {
    // The device starts with four bytes (rows, columns, cursor column, cursor row), then a
    // character and an attribute byte per cell: 25 * 80 * 2 = 4000.
    uint8_t buffer[4 + 4000];
    const ssize_t n = pread(vcsa_, buffer, sizeof buffer, 0);
    // A failed or short read leaves the previous cells and cursor in place.
    if (n < 4) return;
    const int rows = buffer[0], cols = buffer[1];
    cursorCol_ = buffer[2] + 1;
    cursorRow_ = buffer[3] + 1;
    // Cells that the console does not have, or that the read did not reach, stay 0 instead of
    // keeping old contents.
    std::fill(cells_.begin(), cells_.end(), 0);
    for (int r = 0; r < rows && r < 25; ++r)
        for (int c = 0; c < cols && c < 80; ++c) {
            // The source rows are cols wide but cells_ rows are 80 wide. On a 100-column console
            // row 2 starts at byte 4 + 200 = 204 here and at 160 in cells_.
            const std::size_t at = 4 + (static_cast<std::size_t>(r) * cols + c) * 2;
            if (at + 1 >= static_cast<std::size_t>(n)) continue;
            cells_[(r * 80 + c) * 2] = buffer[at];
            cells_[(r * 80 + c) * 2 + 1] = buffer[at + 1];
        }
}

// A full block looks the same as a blank on a background of its colour, which is how the other
// terminals get it (the console shows it as the block, having no bright backgrounds): read so.
namespace {
constexpr uint8_t FullBlock = 219;
}

// Nothing checks the range: rows are 1 to 25, and a stretch past column 80 runs into the next row,
// since Index(1, 81) and Index(2, 1) are both 160.
std::string ConsoleSession::Text(int row, int col, int length) const {
    std::string s;
    for (int i = 0; i < length; ++i) {
        const uint8_t code = CharAt(row, col + i) == FullBlock ? ' ' : CharAt(row, col + i);
        char utf8[4];
        // EncodeUtf8 fills the buffer and returns the byte count before append copies it, so no
        // terminating NUL is needed.
        s.append(utf8, platform::ground::EncodeUtf8(platform::ground::Cp437Glyph[code], utf8));
    }
    return s;
}

std::string ConsoleSession::FgText(int row, int col, int length) const {
    static const char Hex[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < length; ++i) {
        // A blank shows no foreground, and a full block's colour is reported by BgText, so both
        // give a dot.
        const bool blank = platform::ground::Cp437Glyph[CharAt(row, col + i)] == U' ' ||
                           CharAt(row, col + i) == FullBlock;
        s += blank ? '.' : Hex[AttrAt(row, col + i) & 15];
    }
    return s;
}

std::string ConsoleSession::BgText(int row, int col, int length) const {
    static const char Hex[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < length; ++i) {
        const uint8_t attr = AttrAt(row, col + i);
        // The attribute's low four bits are the foreground and the high four the background: 0x1e
        // gives 1 for an ordinary cell but e for a full block.
        s += Hex[CharAt(row, col + i) == FullBlock ? attr & 15 : attr >> 4];
    }
    return s;
}

std::string ConsoleSession::Dump() const {
    std::ostringstream out;
    out << ttyPath_ << ", cursor at row " << cursorRow_ << " column " << cursorCol_ << "\n";
    for (int r = 1; r <= 25; ++r) out << (r < 10 ? " " : "") << r << " |" << Text(r, 1, 80) << "|\n";
    return out.str();
}

bool ConsoleSession::WaitFor(const std::function<bool()>& cond, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the clock, so it runs at least once, even with a timeout of
    // 0, and always on a fresh Read.
    for (;;) {
        Read();
        if (cond()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(PollMs));
    }
}

bool ConsoleSession::WaitForText(int row, int col, const std::string& text, int timeoutMs) {
    // Text counts cells, so the length must be in characters, not bytes.
    const int length = static_cast<int>(e2e::Utf8Length(text));
    return WaitFor([&] { return Text(row, col, length) == text; }, timeoutMs);
}

std::string ConsoleSession::WaitForScreen(const Rows& text, const Rows& fg, const Rows& bg, int timeoutMs) {
    auto read = [&](std::size_t n, std::string (ConsoleSession::*cells)(int, int, int) const) {
        Rows rows;
        for (std::size_t r = 1; r <= n; ++r) rows.push_back((this->*cells)(static_cast<int>(r), 1, 80));
        return rows;
    };
    auto matches = [&] {
        // All three pictures are compared against the one snapshot WaitFor just read. Only as many
        // rows as each picture has are checked, so an empty picture always matches.
        return read(text.size(), &ConsoleSession::Text) == text && read(fg.size(), &ConsoleSession::FgText) == fg &&
               read(bg.size(), &ConsoleSession::BgText) == bg;
    };
    if (WaitFor(matches, timeoutMs)) {
        cellsCompared_ += static_cast<long>(text.size()) * 80;
        return "";
    }
    // No new Read happens here, so the difference describes the same snapshot that failed last.
    std::string diff = e2e::CompareRows(1, text, read(text.size(), &ConsoleSession::Text));
    if (read(fg.size(), &ConsoleSession::FgText) != fg)
        diff += "foreground colours:\n" + e2e::CompareRows(1, fg, read(fg.size(), &ConsoleSession::FgText));
    if (read(bg.size(), &ConsoleSession::BgText) != bg)
        diff += "background colours (8-f: bit 7 set):\n" +
                e2e::CompareRows(1, bg, read(bg.size(), &ConsoleSession::BgText));
    return diff.empty() ? "the screen matched only between reads\n" : diff;
}

std::string ConsoleSession::ReadLog() const { return Slurp(workDir_ + "/calls"); }

std::vector<SoundCall> ConsoleSession::SoundCalls() const {
    std::vector<SoundCall> calls;
    std::istringstream in(ReadLog());
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        SoundCall c{};
        std::string what;
        // Both kinds of line share one log. A shift line also fills these four fields, so the name
        // check is what drops it.
        if (fields >> c.us >> what >> c.divisor >> c.result && what == "sound") calls.push_back(c);
    }
    return calls;
}

std::vector<ShiftCall> ConsoleSession::ShiftCalls() const {
    std::vector<ShiftCall> calls;
    std::istringstream in(ReadLog());
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        long long us = 0;
        ShiftCall c{};
        std::string what;
        if (fields >> us >> what >> c.kernel >> c.given >> c.result && what == "shift") calls.push_back(c);
    }
    return calls;
}

void ConsoleSession::Signal(int sig) {
    // pid_ starts at -1, and kill with -1 would signal every process it may reach. Once reaped,
    // the number could belong to a stranger.
    if (pid_ > 0 && status_ < 0) kill(pid_, sig);
}

bool ConsoleSession::Reap(bool wait) {
    int st = 0;
    const pid_t r = waitpid(pid_, &st, wait ? 0 : WNOHANG);
    // With WNOHANG, waitpid returns 0 while the child still runs.
    if (r != pid_) return false;
    // An exit gives its own code and a signal 128 plus its number, so SIGTERM (15) gives 143.
    // Never negative, which is how the other methods know the child is gone.
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : 255;
    return true;
}

bool ConsoleSession::WaitExit(int timeoutMs) {
    if (pid_ <= 0) return false;
    // A child can be reaped only once, so a second wait answers from the stored status.
    if (status_ >= 0) return true;
    // Each round reads the screen before it reaps, so the program may still draw in between: call
    // Read again for the final screen.
    return WaitFor([&] { return Reap(false); }, timeoutMs);
}

std::string ConsoleSession::Stderr() const { return Slurp(workDir_ + "/stderr"); }

std::vector<Tone> TonesOf(const std::vector<SoundCall>& calls) {
    std::vector<Tone> tones;
    // The last call has no successor to end it and gives no tone; i + 1 also keeps an empty list
    // from underflowing. Divisor 1491 at 1000 us followed by 0 at 51000 us gives about 800.3 Hz
    // for 50 ms.
    for (std::size_t i = 0; i + 1 < calls.size(); ++i)
        if (calls[i].divisor > 0)
            tones.push_back({calls[i].divisor, 1193180.0 / static_cast<double>(calls[i].divisor),
                             static_cast<double>(calls[i + 1].us - calls[i].us) / 1000.0});
    return tones;
}

}  // namespace console
