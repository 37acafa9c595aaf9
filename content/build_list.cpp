/*
 * Ties the game's parts together at start-up: one function registers the shared records, the other
 * gives the scene manager a builder for each scene. The builders are passed as functions, not
 * called here. Four come from other modules, while the gameplay scene is assembled here from
 * several.
 */
#include "content/build_list.h"

#include "content/city/gameplay_scene.h"
#include "content/enemies/enemies.h"
#include "content/frontend/bus_selection/bus_selection_scene.h"
#include "content/frontend/gameplay/gameplay_extras.h"
#include "content/frontend/level_selection/level_selection_scene.h"
#include "content/frontend/loading/loading_scene.h"
#include "content/frontend/main_menu/main_menu_scene.h"
#include "content/forms/player_forms.h"
#include "content/hud/hud.h"
#include "content/level/level_flow.h"
#include "content/vehicles/vehicles.h"
#include "content/weapons/weapons.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "game/frontend/bus_selection.h"
#include "game/frontend/frontend_globals.h"
#include "game/level/level_globals.h"
#include "game/session/session_globals.h"

namespace ironshift {

namespace {
// The city first; then the HUD; then what plays in them, each part handed
// what the parts before it made.
void BuildGamePlay(Scene& scene) {
  const GamePlaySite site = BuildGamePlayScene(scene);
  const Hud hud = BuildHud();
  // The level flow needs both the HUD and the site, and its result is dereferenced on the next
  // line, so it must not be null.
  LevelManager* level = BuildLevelFlow(scene, hud, site);
  BuildPlayerForms(scene, hud, *level, site);
  BuildWeapons(scene, hud);
  BuildVehicles(scene, hud);
  BuildEnemies(scene);
  BuildGamePlayExtras(scene);
}
}  // namespace

void RegisterGameGlobals() {
  RegisterEngineGlobals();
  RegisterSessionGlobals();
  RegisterLevelGlobals();
  RegisterBusSelectionGlobals();
  RegisterFrontendGlobals();
  // Saved choices are applied last, after all five groups of records have been registered.
  ApplySavedChoices();
}

void RegisterBuildList() {
  SceneManager::Register(0, "Loading", BuildLoadingScene);
  SceneManager::Register(1, "MainMenu", BuildMainMenuScene);
  SceneManager::Register(2, "LevelSelection", BuildLevelSelectionScene);
  SceneManager::Register(3, "BusSelection", BuildBusSelectionScene);
  SceneManager::Register(4, "GamePlay", BuildGamePlay);
}

}  // namespace ironshift
