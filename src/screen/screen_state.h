// Puts the whole screen library back to its start values.
#pragma once

namespace screen {
void ResetState();
}
