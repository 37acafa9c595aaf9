#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>

#include "content/forms/player_forms.h"
#include "content/hud/hud.h"
#include "content/level/level_flow.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/packages/analytics.h"
#include "engine/packages/animal_ai.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/ui_system.h"
#include "game/audio/sound_manager.h"
#include "game/enemies/enemy_spawn_manager.h"
#include "game/level/level_manager.h"
#include "game/session/game_manager.h"
#include "game/session/preferences.h"

namespace ironshift::testing {

inline GameObject* RootNamed(Scene& scene, std::string_view name) {
  for (GameObject* go : scene.rootGameObjects())
    if (go->name == name) return go;
  return nullptr;
}

// What a test's city leaves for the level: the spawn points and start points
// it made, else a few of each, and a "Level" root.
inline GamePlaySite TestSite(Scene& scene) {
  GamePlaySite site;
  site.level = RootNamed(scene, "Level");
  if (!site.level) site.level = GameObject::Create("Level");
  site.spawnPoints = RootNamed(scene, "SpawnPoints");
  if (!site.spawnPoints) {
    site.spawnPoints = GameObject::Create("SpawnPoints");
    const Vector3 spots[] = {{70, 0, 0}, {0, 0, 90}, {-110, 0, 20}, {40, 0, -130}, {150, 0, 60}};
    int i = 0;
    for (const Vector3& p : spots)
      GameObject::Create("SpawnPoint" + std::to_string(++i), site.spawnPoints->transform())->transform()->SetPosition(p);
  }
  site.playerSpawnPoints = RootNamed(scene, "PlayerSpawnPoints");
  if (!site.playerSpawnPoints) {
    site.playerSpawnPoints = GameObject::Create("PlayerSpawnPoints");
    GameObject::Create("Start", site.playerSpawnPoints->transform());
  }
  return site;
}

// In place of the three forms: a blue capsule tagged "Player" with the
// player's health, its camera on a rig, and a car camera.
inline void StandInForms(LevelManager& lm, const GamePlaySite& site) {
  GameObject* all = GameObject::Create("AllPlayers", site.level->transform());
  GameObject* player = GameObject::Create("Player", all->transform());
  player->SetTag("Player");
  player->AddComponent<PlayerHealth>();
  player->AddComponent<CapsuleCollider>()->SetCenter({0, 1, 0});
  Rigidbody* rb = player->AddComponent<Rigidbody>();
  rb->useGravity = false;
  rb->SetIsKinematic(true);
  GameObject* model = GameObject::Create("Model", player->transform());
  model->transform()->SetLocalPosition({0, 1, 0});
  model->AddComponent<MeshFilter>()->sharedMesh = Mesh::CreatePrimitive(PrimitiveType::Capsule);
  model->AddComponent<MeshRenderer>()->SetSharedMaterial(Material::Create("StandInPlayer"));
  GameObject* rig = GameObject::Create("CameraRig");
  GameObject* camera = GameObject::Create("Main Camera", rig->transform());
  camera->SetTag("MainCamera");
  camera->AddComponent<Camera>();
  camera->AddComponent<AudioListener>();
  camera->transform()->SetLocalPosition({0, 6, -12});
  GameObject* carCamera = GameObject::Create("CarCamera", rig->transform());
  carCamera->AddComponent<Camera>();
  carCamera->SetActive(false);
  lm.AllPlayers = all;
  lm.AllCameras = rig;
  lm.PlayerMain = player;
  lm.Players = {Ref<GameObject>(), player};
  lm.RobotCamera = camera;
  lm.robotCarCamera = carCamera;
  lm.cam = rig->transform();
  if (lm.MiniMap) lm.MiniMap->SetTarget(player);
}

// The level of a test scene: the site, the HUD, the level flow, and the
// forms (the real ones, or a stand-in).
struct TestLevel {
  GamePlaySite site;
  Hud hud;
  LevelManager* level = nullptr;
};
inline TestLevel BuildTestLevel(Scene& scene, bool withForms = false) {
  TestLevel t;
  t.site = TestSite(scene);
  t.hud = BuildHud();
  t.level = BuildLevelFlow(scene, t.hud, t.site);
  if (withForms)
    BuildPlayerForms(scene, t.hud, *t.level, t.site);
  else
    StandInForms(*t.level, t.site);
  return t;
}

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
      BuildTestLevel(scene);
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
