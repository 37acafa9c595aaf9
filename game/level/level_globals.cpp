/*
 * Registers four names, each with a callback that describes one static field of a class.
 */
#include "game/level/level_globals.h"

#include "engine/core/describe.h"
#include "game/audio/sound_manager.h"
#include "game/enemies/enemy_spawn_manager.h"
#include "game/level/level_manager.h"

namespace ironshift {

void RegisterLevelGlobals() {
  // The static is read when the callback runs, not here, so registering may come before any scene
  // has loaded.
  RegisterGlobal("LevelManager", [](Describer& d) { d.Field("isCompleteGame", LevelManager::isCompleteGame); });
  RegisterGlobal("EnemySpawnManager", [](Describer& d) { d.Field("instance", EnemySpawnManager::instance); });
  RegisterGlobal("SoundManager_Script", [](Describer& d) { d.Field("_instance", SoundManager_Script::_instance); });
  RegisterGlobal("TotalCheckPoints", [](Describer& d) { d.Field("TCP", TotalCheckPoints::TCP); });
}

}  // namespace ironshift
