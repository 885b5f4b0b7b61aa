// A program in a pseudo-terminal, its screen read back through libvterm.
// Used by the end-to-end tests and the benchmarks; it knows nothing of GoogleTest.
#pragma once
#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace e2e {

using Rows = std::vector<std::string>;

struct Options {
    int rows = 25;
    int cols = 80;
    std::vector<std::string> args;                            // after the program's own name
    std::vector<std::pair<std::string, std::string>> env;     // set in the child (after the defaults)
    std::vector<std::string> unsetEnv;                        // removed from the child's environment
    std::vector<std::pair<std::string, std::string>> files;   // name, content: made in the directory first
    // With SSH_CONNECTION set kbm plays every sound as one terminal bell, which the test terminal counts.
    bool bellForSound = true;
    bool keepDirectory = false;                               // also kept when KBM_E2E_KEEP is set
    // The test terminal reports a direct colour back as set; false: it answers as a terminal
    // without direct colour does (the request refused).
    bool directColour = true;
    // The terminal's answers to the program's questions reach it this much later (a slow link).
    int replyDelayMs = 0;
    // The terminal answers none of the program's questions (a logger, a plain pty, a serial line).
    bool silent = false;
    // The terminal takes xterm's window operation CSI 8;rows;cols t as a user's resize, as xterm does.
    bool windowOps = false;
    // false: the terminal has no alternate screen (GNU screen as installed).
    bool altScreen = true;
};

// One cell as the user sees it. Colours are xterm-256 indices; -1 is the terminal's default colour.
struct Cell {
    std::string ch;   // UTF-8; a never-written cell reads as a blank
    int fg = -1;
    int bg = -1;
    bool direct = false;  // the colours came as 24-bit colours (fg and bg then name the same PC colour's index)
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool underline = false;
};

// PC colour of an xterm-256 index as the 256-colour terminals get it, -1 for any other index.
int PcColourOfIndex(int index);
extern const int PcColourIndex[16];

class Session {
public:
    explicit Session(Options options = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Makes the directory and its files, then starts the program in it. False with Error() set on failure.
    bool Start(const std::string& program);
    const std::string& Error() const { return error_; }
    const std::string& Dir() const { return dir_; }
    pid_t Pid() const { return pid_; }
    int MasterFd() const { return master_; }

    // Reads what the program wrote, waiting up to timeoutMs for the first bytes. False when nothing came.
    bool Pump(int timeoutMs);
    // Keeps reading for this long whatever comes (for a pause the screen cannot show).
    void ReadFor(int ms);
    // True as soon as cond holds; cond is checked before waiting and after every read.
    bool WaitFor(const std::function<bool()>& cond, int timeoutMs);
    // Waits until rows first.. show exactly these texts; on a timeout returns the marked difference.
    std::string WaitForRows(int first, const Rows& expected, int timeoutMs);
    // The same for the screen's top-left corner as wide as the picture's first row: text and (unless
    // empty) colour rows, all at one moment.
    std::string WaitForScreen(const Rows& text, const Rows& fg, const Rows& bg, int timeoutMs);
    bool WaitForText(int row, int col, const std::string& text, int timeoutMs);
    // True when somewhere on the screen (any row) this text is shown.
    bool ScreenContains(const std::string& text) const;

    // Keys by name: "Enter", "Esc", "Tab", "Backspace", "Up", "Down", "Left", "Right", "Home", "End",
    // "PgUp", "PgDn", "Ins", "Del", "F1".."F12", a single character, each with optional "Shift+",
    // "Ctrl+", "Alt+" in front ("Ctrl+Right", "Shift+F1", "Ctrl+c"). Encoded by the test terminal in
    // whatever keypad mode the program asked for. False for a name it does not know.
    bool SendKey(const std::string& name);
    void SendText(const std::string& utf8);   // one key per character
    void SendBytes(const std::string& bytes); // raw, as a terminal might send them

    // Screen read-back, rows and columns counted from 1.
    int ScreenRows() const { return rows_; }
    int ScreenCols() const { return cols_; }
    Cell CellAt(int row, int col) const;
    std::string Text(int row, int col, int length) const;
    std::string Row(int row) const;
    Rows RowsOf(int first, int last) const;
    // One character a cell: the cell's PC colour as a hex digit, '.' where a blank shows no foreground,
    // '?' for an index that is no PC colour.
    std::string FgText(int row, int col, int length) const;
    std::string BgText(int row, int col, int length) const;
    std::string FgRow(int row) const { return FgText(row, 1, cols_); }
    std::string BgRow(int row) const { return BgText(row, 1, cols_); }
    Rows FgRows() const;
    Rows BgRows() const;
    // What the eye sees, one entry a cell: a blank or a full block as the one colour it shows,
    // anything else as character, foreground and background. Equal looks can differ in their cells.
    std::vector<std::string> Appearance() const;
    // All rows with their numbers, for failure messages.
    std::string Dump() const;
    // True when the cell alternates between two looks (shown, background only) within timeoutMs.
    bool Blinks(int row, int col, int timeoutMs);
    bool AnyCellWithBlinkAttribute() const;

    bool CursorVisible() const { return cursorVisible_; }
    bool AltScreen() const { return altScreen_; }
    int CursorRow() const;  // 1-based
    int CursorCol() const;
    int Bells() const { return bells_; }
    size_t BytesRead() const { return output_.size(); }
    // How many of the terminal's answers have reached the program so far (held ones do not count).
    int AnswersSent() const { return answersSent_; }
    const std::string& Output() const { return output_; }   // every byte the program wrote

    // The window changes size as a user's would: the terminal first, then the program is told.
    void Resize(int rows, int cols);
    // Every window size the program asked for (CSI 8;rows;cols t), rows and columns, in order.
    const std::vector<std::pair<int, int>>& SizeRequests() const { return sizeRequests_; }
    // The user closes the terminal window: the master side goes away, the program gets its hangup.
    void HangUp();
    // Keeps reading until the program has closed the terminal and ended. False on a timeout.
    bool WaitExit(int timeoutMs);
    bool Exited() const { return exited_; }
    // Exit status, or 128 + signal number when a signal ended it; -1 while running.
    int ExitStatus() const { return status_; }
    const struct rusage& Usage() const { return usage_; }
    // Ends a program still running (SIGKILL) and collects it.
    void Kill();

    // Files in the program's directory.
    bool WriteFile(const std::string& name, const std::string& content) const;
    bool ReadFile(const std::string& name, std::string* content) const;
    bool FileExists(const std::string& name) const;
    std::vector<std::string> Files() const;   // sorted names

    // For the callbacks.
    void OnOutput(const char* bytes, size_t length);
    void OnProp(int prop, bool value);
    void OnBell() { ++bells_; }

private:
    void HoldAfterEsc();
    bool ReapNoWait();
    void WriteToProgram(const char* bytes, size_t length);
    void SendDueReplies();
    void TakeWindowOps();

    Options options_;
    std::string error_;
    std::string dir_;
    pid_t pid_ = -1;
    int master_ = -1;
    bool closed_ = false;   // the program closed its side (read gave EOF or EIO)
    bool exited_ = false;
    int status_ = -1;
    struct rusage usage_ {};
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int rows_ = 25;
    int cols_ = 80;
    bool cursorVisible_ = true;
    bool altScreen_ = false;
    int bells_ = 0;
    std::string output_;
    std::chrono::steady_clock::time_point lastEsc_{};
    bool inInput_ = false;  // libvterm is reading the program's output: what it sends back is an answer
    struct Delayed {
        std::chrono::steady_clock::time_point due;
        std::string bytes;
    };
    std::vector<Delayed> delayed_;
    int answersSent_ = 0;
    size_t windowOpsScanned_ = 0;
    std::vector<std::pair<int, int>> sizeRequests_;
};

// Rows from a raw string literal: a leading newline is dropped, each further line is a row.
Rows SplitRows(const char* text);
// Empty when equal; otherwise both pictures with a '>' on every row that differs.
std::string CompareRows(int first, const Rows& expected, const Rows& actual);
// The picture with one cell (row and column from 1) changed to ch.
Rows WithCell(Rows rows, int row, int col, const std::string& ch);
// Number of characters (code points) in a UTF-8 text.
size_t Utf8Length(const std::string& text);

}  // namespace e2e
