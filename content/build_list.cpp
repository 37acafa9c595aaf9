#include "content/build_list.h"

#include "content/city/gameplay_scene.h"
#include "content/enemies/enemies.h"
#include "content/forms/player_forms.h"
#include "content/level/level_flow.h"
#include "content/weapons/weapons.h"
#include "engine/core/scene.h"

namespace ironshift {

namespace {
// The city first; then what plays in it, each part finding the parts before
// it by name.
void BuildGamePlay(Scene& scene) {
  BuildGamePlayScene(scene);
  BuildLevelFlow(scene);
  BuildPlayerForms(scene);
  BuildWeapons(scene);
  BuildEnemies(scene);
}
}  // namespace

void RegisterBuildList() {
  // Until the front-end screens exist, start-up goes straight to the city.
  SceneManager::Register(0, "Loading", BuildStartupScene);
  SceneManager::Register(1, "MainMenu", [](Scene&) {});
  SceneManager::Register(2, "LevelSelection", [](Scene&) {});
  SceneManager::Register(3, "BusSelection", [](Scene&) {});
  SceneManager::Register(4, "GamePlay", BuildGamePlay);
}

}  // namespace ironshift
