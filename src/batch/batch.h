// The batch mode, `kbm <command> ...`: whole-set work without a screen or a terminal. Data go to
// stdout, messages to stderr; exit status 0 fine, 1 findings or refused input, 2 cannot read or
// bad arguments.
#pragma once

namespace batch {

// True when argv[1] names a batch command (anything that does not start with "-").
bool IsBatchCommand(int argc, char** argv);
// Runs argv[1] with the rest of the arguments; returns the exit status.
int Run(int argc, char** argv);

}  // namespace batch
