// The batch commands, one entry each in the table of batch.cpp. Each gets its own arguments
// (argv[0] is the command's name) and returns the exit status.
#pragma once

namespace batch {

struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* summary;  // one line for `kbm --help`
};

extern const Command Commands[];
extern const int CommandCount;

}  // namespace batch
