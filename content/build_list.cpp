#include "content/build_list.h"

#include "engine/core/scene.h"

namespace ironshift {

void RegisterBuildList() {
  // The scenes' content arrives with the screens that fill them.
  SceneManager::Register(0, "Loading", [](Scene&) {});
  SceneManager::Register(1, "MainMenu", [](Scene&) {});
  SceneManager::Register(2, "LevelSelection", [](Scene&) {});
  SceneManager::Register(3, "BusSelection", [](Scene&) {});
  SceneManager::Register(4, "GamePlay", [](Scene&) {});
}

}  // namespace ironshift
