#pragma once

namespace ironshift {

class Scene;

// Scene 2, "LevelSelection": three mode cards (the level track, the free
// world, the mech track); for the two tracks a scrolling grid of level
// buttons, the closed ones locked; the coins, back, and the loading overlay
// on the way to the robot selection.
void BuildLevelSelectionScene(Scene& scene);

}  // namespace ironshift
