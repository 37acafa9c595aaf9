#pragma once

namespace ironshift {

// Makes the level flow's static fields reachable by class name
// (`get LevelManager.isCompleteGame`, `get EnemySpawnManager.instance.currentenemies`).
void RegisterLevelGlobals();

}  // namespace ironshift
