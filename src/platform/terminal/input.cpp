// Keys: the terminal's bytes are read in blocks, decoded into PC keys and queued; all waiting is
// one poll() on the terminal and the signal pipe, with the blink timer as its timeout.
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/ground/terminal_answers.h"
#include "platform/platform.h"
#include "platform/terminal/session.h"

namespace platform::terminal {

namespace {

constexpr int EscapeDelayMs = 25;

// The keys that end kbm from the too-small notice (code, extended), whatever the shift keys.
constexpr PcKey NoticeEndKeys[] = {
    // code extended shift
    {27,   false,   0},  // Esc
    {'q',  false,   0},
    {'Q',  false,   0},
    {3,    false,   0},  // Ctrl+C
    {28,   false,   0},  // Ctrl+backslash
    {68,   true,    0},  // F10
};

void Enqueue(const PcKey& k) {
    // A terminal too small to show the screen takes no keys, but those that end kbm.
    if (TooSmall()) {
        for (const PcKey& end : NoticeEndKeys)
            if (end.code == k.code && end.extended == k.extended) EndWhenSafe(1);
        return;
    }
    Term.Queue[(Term.QueueHead + Term.QueueCount) % KeyQueueSize] = k;
    ++Term.QueueCount;
}

// The Linux console's shift state (TIOCLINUX 6: bit 0 Shift, 2 Ctrl, 3 Alt) as modifier bits.
uint8_t HeldMods() {
    if (!Term.ConsoleShift) return 0;
    char arg = 6;
    if (ioctl(Term.TtyFd, TIOCLINUX, &arg) != 0) return 0;
    const unsigned bits = static_cast<unsigned char>(arg);
    return static_cast<uint8_t>(((bits & 1) ? ShiftMod : 0) | ((bits & 4) ? CtrlMod : 0) | ((bits & 8) ? AltMod : 0));
}

void AddEvent(char32_t ch) { Term.Events[Term.EventCount++] = {ch}; }

std::size_t Utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;  // a continuation byte or 0xF8 and up: no character begins here
}

void AddUtf8(const unsigned char* bytes, std::size_t n) {
    char32_t ch = bytes[0];
    if (n > 1) {
        ch = bytes[0] & (0x7F >> n);
        for (std::size_t i = 1; i < n; ++i) ch = ch << 6 | (bytes[i] & 0x3F);
    }
    AddEvent(ch);
}

// Turns bytes from the terminal into characters; an ill-formed byte becomes a character the key
// decoder knows as no key.
void AddBytes(const unsigned char* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char b = bytes[i];
        if (Term.Utf8PartLength > 0) {
            if ((b & 0xC0) == 0x80) {
                Term.Utf8Part[Term.Utf8PartLength++] = b;
                if (Term.Utf8PartLength == Utf8Length(Term.Utf8Part[0])) {
                    AddUtf8(Term.Utf8Part, Term.Utf8PartLength);
                    Term.Utf8PartLength = 0;
                }
                continue;
            }
            Term.Utf8PartLength = 0;
            AddEvent(0xFFFD);
        }
        const std::size_t len = Utf8Length(b);
        if (len == 1) AddEvent(b);
        else if (len == 0) AddEvent(0xFFFD);
        else Term.Utf8Part[Term.Utf8PartLength++] = b;
    }
}

// A closed terminal: HUP or ERR, or readable with nothing to read (end of file).
void CheckTty(short revents) {
    if (revents & (POLLHUP | POLLERR | POLLNVAL)) TerminalClosed();
    if (revents & POLLIN) {
        int pending = 0;
        if (ioctl(Term.TtyFd, FIONREAD, &pending) == 0 && pending == 0) TerminalClosed();
    }
}

bool PollTty(int timeoutMs) {
    pollfd p{Term.TtyFd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    CheckTty(p.revents);
    return true;
}

// Reads what the terminal has, in one block as large as the events left room for (a byte is at
// most one character).
void ReadTty() {
    const std::size_t room = EventCapacity - Term.EventCount;
    if (room < 4 || !PollTty(0)) return;
    unsigned char bytes[EventCapacity];
    const ssize_t n = read(Term.TtyFd, bytes, room - 3);  // room for a cut character's own event
    if (n > 0) AddBytes(bytes, static_cast<std::size_t>(n));
    else if (n == 0 || (errno != EAGAIN && errno != EINTR && errno != EWOULDBLOCK)) TerminalClosed();
}

// The device attributes, answered last, are not in yet: the Linux console is asked nothing.
bool AnswersDue() { return Term.Family != KeyFamily::LinuxConsole && !Term.Replies.attributes; }

// Decodes into the queue while it has room; the rest stays for the next time.
void DecodeEvents(bool final) {
    const uint8_t held = HeldMods();
    std::size_t at = 0;
    while (at < Term.EventCount && Term.QueueCount < KeyQueueSize) {
        // The terminal's answers come among the keys, whenever the terminal sends them.
        Answer answer = Answer::None;
        PcKey k{};
        const std::size_t used = DecodeInput(Term.Events + at, Term.EventCount - at, final, AnswersDue(), Term.Family,
                                             held, answer, k);
        if (used == 0) break;
        at += used;
        if (answer != Answer::None) TakeAnswer(answer);
        else Enqueue(k);
    }
    std::memmove(Term.Events, Term.Events + at, (Term.EventCount - at) * sizeof Term.Events[0]);
    Term.EventCount -= at;
}

void ReadTerminalInput() {
    ReadTty();
    DecodeEvents(false);
    // A sequence cut between reads gets the escape delay twice to arrive whole; with the queue
    // full the events are only waiting for room.
    for (int tries = 0; Term.EventCount > 0 && Term.QueueCount < KeyQueueSize && tries < 2; ++tries) {
        if (!PollTty(EscapeDelayMs)) continue;
        ReadTty();
        DecodeEvents(false);
    }
    if (Term.EventCount > 0 && Term.QueueCount < KeyQueueSize) DecodeEvents(true);
}

// Keys already read from the terminal, decoded as far as the queue has room.
void Refill() {
    if (Term.EventCount > 0 && Term.QueueCount < KeyQueueSize) ReadTerminalInput();
}

}  // namespace

void WaitUntil(int64_t deadline, bool forKey) {
    for (;;) {
        HandlePendingSignals();
        Refill();
        // The screen is drawn only once no key is waiting: a burst of keys is applied first.
        if (forKey && Term.QueueCount > 0) return;
        ShowScreen();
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
        // With the queue full the terminal's bytes wait where they are, and are not polled for.
        pollfd fds[2] = {{Term.QueueCount < KeyQueueSize ? Term.TtyFd : -1, POLLIN, 0}, {SignalPipeFd(), POLLIN, 0}};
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
    if (Term.ExtendedPending || Term.QueueCount > 0) return true;
    if (!Term.Running) return false;
    SoundAtKeyWait();
    HandlePendingSignals();
    Refill();
    if (Term.QueueCount == 0 && PollTty(0)) ReadTerminalInput();
    if (Term.QueueCount > 0) return true;
    if (timeoutMs <= 0) {
        ShowScreen();
        return false;
    }
    WaitUntil(MonotonicMs() + timeoutMs, true);
    return Term.QueueCount > 0;
}

uint8_t ReadKey() {
    if (Term.ExtendedPending) {
        Term.ExtendedPending = false;
        return Term.PendingCode;
    }
    if (!Term.Running) return 27;
    SoundAtKeyWait();
    Refill();
    if (Term.QueueCount == 0 && PollTty(0)) ReadTerminalInput();
    WaitUntil(-1, true);
    const PcKey k = Term.Queue[Term.QueueHead];
    Term.QueueHead = (Term.QueueHead + 1) % KeyQueueSize;
    --Term.QueueCount;
    Term.LastShift = k.shift;
    if (!k.extended) return k.code;
    Term.ExtendedPending = true;
    Term.PendingCode = k.code;
    return 0;
}

uint8_t ShiftFlags() { return Term.LastShift; }

}  // namespace platform
