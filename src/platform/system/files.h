// The file interface with the system calls. The real kbm compiles files.cpp as platform's own calls;
// the in-memory platform reaches the same code here, under platform::system, beneath its counting and
// injected faults.
#pragma once
#include "platform/files.h"

namespace platform::system {
#include "platform/file_calls.h"
}  // namespace platform::system
