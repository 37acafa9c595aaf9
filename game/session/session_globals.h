#pragma once

namespace ironshift {

// Makes the session record and the saved progress reachable by class name
// (the scenario runner's `get GameManager.mode`, `call Preferences.Reset`).
void RegisterSessionGlobals();

}  // namespace ironshift
