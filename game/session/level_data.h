/*
 * Holds one level's settings as plain data; a fresh record has zero numbers, false flags and an
 * empty instruction.
 */
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/game_object.h"

namespace ironshift {

// Per-level settings for level designers.
struct Level_Data {
  Ref<GameObject> LevelObject;
  Ref<Transform> SpawnPoint;
  int32_t Objective = 0;
  bool isTimeBased = false;
  float LevelTime = 0.0f;
  std::string Instruction;
  int32_t coins = 0;
  bool cutScene = false;
  float cutSceneTime = 0.0f;

  // A member added above stays unknown to the Describer until it gets a line here as well.
  void Describe(Describer& d) {
    d.Field("LevelObject", LevelObject);
    d.Field("SpawnPoint", SpawnPoint);
    d.Field("Objective", Objective);
    d.Field("isTimeBased", isTimeBased);
    d.Field("LevelTime", LevelTime);
    d.Field("Instruction", Instruction);
    d.Field("coins", coins);
    d.Field("cutScene", cutScene);
    d.Field("cutSceneTime", cutSceneTime);
  }
};

}  // namespace ironshift
