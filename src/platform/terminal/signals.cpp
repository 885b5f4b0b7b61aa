// Signals: the ones that only ask for attention wake the wait loop through a pipe; the ones that
// end the program give the terminal back from the handler itself, with async-signal-safe calls.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

#include "platform/terminal/session.h"

namespace platform::terminal {

namespace {

void Wake() {
    const int saved = errno;
    const char byte = 0;
    if (Term.Pipe[1] >= 0) (void)!write(Term.Pipe[1], &byte, 1);
    errno = saved;
}

void OnAttention(int sig) {
    if (sig == SIGWINCH) Term.Resized = 1;
    if (sig == SIGCONT) Term.Continued = 1;
    if (sig == SIGTSTP) Term.StopAsked = 1;
    Wake();
}

void EmergencyRestore() {
    if (Term.Restored) return;
    Term.Restored = 1;
    SoundOffFromSignal();
    if (Term.TtyFd < 0) return;
    if (Term.RestoreLength > 0) (void)!write(Term.TtyFd, Term.RestoreBytes, static_cast<size_t>(Term.RestoreLength));
    if (Term.HaveShellModes) tcsetattr(Term.TtyFd, TCSANOW, &Term.ShellModes);
}

// Hangup, termination, interrupt from outside: the terminal back, then the default end. The
// ending signals wait while it runs, so a second one cannot end the program half-way through the
// restore; the signal's own default takes effect once it is unblocked at the end.
void OnEnding(int sig) {
    EmergencyRestore();
    if (sig == SIGHUP) _exit(1);  // the terminal is gone: end as a closed terminal does
    signal(sig, SIG_DFL);
    sigset_t own;
    sigemptyset(&own);
    sigaddset(&own, sig);
    raise(sig);
    sigprocmask(SIG_UNBLOCK, &own, nullptr);
}

void Install(int sig, void (*handler)(int), int flags, const sigset_t* mask = nullptr) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    if (mask != nullptr)
        sa.sa_mask = *mask;
    else
        sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    sigaction(sig, &sa, nullptr);
}

constexpr int AttentionSignals[] = {SIGWINCH, SIGCONT, SIGTSTP};
// Every signal whose default would end the program without giving the terminal back.
constexpr int EndingSignals[] = {SIGHUP,  SIGTERM, SIGINT,    SIGQUIT, SIGSEGV, SIGABRT,   SIGBUS,  SIGFPE,
                                 SIGILL,  SIGUSR1, SIGUSR2,   SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL,
                                 SIGPWR,  SIGSTKFLT, SIGSYS, SIGTRAP};

}  // namespace

void EndingSignalSet(sigset_t& set) {
    sigemptyset(&set);
    for (int sig : EndingSignals) sigaddset(&set, sig);
}

void InstallSignalHandlers() {
    if (Term.Pipe[0] < 0 && pipe2(Term.Pipe, O_NONBLOCK | O_CLOEXEC) != 0) Term.Pipe[0] = Term.Pipe[1] = -1;
    for (int sig : AttentionSignals) Install(sig, OnAttention, SA_RESTART);
    sigset_t ending;
    EndingSignalSet(ending);
    for (int sig : EndingSignals) Install(sig, OnEnding, 0, &ending);
    signal(SIGPIPE, SIG_IGN);
}

void InstallStopHandler() { Install(SIGTSTP, OnAttention, SA_RESTART); }

void SetShellModes() { Term.HaveShellModes = tcgetattr(Term.TtyFd, &Term.ShellModes) == 0; }

void SetRestoreBytes(const std::string& bytes) {
    Term.RestoreLength = 0;
    // The fences keep the compiler from moving the copy across the length's stores: a handler that
    // runs in between sees no bytes at all, never half-written ones.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    const std::size_t n = bytes.size() < sizeof Term.RestoreBytes ? bytes.size() : sizeof Term.RestoreBytes;
    std::memcpy(Term.RestoreBytes, bytes.data(), n);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    Term.RestoreLength = static_cast<sig_atomic_t>(n);
}

// After a normal finish there is nothing left to give back.
void DisarmRestore() {
    Term.Restored = 1;
    if (Term.TerminalGone) {
        // Its hangup may still be on the way: held off, the end keeps its own status.
        sigset_t closed;
        sigemptyset(&closed);
        sigaddset(&closed, SIGHUP);
        sigprocmask(SIG_BLOCK, &closed, nullptr);
    }
    for (int sig : AttentionSignals) signal(sig, SIG_DFL);
    for (int sig : EndingSignals) signal(sig, SIG_DFL);
}

int SignalPipeFd() { return Term.Pipe[0]; }

void DrainSignalPipe() {
    char buffer[64];
    while (Term.Pipe[0] >= 0 && read(Term.Pipe[0], buffer, sizeof buffer) > 0) {
    }
}

void HandlePendingSignals() {
    if (!Term.Running) return;
    if (Term.StopAsked) {
        Term.StopAsked = 0;
        SuspendForStop();
        Term.Continued = 0;
    }
    if (Term.Continued) {
        Term.Continued = 0;
        ResumeAfterContinue();
    }
    if (Term.Resized) {
        Term.Resized = 0;
        CheckSize();
    }
}

}  // namespace platform::terminal
