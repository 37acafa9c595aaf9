/*
 * Ties two names to lambdas that call Instance() on each run, so a rebuilt Preferences is still
 * found.
 */
#include "game/session/session_globals.h"

#include "game/session/game_manager.h"
#include "game/session/preferences.h"

namespace ironshift {

void RegisterSessionGlobals() {
  RegisterGlobal("GameManager", [](Describer& d) { d.Visit(GameManager::Instance()); });
  RegisterGlobal("Preferences", [](Describer& d) { d.Visit(Preferences::Instance()); });
}

}  // namespace ironshift
