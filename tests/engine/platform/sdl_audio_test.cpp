// Sound on a machine that may have no sound card: opening it either works or
// says why in the game's own log line; the sound library's own complaints
// never reach the terminal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/platform/sdl_audio.h"

namespace ironshift {
namespace {

// What the process writes on standard error while f runs.
template <class F>
std::string StandardErrorOf(F&& f) {
  char path[] = "/tmp/sdl-audio-stderr-XXXXXX";
  const int file = mkstemp(path);
  std::fflush(stderr);
  const int saved = dup(2);
  dup2(file, 2);
  f();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  close(file);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::remove(path);
  return text.str();
}

TEST(SdlAudio, TheSoundLibraryKeepsItsComplaintsOffTheTerminal) {
  // ALSA is the driver that complains when there is no card; ask for it.
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  EngineConfig config;
  config.headless = true;
  Engine engine(config);
  bool opened = false;
  const std::string printed = StandardErrorOf([&] { opened = InstallSdlAudio(AudioSystem::Get()); });
  unsetenv("SDL_AUDIODRIVER");
  EXPECT_EQ(printed.find("ALSA lib"), std::string::npos) << printed;
  // Either it plays, or the log said "sound is off" (the log's own line).
  if (!opened) {
    EXPECT_NE(printed.find("sound is off"), std::string::npos) << printed;
  }
}

}  // namespace
}  // namespace ironshift
