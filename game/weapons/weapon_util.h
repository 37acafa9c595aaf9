#pragma once

#include "engine/core/game_object.h"
#include "game/level/level_manager.h"

namespace ironshift {

// The scene's level manager, or null: LevelManager::Instance() would make one
// where there is none, and a weapon or pick-up must never start a level.
inline LevelManager* SceneLevelManager() { return FindObjectOfType<LevelManager>(true); }

}  // namespace ironshift
