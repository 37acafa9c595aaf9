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
  // The scene dump (JSON) of the last frame goes here.
  std::string dump;
  // The bot plays (see app/bot.h).
  bool autoplay = false;
  // A session's inputs written to, or played back from, this file.
  std::string record;
  std::string replay;
  // Only says whether a window can be opened here.
  bool checkDisplay = false;
  // Only writes the game's icon (a PNG) here.
  std::string writeIcon;
  bool help = false;
  bool version = false;
};

// Parses the command line; false with one line saying what was wrong.
bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& error);
const char* UsageText();

}  // namespace ironshift
