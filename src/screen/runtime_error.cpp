#include "screen/runtime_error.h"

#include <cstdio>

#include "platform/platform.h"
#include "screen/console.h"

namespace screen {

void RunTimeError(int number, const char* place, const char* advice) {
    char line[160];
    std::snprintf(line, sizeof line, "Runtime error %d at %s.", number, place);
    WriteChar(13);
    WriteChar(10);
    WriteText(line);
    platform::ReportAfterEnd(line);
    // The screen's line has a fixed form; what to do is said below it, after the end.
    if (advice == nullptr && number == 203) advice = "kbm: out of memory; close other programs and run kbm again";
    if (advice != nullptr) platform::ReportAfterEnd(advice);
    platform::EndProgram(number);
}

}  // namespace screen
