#pragma once

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/storage/settings_store.h"

namespace ironshift {

class Engine;

// Where a session starts: what a replay must set up before its first frame.
struct SessionStart {
  uint64_t seed = 0;
  int scene = 0;
  int width = 1280;
  int height = 720;
  // The local clock's offset from UTC.
  int offsetMinutes = 0;
  // The saved progress and settings as the session found them.
  std::vector<std::pair<std::string, SettingValue>> settings;
  // The game version that wrote the recording.
  std::string version;
};

// A digest of the loaded scenes' state after a frame: which objects are up and
// where they stand. Two runs that agree frame by frame agree on it.
uint64_t StateChecksum();

// --record: writes a session's inputs to a file as they arrive (device and
// script input, script lines that change the game outside its inputs, the
// screen size), and at the end of each frame the frame's time step, the
// local clock it read, how far an asynchronous load had got and a checksum
// of the state.
class SessionRecorder {
 public:
  // Writes the start; false with the reason when the file cannot be written.
  bool Open(const std::string& path, const SessionStart& start, std::string& error);
  // Listens to the engine's input and frames from now on.
  void Attach(Engine& engine);
  // Just before a frame the game runs: what changed outside the input (the
  // screen's size) goes in before it.
  void BeforeFrame();
  // A script line that changed the game outside its inputs (set, call, click,
  // load, prefs, clock), just after it ran.
  void ScriptLine(std::string_view command, std::string_view line);
  // Writes the end; false when something could not be written.
  bool Close(std::string& error);

 private:
  void Write(const std::string& line);
  void EndOfFrame();

  std::ofstream out_;
  std::string path_;
  int64_t frame_ = 0;
  // The clock the next frame reads, in milliseconds since 1970 (UTC), and how
  // far scripts have moved it from the real one.
  int64_t clockMs_ = 0;
  int64_t clockShiftMs_ = 0;
  std::chrono::minutes offset_{0};
  int lastWidth_ = 0;
  int lastHeight_ = 0;
  bool paced_ = false;
  int pacedDone_ = 0;
  bool pacedFinished_ = false;
  bool attached_ = false;
  bool warned_ = false;
  bool failed_ = false;
};

// --replay: reads a recording and plays its frames back headless, giving each
// frame what it had and checking after each one that the state is the one
// recorded.
class SessionReplay {
 public:
  bool Open(const std::string& path, std::string& error);
  const SessionStart& start() const { return start_; }
  int64_t frameCount() const;

  // Applies a script line of the recording (set, call, click, prefs, clock).
  using LineRunner = std::function<bool(const std::string& line, std::string& error)>;
  // Plays every frame. 0 when each matched the recording; 1 at the first that
  // did not, with a line on err saying which; 2 when a line could not be run;
  // 128 + a signal when stopped.
  int Play(Engine& engine, const LineRunner& runLine, const std::function<int()>& stopSignal, std::ostream& err);

 private:
  struct Item {
    char kind = 'i';  // i input, l line, L load, s screen, f frame
    std::string text;
  };
  SessionStart start_;
  std::vector<Item> items_;
  // Written by the engine's end of frame, which outlives a replay.
  std::shared_ptr<uint64_t> checksum_ = std::make_shared<uint64_t>(0);
  std::string path_;
};

}  // namespace ironshift
