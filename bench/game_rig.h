#pragma once

// The gameplay scene as the game runs it (the build list, the globals, the
// HUD, the level flow, the player forms, the enemies), for the benchmarks of
// bench_game: headless, or drawn into an offscreen OpenGL context.

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"

namespace ironshift {

class GameObject;
class GlRenderBackend;
class Window;

struct GamePlayRig {
  std::unique_ptr<Window> window;
  std::unique_ptr<Engine> engine;
  GlRenderBackend* gl = nullptr;
  std::string error;

  GamePlayRig();
  ~GamePlayRig();

  // Loads the gameplay scene, closes the instruction panel and lands the
  // robot: play has begun. Draws with OpenGL at width × height when asked.
  bool Open(bool drawn, int width = 1280, int height = 720);

  // The robot's walk up the street from its start and back, one frame: the
  // follow camera and the minimap move with it as in play.
  void WalkFrame();
  // Holds the walk still (the robot stands) without ending the frame loop.
  void Frame();

  GameObject* player() const;

 private:
  int walkFrame_ = 0;
};

struct Interleaved {
  double ratio = 0, measuredSeconds = 0, floorSeconds = 0;
};

// Medians over many rounds of a batch of `measured` against a batch of
// `floor` run back to back, so a busy machine slows both alike.
template <class F, class G>
Interleaved InterleavedRatio(F&& measured, G&& floor, int batch, int rounds) {
  auto time = [batch](auto& f) {
    auto a = std::chrono::steady_clock::now();
    for (int i = 0; i < batch; ++i) f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count() / batch;
  };
  std::vector<double> ratios, measuredTimes, floorTimes;
  for (int r = 0; r < rounds; ++r) {
    floorTimes.push_back(time(floor));
    measuredTimes.push_back(time(measured));
    ratios.push_back(measuredTimes.back() / floorTimes.back());
  }
  auto median = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  return {median(ratios), median(measuredTimes), median(floorTimes)};
}

}  // namespace ironshift
