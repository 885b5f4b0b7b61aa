// The real platform's start and finish, for the program's entry point.
#pragma once

namespace platform::terminal {

// Takes the terminal: locale, /dev/tty, ncurses, signals, sound. Returns 0 when the program can
// run, else the exit status after a one-line message on stderr.
int Start();
// Gives the terminal back as the user had it; safe to call more than once.
void Finish();

}  // namespace platform::terminal
