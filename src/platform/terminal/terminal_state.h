// Everything the terminal platform keeps between calls, in one place: what it took at start,
// what the terminal shows, the keys read, the sound device, the signals' flags. One instance, Term.
// The fields a signal handler touches are volatile sig_atomic_t (or, for the speaker, a volatile int).
#pragma once
#include <termios.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/ground/colours.h"
#include "platform/ground/key_decoder.h"
#include "platform/terminal/replies.h"
#include "platform/terminal/screen_diff.h"
#include "platform/terminal/square_wave.h"

#if KBM_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

struct screen;  // ncurses' SCREEN, kept without its header

namespace platform::terminal {

// The window size asked of the terminal when it was too small (xterm's window operation), and
// given back at the end while the terminal still has the size it gave us.
enum class SizeAsk : uint8_t { NotAsked, Asked, Granted, Dropped };

// Where tones go: the terminal bell, the Linux console's speaker, or ALSA's default device.
enum class SoundBackend { Bell, Speaker, Alsa };

#if KBM_HAVE_ALSA
// The ALSA functions used, found in libasound.so.2 when the device is first opened.
struct AlsaFunctions {
    decltype(&snd_lib_error_set_handler) setErrorHandler;
    decltype(&snd_pcm_open) open;
    decltype(&snd_pcm_nonblock) nonblock;
    decltype(&snd_pcm_set_params) setParams;
    decltype(&snd_pcm_writei) writei;
    decltype(&snd_pcm_recover) recover;
    decltype(&snd_pcm_drain) drain;
    decltype(&snd_pcm_prepare) prepare;
    decltype(&snd_pcm_drop) drop;
    decltype(&snd_pcm_close) close;
};
#endif

constexpr std::size_t ReportCapacity = 16;  // lines kept for stderr after the end
constexpr int KeyQueueSize = 64;            // keys decoded ahead of the program
// Characters read but not yet decoded: nothing more is read than this can hold, so a burst waits in the kernel.
constexpr std::size_t EventCapacity = 256;

struct TerminalState {
    // session.cpp: the terminal as taken at start
    int TtyFd = -1;                        // /dev/tty, read and written directly; the ending handler writes to it
    bool Running = false;                  // between Start and Finish
    bool TerminalGone = false;             // hung up: nothing more is written
    KeyFamily Family = KeyFamily::Xterm;   // how the terminal encodes its keys
    bool ConsoleShift = false;             // the Linux console answers TIOCLINUX 6
    ::screen* Screen = nullptr;            // ncurses' screen on the terminal
    FILE* TtyIn = nullptr;                 // the input stream ncurses was given, on TtyFd
    FILE* TtyOut = nullptr;                // the stream ncurses writes, on a copy of TtyFd
    int ProtocolPushes = 0;                // kitty keyboard flags pushed (or modifyOtherKeys set) on this screen
    bool KittyKeyboard = false;            // the protocol pushed is kitty's (else modifyOtherKeys)
    TerminalReplies Replies;               // what the terminal's answers have told so far
    SizeAsk SizeAsked = SizeAsk::NotAsked; // what became of the size asked for
    int OldRows = 0;                       // the height before the ask, given back at the end
    int OldCols = 0;                       // the width before the ask
    int AskedRows = 0;                     // the height asked for
    int AskedCols = 0;                     // the width asked for
    ColourEvidence Evidence;               // what terminfo, the environment and the answers say of colours
    bool ClearAtEnd = true;                // no message is to be left standing
    char Reports[ReportCapacity][640];     // lines for stderr after the end; a refused journal's is the longest
    std::size_t ReportCount = 0;           // how many Reports hold

    // renderer.cpp: the cell buffer on the terminal
    std::string Output;                    // bytes not yet written to the terminal
    const uint8_t* Cells = nullptr;        // the program's cell buffer, character and attribute per cell
    int Rows = ScreenRows;                 // the terminal's height (its width is View.cols)
    bool Small = false;                    // smaller than 80 x 25: the notice instead of the screen
    bool DisplayOn = true;                 // off: the screen shows blank
    bool CursorWanted = true;              // the program shows its cursor (the PC starts with its underline)
    int CursorShown = -1;                  // what the terminal shows: 1, 0, or -1 not known
    int64_t BlinkEpoch = 0;                // where the blink's phases start, in monotonic ms
    TerminalCaps Caps;                     // the terminfo strings, colours and glyphs the diff uses
    TerminalView View;                     // what the terminal shows, its cursor and attributes
    // terminfo strings the diff does not use (nullptr when the terminal lacks them)
    const char* Blink = nullptr;           // blinking on, for the final screen
    const char* Clear = nullptr;           // clear the screen
    const char* Civis = nullptr;           // cursor invisible
    const char* Cnorm = nullptr;           // cursor normal
    const char* Rmam = nullptr;            // automatic margins off (no wrap)
    const char* Smam = nullptr;            // automatic margins on again
    const char* Rmkx = nullptr;            // keypad transmit mode off
    const char* Rmcup = nullptr;           // leave the alternate screen; nullptr: the terminal has none
    bool HasCursorStyle = false;           // DECSCUSR (terminfo's Ss)

    // input.cpp: keys from the terminal
    PcKey Queue[KeyQueueSize];             // decoded keys, a ring
    int QueueHead = 0;                     // the ring's first key
    int QueueCount = 0;                    // keys in the ring
    bool ExtendedPending = false;          // ReadKey gave the 0 of an extended key: its code comes next
    uint8_t PendingCode = 0;               // that extended key's code
    uint8_t LastShift = 0;                 // the shift flags of the last key read
    // Characters read but not yet decoded: a sequence may be cut between two reads, and a full
    // queue leaves the rest here.
    InputEvent Events[EventCapacity];
    std::size_t EventCount = 0;            // how many Events hold
    unsigned char Utf8Part[4];             // the bytes of a UTF-8 character cut between two reads
    std::size_t Utf8PartLength = 0;        // how many Utf8Part holds

    // sound.cpp: tones
    SoundBackend Chosen = SoundBackend::Bell;  // where tones go
    bool SoundChosen = false;              // the choice is made once
    volatile int SpeakerFd = -1;           // the console for KIOCSOUND; read by the signal handlers
    int ToneHertz = 0;                     // the tone sounding, 0 for none
    bool BellSinceKeyWait = false;         // one bell per sound: rung since the last wait for a key
#if KBM_HAVE_ALSA
    snd_pcm_t* Pcm = nullptr;              // ALSA's default device, once open
    bool PcmTried = false;                 // the device is opened once, at the first tone
    bool PcmWritten = false;               // samples written since the last drain
    SquareWave Wave;                       // the current tone; its phase runs on across waits
    AlsaFunctions Alsa{};                  // found in the library when the device is first opened
#endif

    // signals.cpp
    int Pipe[2] = {-1, -1};                // the handlers write a byte here to wake the wait loop
    volatile sig_atomic_t Resized = 0;     // SIGWINCH came; set by its handler
    volatile sig_atomic_t Continued = 0;   // SIGCONT came; set by its handler
    volatile sig_atomic_t StopAsked = 0;   // SIGTSTP came; set by its handler
    volatile sig_atomic_t Restored = 0;    // the terminal was given back; set by the ending handler too
    char RestoreBytes[512];                // what gives the terminal back; written whole before it is armed
    volatile sig_atomic_t RestoreLength = 0;  // how much of RestoreBytes is armed; read by the ending handler
    termios ShellModes{};                  // the terminal modes the shell had, put back by the ending handler
    bool HaveShellModes = false;           // ShellModes could be read

    // hold_signals.cpp: while a change of the set's files holds off the ending signals
    sigset_t MaskBeforeHold;               // the signal mask to give back
    bool Holding = false;                  // the ending signals are held off
    int StatusAtRelease = -1;              // an end asked for while held
};

extern TerminalState Term;

}  // namespace platform::terminal
