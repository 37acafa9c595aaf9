/*
 * Creates the session record on the first Instance() call, returns that same object from then on,
 * and lists its six data fields by name for a Describer.
 */
#include "game/session/game_manager.h"

namespace ironshift {

GameManager* GameManager::instance = nullptr;

GameManager& GameManager::Instance() {
  if (!instance) instance = new GameManager();  // lives until the process ends
  return *instance;
}

void GameManager::Describe(Describer& d) {
  d.Field("CurrentLevel", CurrentLevel);
  d.Field("GameStatus", GameStatus);
  d.Field("mode", mode);
  d.Field("SessionStatus", SessionStatus);
  d.Field("leaderBoardID", leaderBoardID);
  d.Field("IsGameStart", IsGameStart);
}

}  // namespace ironshift
