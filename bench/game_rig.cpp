/*
 * Starts the engine, loads the gameplay scene, clicks through its instruction panel and ends the
 * robot's flight, then steps the game frame by frame. Open works in strict order: the offscreen
 * window precedes the OpenGL backend that draws in it, and frames run after the load, the click
 * and the landing so the scene can act on each. A failed step returns false with its reason in
 * error.
 */
#include "bench/game_rig.h"

#include "content/build_list.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/gl_backend.h"
#include "engine/platform/window.h"
#include "engine/render/render_system.h"
#include "engine/render/screen.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/ui_system.h"
#include "game/hero/hero_ctrl.h"
#include "game/level/level_manager.h"

namespace ironshift {

namespace {
// Seconds of walking one way before the robot turns back.
constexpr int kLegFrames = 6 * 60;
}  // namespace

GamePlayRig::GamePlayRig() = default;

GamePlayRig::~GamePlayRig() {
  // The engine owns the backend, which needs the window's context, so it goes first; the settings
  // close only after both.
  engine.reset();
  window.reset();
  SettingsStore::Close();
}

bool GamePlayRig::Open(bool drawn, int width, int height) {
  Log::SetEchoToStderr(false);
  if (drawn) {
    window = std::make_unique<Window>();
    if (!window->OpenOffscreen(width, height, error)) return false;
  }
  SettingsStore::Open("");
  engine = std::make_unique<Engine>(EngineConfig{});
  RegisterGameGlobals();
  UiSystem::Install(*engine);
  Screen::SetResolution(width, height, false);
  if (drawn) {
    auto backend = GlRenderBackend::Create(error);
    if (!backend) return false;
    // Kept as a plain pointer for the callers' counters, since ownership moves to the render
    // system next.
    gl = backend.get();
    engine->GetSystem<RenderSystem>()->SetBackend(std::move(backend));
  }
  SceneManager::ClearBuildList();
  RegisterBuildList();
  SceneManager::LoadScene(4);
  engine->RunFrames(3);
  GameObject* canvas = GameObject::Find("Canvas");
  Transform* play = canvas ? canvas->transform()->Find("InstructionPanel/PlayButton") : nullptr;
  if (!play || !UiEvents::Click(play->gameObject(), &error)) {
    // A missing canvas or button leaves error empty, so it gets a message here.
    if (error.empty()) error = "no play button";
    return false;
  }
  engine->RunSeconds(0.5f);
  HeroCtrl* hero = FindObjectOfType<HeroCtrl>();
  if (!hero) return error = "no robot in the scene", false;
  hero->flyend();
  engine->RunSeconds(1.0f);
  return true;
}

void GamePlayRig::WalkFrame() {
  // The cycle is 720 frames: the axis is set to 1 at phase 0 and to -1 at phase 360, and left
  // alone between.
  const int phase = walkFrame_++ % (2 * kLegFrames);
  if (phase == 0 || phase == kLegFrames) Input::Script().Axis("Vertical", phase == 0 ? 1.0f : -1.0f);
  engine->Frame();
}

void GamePlayRig::Frame() { engine->Frame(); }

GameObject* GamePlayRig::player() const {
  LevelManager* lm = LevelManager::Instance();
  return lm ? lm->PlayerMain.get() : nullptr;
}

}  // namespace ironshift
