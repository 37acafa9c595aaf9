#pragma once

#include "app/options.h"

namespace ironshift {

// Runs the game as the options say; the process exit code.
int RunGame(const Options& options);

}  // namespace ironshift
