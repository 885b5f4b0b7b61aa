// The colour layer now lives in the ground library; kept for the batch commands' include until
// they name platform/ground/colours.h themselves.
#pragma once
#include "platform/ground/colours.h"

namespace platform::terminal {
using namespace platform::ground;
}  // namespace platform::terminal
