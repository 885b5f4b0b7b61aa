// Holding off the signals that would end the program while a level set's files are being changed.
#include <signal.h>

#include "platform/platform.h"
#include "platform/terminal/session.h"

namespace platform {

using terminal::Term;

// A signal that arrives while held stays pending and is delivered, to the usual handler, as soon
// as the mask is given back.
void HoldSignals(bool hold) {
    if (hold == Term.Holding) return;
    if (hold) {
        // Every signal that would end the program and can wait; faults (SIGSEGV and the like) cannot.
        constexpr int Ending[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,   SIGPIPE,
                                  SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPOLL, SIGPWR,  SIGSTKFLT, SIGSYS,
                                  SIGTRAP, SIGTSTP, SIGTTIN, SIGTTOU};
        sigset_t ending;
        sigemptyset(&ending);
        for (int sig : Ending) sigaddset(&ending, sig);
        if (sigprocmask(SIG_BLOCK, &ending, &Term.MaskBeforeHold) != 0) return;
    } else {
        sigprocmask(SIG_SETMASK, &Term.MaskBeforeHold, nullptr);
    }
    Term.Holding = hold;
    if (!hold && Term.StatusAtRelease >= 0) EndProgram(Term.StatusAtRelease);
}

}  // namespace platform

namespace platform::terminal {

void EndWhenSafe(int status) {
    if (!Term.Holding) EndProgram(status);
    Term.StatusAtRelease = status;
}

}  // namespace platform::terminal
