#pragma once

// The gameplay scene as the game runs it (the build list, the globals, the
// HUD, the level flow, the player forms, the enemies), for the benchmarks of
// bench_game: headless, or drawn into an offscreen OpenGL context.

#include <memory>
#include <string>
#include <vector>

#include "bench/interleaved.h"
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

}  // namespace ironshift
