#pragma once

namespace ironshift {

// The five scenes in build order: 0 start-up, 1 main menu, 2 level selection,
// 3 robot selection ("BusSelection"), 4 gameplay ("GamePlay"). The back
// buttons load the current index minus 1, so the order is fixed.
void RegisterBuildList();

// The game's records that scripts reach by class name (the engine's, the
// session's, the level's, the robot selection's and the front end's), and the
// player's saved choices applied: what a run sets up before its first scene.
void RegisterGameGlobals();

}  // namespace ironshift
