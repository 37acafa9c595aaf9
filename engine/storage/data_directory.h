#pragma once

#include <string>

namespace ironshift {

// Where the game keeps its settings, log and analytics lines: the override
// (--data-dir) when given, else $XDG_DATA_HOME/ironshift, else
// $HOME/.local/share/ironshift. An XDG_DATA_HOME that is not an absolute path
// is ignored, as the base-directory rules ask. Empty when no home is known.
std::string ResolveDataDirectory(const std::string& overrideDir);

// Creates the directory and its parents as needed; true when it exists as a
// directory afterwards.
bool EnsureDirectory(const std::string& directory);

}  // namespace ironshift
