/*
 * Checks that platform::HoldSignals defers signals without losing them and leaves the caller's
 * signal mask as it was. One test raises each signal between hold and release and reads what its
 * handler recorded; the other blocks two signals beforehand. Both undo their process-wide changes
 * at the end.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include "platform/platform.h"

namespace {

volatile sig_atomic_t Arrived = 0;

void Note(int signal) { Arrived = signal; }

TEST(HoldSignalsTest, AHeldSignalWaitsForTheReleaseThenArrives) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF,
                       SIGXCPU, SIGXFSZ}) {
        SCOPED_TRACE(signal);
        struct sigaction action = {}, previous = {};
        // The handler must be in place before the raise: the default action of these signals ends
        // the process, and the test run with it.
        action.sa_handler = Note;
        sigemptyset(&action.sa_mask);
        ASSERT_EQ(sigaction(signal, &action, &previous), 0);
        Arrived = 0;
        platform::HoldSignals(true);
        raise(signal);
        EXPECT_EQ(Arrived, 0);
        platform::HoldSignals(false);
        EXPECT_EQ(Arrived, signal);
        sigaction(signal, &previous, nullptr);
    }
}

TEST(HoldSignalsTest, ReleaseGivesBackTheMaskThatWasThere) {
    sigset_t blocked, now;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    sigaddset(&blocked, SIGTERM);
    ASSERT_EQ(sigprocmask(SIG_BLOCK, &blocked, nullptr), 0);
    platform::HoldSignals(true);
    platform::HoldSignals(false);
    sigprocmask(SIG_SETMASK, nullptr, &now);
    EXPECT_TRUE(sigismember(&now, SIGUSR1));
    EXPECT_TRUE(sigismember(&now, SIGTERM));  // it was blocked before the hold, and stays so
    EXPECT_FALSE(sigismember(&now, SIGINT));
    sigprocmask(SIG_UNBLOCK, &blocked, nullptr);
}

}  // namespace
