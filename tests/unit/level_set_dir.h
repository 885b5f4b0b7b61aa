// Moved to tests/support; kept for the batch tests' include until they name the new place.
#pragma once
#include "support/level_set_dir.h"
