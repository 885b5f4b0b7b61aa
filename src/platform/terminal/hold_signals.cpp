// Holding off the signals that would end the program while a level set's files are being changed.
#include <signal.h>

#include "platform/platform.h"
#include "platform/terminal/session.h"

namespace platform {

namespace {

sigset_t MaskBeforeHold;
bool Holding = false;
int StatusAtRelease = -1;  // an end asked for while held

}  // namespace

// A signal that arrives while held stays pending and is delivered, to the usual handler, as soon
// as the mask is given back.
void HoldSignals(bool hold) {
    if (hold == Holding) return;
    if (hold) {
        // Every signal that would end the program and can wait; faults (SIGSEGV and the like) cannot.
        constexpr int Ending[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,   SIGPIPE,
                                  SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPOLL, SIGPWR,  SIGSTKFLT, SIGSYS,
                                  SIGTRAP, SIGTSTP, SIGTTIN, SIGTTOU};
        sigset_t ending;
        sigemptyset(&ending);
        for (int sig : Ending) sigaddset(&ending, sig);
        if (sigprocmask(SIG_BLOCK, &ending, &MaskBeforeHold) != 0) return;
    } else {
        sigprocmask(SIG_SETMASK, &MaskBeforeHold, nullptr);
    }
    Holding = hold;
    if (!hold && StatusAtRelease >= 0) EndProgram(StatusAtRelease);
}

}  // namespace platform

namespace platform::terminal {

void EndWhenSafe(int status) {
    if (!Holding) EndProgram(status);
    StatusAtRelease = status;
}

}  // namespace platform::terminal
