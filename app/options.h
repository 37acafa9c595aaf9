#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ironshift {

struct Options {
  bool headless = false;
  std::string scene;  // index or name; empty for scene 0
  std::string script;  // a file, or "-" for standard input
  std::string dataDir;
  std::optional<uint64_t> seed;
  float dt = 1.0f / 60.0f;
  int width = 1280;
  int height = 720;
  std::string screenshot;
  bool help = false;
  bool version = false;
};

// Parses the command line; false with one line saying what was wrong.
bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& error);
const char* UsageText();

}  // namespace ironshift
