#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "content/level/level_flow.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/packages/analytics.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/ui_system.h"
#include "game/audio/sound_manager.h"
#include "game/enemies/enemy_spawn_manager.h"
#include "game/level/level_manager.h"
#include "game/session/game_manager.h"
#include "game/session/preferences.h"

namespace ironshift::testing {

// A headless engine with the gameplay scene built by the level flow on an
// otherwise empty scene (or on what `city` puts there first).
class LevelTest : public ::testing::Test {
 protected:
  LevelTest() {
    SettingsStore::DeleteAll();
    Preferences::ForgetForTests();
    GameManager& s = GameManager::Instance();
    s.CurrentLevel = 1;
    s.mode = 1;
    s.SessionStatus = 0;
    s.GameStatus.clear();
    Time::timeScale = 1.0f;
    AudioListener::SetPause(false);
    LevelManager::isCompleteGame = false;
    Analytics::ClearRecorded();
    Input::Install(engine);
    UiSystem::Install(engine);
    SceneManager::ClearBuildList();
    SceneManager::Register(1, "MainMenu", [](Scene&) {});
    SceneManager::Register(4, "GamePlay", [this](Scene& scene) {
      if (city) city(scene);
      BuildLevelFlow(scene);
    });
  }
  ~LevelTest() override {
    SceneManager::ClearBuildList();
    Time::timeScale = 1.0f;
    AudioListener::SetPause(false);
    Preferences::ForgetForTests();
    SettingsStore::DeleteAll();
  }

  // Loads the gameplay scene and runs its first frame.
  LevelManager& Load() {
    SceneManager::LoadScene(4);
    engine.Frame();
    engine.Frame();
    return *Require(FindObjectOfType<LevelManager>(true));
  }
  // Closes the instruction panel: play begins.
  LevelManager& Play() {
    LevelManager& lm = Load();
    lm.HideInstruction();
    return lm;
  }
  void Run(float seconds) { engine.RunSeconds(seconds); }

  static bool Recorded(const std::string& event) {
    auto lines = Analytics::RecordedLines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find("\"" + event + "\"") != std::string::npos; });
  }

  std::function<void(Scene&)> city;
  Engine engine{EngineConfig{}};
};

}  // namespace ironshift::testing
