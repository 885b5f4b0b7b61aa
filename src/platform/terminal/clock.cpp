/*
 * Reads two clocks: local wall time, which jumps when the system clock is set, and a monotonic
 * millisecond count for measuring intervals.
 */
#include <ctime>

#include "platform/platform.h"
#include "platform/terminal/session.h"

namespace platform {

TimeOfDay ReadClock() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_hour, local.tm_min, local.tm_sec};
}

}  // namespace platform

namespace platform::terminal {

int64_t MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // 2 s and 5999999 ns give 2005.
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace platform::terminal
