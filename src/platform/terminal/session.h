// What the terminal platform's files share among themselves; nothing outside them includes it.
#pragma once
#include <cstddef>
#include <csignal>
#include <cstdint>
#include <string>

#include "platform/ground/colours.h"
#include "platform/ground/key_decoder.h"
#include "platform/ground/terminal_answers.h"
#include "platform/terminal/terminal_state.h"

namespace platform::terminal {

// The shared ground (code page 437, colours, the key decoder) is spoken here unqualified.
using namespace platform::ground;

// session.cpp: the terminal as taken at start (its state: Term, terminal_state.h)
[[noreturn]] void TerminalClosed();
// Pops that many pushes of kitty's keyboard flags and turns modifyOtherKeys off; empty for none.
std::string ProtocolPop(int pushes);
void SuspendForStop();
void ResumeAfterContinue();
void CheckSize();
// An answer to the questions asked at start, whenever it comes: what it allows is taken up.
void TakeAnswer(Answer answer);

// renderer.cpp: the cell buffer on the terminal
void InitRenderer(ColourDepth depth, int terminfoColours);
void Out(const char* bytes);
void FlushOutput();
void ShowScreen();
void ApplySize(int rows, int cols);
bool TooSmall();
// Every cell written again over what the terminal shows, without clearing it first: new colours
// never show a blank screen, however the terminal's reads cut the bytes.
void RepaintAll();
void AttachCells(const uint8_t* cells);
void SetDisplayOn(bool on);
void SetCursorWanted(bool visible);
void ReapplyCursor();
// Milliseconds until blinking cells change, or -1 when nothing on the screen blinks.
int MsToNextBlinkChange(int64_t now);
// Puts the terminal where ncurses believes it is (home, plain attributes) before ncurses writes.
void SyncForCurses();
bool IsMonochrome();
// Bytes that give the terminal back in one write: keyboard protocols, attributes, wrap, cursor, screen.
std::string RestoreSequence(int protocolPushes);
// The same without the screen and keypad part, which ncurses' endwin gives back itself.
std::string ModesRestore();
void DisableAutowrap();
// Where the cursor goes once ncurses has let go: top-left of a screen left cleared on a terminal
// without an alternate screen (ncurses leaves it on the last row); otherwise nothing.
std::string CursorAfterEnd();
// True when leaving the program's screen brings the user's back (an alternate screen).
bool ScreenVanishesAtEnd();
// The program's last screen, in its colours, written where the terminal's cursor is (the normal screen).
void DrawFinalScreen();

// input.cpp: keys from the terminal
// Waits until a key is queued (forKey) or the deadline passes; deadline < 0: no deadline.
void WaitUntil(int64_t deadline, bool forKey);

// sound.cpp
void InitSound();  // chooses the device once; later calls do nothing
void ShutdownSound();
void SoundOffFromSignal();  // async-signal-safe
void PlayToneFor(int milliseconds);
void SoundAtKeyWait();

// signals.cpp
void InstallSignalHandlers();
// The signals whose handler gives the terminal back (those that would end the program).
void EndingSignalSet(sigset_t& set);
void SetRestoreBytes(const std::string& bytes);
void SetShellModes();
int SignalPipeFd();
void DrainSignalPipe();
void HandlePendingSignals();
void DisarmRestore();
void InstallStopHandler();

// hold_signals.cpp: ends the program with this status now, or, while a change of the set's files
// holds off the ending signals, as soon as it is done (as such a signal would).
void EndWhenSafe(int status);

// clock.cpp
int64_t MonotonicMs();

}  // namespace platform::terminal
