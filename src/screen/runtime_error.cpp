#include "screen/runtime_error.h"

#include <cstdio>

#include "platform/platform.h"
#include "screen/console.h"

namespace screen {

void RunTimeError(int number, const char* place) {
    char line[160];
    std::snprintf(line, sizeof line, "Runtime error %d at %s.", number, place);
    WriteChar(13);
    WriteChar(10);
    WriteText(line);
    platform::ReportAfterEnd(line);
    platform::EndProgram(number);
}

}  // namespace screen
