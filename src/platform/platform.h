// The one seam below the console: what the PC's hardware and BIOS gave the program.
// Defined twice: platform/terminal (the real kbm) and platform/fake (unit tests).
#pragma once
#include <cstdint>

namespace platform {

// The program's 80 x 25 cell buffer, character and attribute byte per cell, row by row.
// The platform shows it whenever the program is about to wait (key, tone, delay, end).
void AttachScreen(const uint8_t* cells);

// True when a key can be read without waiting; waits up to timeoutMs for one (0: only looks).
bool KeyWaiting(int timeoutMs);
// Waits for a key: a plain key gives its code; an extended key gives 0, then its code on the next call.
uint8_t ReadKey();
// Shift flags as the PC keyboard service reports them: bit 0 right Shift, 1 left Shift, 2 Ctrl, 3 Alt.
uint8_t ShiftFlags();

struct TimeOfDay {
    int hour, minute, second;
};
TimeOfDay ReadClock();

void ToneOn(int hertz);
void ToneOff();
void Delay(int milliseconds);

void SetDisplay(bool on);
// Scan lines of the hardware cursor; a start line after the end line shows no cursor.
void SetCursorShape(uint8_t startLine, uint8_t endLine);
// 'M' for a monochrome display, 'C' for colour.
char AdapterKind();

// While held, every signal that would end or stop the program (SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU, SIGXFSZ and the like, and the stop keys) waits until
// release, so that a change of several files, once started, is finished; a signal that came
// meanwhile takes effect at release.
void HoldSignals(bool hold);

// A line for the user that must stay readable once the program has ended (written to stderr
// after the terminal is given back).
void ReportAfterEnd(const char* line);
// Ends the program with this exit status; the terminal is given back first.
[[noreturn]] void EndProgram(int status);

}  // namespace platform
