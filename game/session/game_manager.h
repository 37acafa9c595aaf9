#pragma once

#include <cstdint>
#include <string>

#include "engine/core/describe.h"

namespace ironshift {

// The session record: play mode, level being played and whether it is lost.
// Lives in memory from first use until the process ends; scene loads leave it
// as it is.
class GameManager {
 public:
  static GameManager& Instance();

  int32_t CurrentLevel = 1;
  // Empty while a level is played; "Loose" once it is lost.
  std::string GameStatus;
  // 1 the numbered track, 2 the free world, 3 the second numbered track.
  int32_t mode = 1;
  // 1 once a level was chosen on the level selection or started from the
  // level-complete dialog; nothing sets it back.
  int32_t SessionStatus = 0;
  std::string leaderBoardID;
  bool IsGameStart = false;

  static GameManager* instance;

  void Describe(Describer& d);

 private:
  GameManager() = default;
};

}  // namespace ironshift
