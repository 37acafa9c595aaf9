#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

namespace ironshift {

// Random play for a long time, checking every frame that the game stays sound.
// It learns what it can do from the loaded scene itself: the buttons a player
// could press now, the on-screen controls and the input names they feed, the
// level manager's public operations. The same seed plays the same sequence.
struct MonkeyOptions {
  int64_t frames = 0;
  uint64_t seed = 0;
  // A progress line (frames, frames per wall second, memory) every this many
  // frames; 0 for none.
  int64_t reportEvery = 0;
  // Runs one frame of the game.
  std::function<void()> frame;
  // Draws the current frame through the renderer (a screenshot); may be empty.
  std::function<bool(std::string& error)> draw;
  // True once the run should stop (a signal); checked between frames.
  std::function<bool()> stopRequested;
};

// Plays; every broken invariant is one line on `err` with the seed and the
// frame. 0 when none broke, 1 otherwise.
int RunMonkey(const MonkeyOptions& options, std::ostream& out, std::ostream& err);

// The process's resident memory now and at its peak, in bytes (0 when unknown).
struct MemoryUse {
  uint64_t resident = 0;
  uint64_t peak = 0;
};
MemoryUse CurrentMemoryUse();

}  // namespace ironshift
