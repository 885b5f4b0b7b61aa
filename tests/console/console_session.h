// kbm on a real Linux virtual console: started with the console as its controlling terminal, keys
// pushed into the console's input queue (TIOCSTI), the screen read back from the kernel's own copy
// (/dev/vcsaN: character and attribute of every cell), and every speaker and shift-state call read
// from the log of a preloaded shim.
#pragma once
#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vterm_session.h"

namespace console {

using e2e::Rows;

// One speaker call: KIOCSOUND with its divisor (1193180 / Hz, 0 silences), at this time.
struct SoundCall {
    long long us;
    long divisor;
    int result;
};

// One tone: a divisor's frequency and the time until the next speaker call.
struct Tone {
    long divisor;
    double hertz;
    double ms;
};

// One shift-state question (TIOCLINUX 6): what the kernel said and what kbm was given.
struct ShiftCall {
    int kernel;
    int given;
    int result;
};

class ConsoleSession {
public:
    // Finds a virtual console that nobody uses and takes it; Unavailable() says why when none can be had.
    ConsoleSession();
    ~ConsoleSession();
    ConsoleSession(const ConsoleSession&) = delete;
    ConsoleSession& operator=(const ConsoleSession&) = delete;

    const std::string& Unavailable() const { return unavailable_; }
    const std::string& Device() const { return ttyPath_; }

    // Starts the program on the console in the current directory, with the shim preloaded.
    bool Start(const std::string& program, const std::string& shim);
    const std::string& Error() const { return error_; }

    // Bytes into the console's input queue, as if typed.
    void Push(const std::string& bytes);
    // Bytes written to the console, as a shell writes its prompt.
    void Write(const std::string& bytes);
    // The shift bits the console reports from now on (bit 0 Shift, 2 Ctrl, 3 Alt); -1: the kernel's own.
    void SetShift(int bits);

    // Screen read-back, rows and columns from 1, as the kernel holds it at this moment.
    void Read();
    uint8_t CharAt(int row, int col) const { return cells_[Index(row, col)]; }
    uint8_t AttrAt(int row, int col) const { return cells_[Index(row, col) + 1]; }
    int CursorRow() const { return cursorRow_; }
    int CursorCol() const { return cursorCol_; }
    // Like the pseudo-terminal tests' pictures: the text as code page 437 glyphs; the foreground as a
    // hex digit ('.' on a blank); the background with the attribute's bit 7, which the console shows
    // as a bright background (8-f), so blinking text shows as a wrong colour.
    std::string Text(int row, int col, int length) const;
    std::string FgText(int row, int col, int length) const;
    std::string BgText(int row, int col, int length) const;
    std::string Dump() const;

    bool WaitFor(const std::function<bool()>& cond, int timeoutMs);
    bool WaitForText(int row, int col, const std::string& text, int timeoutMs);
    // Waits until the whole screen shows these pictures at one moment; else the marked difference.
    // Counts the cells it compared.
    std::string WaitForScreen(const Rows& text, const Rows& fg, const Rows& bg, int timeoutMs);
    long CellsCompared() const { return cellsCompared_; }

    std::vector<SoundCall> SoundCalls() const;
    std::vector<ShiftCall> ShiftCalls() const;

    void Signal(int sig);
    bool WaitExit(int timeoutMs);
    // Exit status, or 128 + signal number when a signal ended it; -1 while running.
    int ExitStatus() const { return status_; }
    std::string Stderr() const;

private:
    static int Index(int row, int col) { return ((row - 1) * 80 + (col - 1)) * 2; }
    int Open() const;
    bool Reap(bool wait);
    std::string ReadLog() const;

    std::string unavailable_, error_;
    std::string ttyPath_, vcsaPath_, workDir_;
    int number_ = -1;
    int tty_ = -1, vcsa_ = -1;
    pid_t pid_ = -1;
    int status_ = -1;
    bool haveModes_ = false;
    termios modes_{};
    std::vector<uint8_t> cells_ = std::vector<uint8_t>(4000, 0);
    int cursorRow_ = 0, cursorCol_ = 0;
    long cellsCompared_ = 0;
};

// Tones from speaker calls: each non-zero divisor with the time to the call after it.
std::vector<Tone> TonesOf(const std::vector<SoundCall>& calls);

}  // namespace console
