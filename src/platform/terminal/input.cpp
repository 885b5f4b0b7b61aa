// Keys: everything ncurses hands over is gathered, decoded into PC keys and queued; all waiting is
// one poll() on the terminal and the signal pipe, with the blink timer as its timeout.
#include <curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

#include "platform/platform.h"
#include "platform/terminal/session.h"

namespace platform::terminal {

namespace {

constexpr int EscapeDelayMs = 25;

constexpr int QueueSize = 64;
PcKey Queue[QueueSize];
int QueueHead = 0, QueueCount = 0;
bool ExtendedPending = false;
uint8_t PendingCode = 0;
uint8_t LastShift = 0;

// Events read but not yet decoded: a sequence may be cut between two reads.
constexpr std::size_t EventCapacity = 256;
InputEvent Events[EventCapacity];
char Names[EventCapacity][24];
std::size_t EventCount = 0;

void Enqueue(const PcKey& k) {
    if (TooSmall()) return;  // a terminal too small to show the screen takes no keys
    if (QueueCount == QueueSize) return;
    Queue[(QueueHead + QueueCount) % QueueSize] = k;
    ++QueueCount;
}

// The Linux console's shift state (TIOCLINUX 6: bit 0 Shift, 2 Ctrl, 3 Alt) as modifier bits.
uint8_t HeldMods() {
    if (!ConsoleShift) return 0;
    char arg = 6;
    if (ioctl(TtyFd, TIOCLINUX, &arg) != 0) return 0;
    const unsigned bits = static_cast<unsigned char>(arg);
    return static_cast<uint8_t>(((bits & 1) ? ShiftMod : 0) | ((bits & 4) ? CtrlMod : 0) | ((bits & 8) ? AltMod : 0));
}

void DrainCurses() {
    while (EventCount < EventCapacity) {
        wint_t wc = 0;
        const int r = wget_wch(stdscr, &wc);
        if (r == ERR) break;
        if (r == KEY_CODE_YES) {
            if (wc == KEY_RESIZE) {
                CheckSize();
                continue;
            }
            const char* name = keyname(static_cast<int>(wc));
            std::snprintf(Names[EventCount], sizeof Names[EventCount], "%s", name != nullptr ? name : "?");
            Events[EventCount] = {0, Names[EventCount]};
        } else {
            Events[EventCount] = {static_cast<char32_t>(wc), nullptr};
        }
        ++EventCount;
    }
}

void DecodeEvents(bool final) {
    const uint8_t held = HeldMods();
    std::size_t at = 0;
    while (at < EventCount) {
        PcKey k{};
        const std::size_t used = DecodeKey(Events + at, EventCount - at, final, Family, held, k);
        if (used == 0) break;
        Enqueue(k);
        at += used;
    }
    // keep the unfinished rest at the front
    std::size_t kept = 0;
    for (std::size_t i = at; i < EventCount; ++i, ++kept) {
        Events[kept] = Events[i];
        if (Events[i].name != nullptr) {
            std::memcpy(Names[kept], Names[i], sizeof Names[kept]);
            Events[kept].name = Names[kept];
        }
    }
    EventCount = kept;
}

// A closed terminal: HUP or ERR, or readable with nothing to read (end of file).
void CheckTty(short revents) {
    if (revents & (POLLHUP | POLLERR | POLLNVAL)) TerminalClosed();
    if (revents & POLLIN) {
        int pending = 0;
        if (ioctl(TtyFd, FIONREAD, &pending) == 0 && pending == 0) TerminalClosed();
    }
}

bool PollTty(int timeoutMs) {
    pollfd p{TtyFd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    CheckTty(p.revents);
    return true;
}

void ReadTerminalInput() {
    DrainCurses();
    DecodeEvents(false);
    // A sequence cut between reads gets the escape delay twice to arrive whole.
    for (int tries = 0; EventCount > 0 && tries < 2; ++tries) {
        if (!PollTty(EscapeDelayMs)) continue;
        DrainCurses();
        DecodeEvents(false);
    }
    if (EventCount > 0) DecodeEvents(true);
}

}  // namespace

void WaitUntil(int64_t deadline, bool forKey) {
    for (;;) {
        HandlePendingSignals();
        ShowScreen();
        if (forKey && QueueCount > 0) return;
        const int64_t now = MonotonicMs();
        int timeout = -1;
        if (deadline >= 0) {
            if (now >= deadline) return;
            timeout = static_cast<int>(deadline - now);
        }
        // The sound device is chosen once the first screen is out, so opening it does not delay that.
        InitSound();
        const int blink = MsToNextBlinkChange(now);
        if (blink >= 0 && (timeout < 0 || blink < timeout)) timeout = blink;
        pollfd fds[2] = {{TtyFd, POLLIN, 0}, {SignalPipeFd(), POLLIN, 0}};
        if (poll(fds, 2, timeout) <= 0) continue;
        if (fds[1].revents != 0) DrainSignalPipe();
        if (fds[0].revents != 0) {
            CheckTty(fds[0].revents);
            ReadTerminalInput();
        }
    }
}

}  // namespace platform::terminal

namespace platform {

using namespace platform::terminal;

bool KeyWaiting(int timeoutMs) {
    if (ExtendedPending || QueueCount > 0) return true;
    if (!Running) return false;
    SoundAtKeyWait();
    HandlePendingSignals();
    if (PollTty(0)) ReadTerminalInput();
    if (QueueCount > 0) return true;
    if (timeoutMs <= 0) {
        ShowScreen();
        return false;
    }
    WaitUntil(MonotonicMs() + timeoutMs, true);
    return QueueCount > 0;
}

uint8_t ReadKey() {
    if (ExtendedPending) {
        ExtendedPending = false;
        return PendingCode;
    }
    if (!Running) return 27;
    SoundAtKeyWait();
    WaitUntil(-1, true);
    const PcKey k = Queue[QueueHead];
    QueueHead = (QueueHead + 1) % QueueSize;
    --QueueCount;
    LastShift = k.shift;
    if (!k.extended) return k.code;
    ExtendedPending = true;
    PendingCode = k.code;
    return 0;
}

uint8_t ShiftFlags() { return LastShift; }

}  // namespace platform
