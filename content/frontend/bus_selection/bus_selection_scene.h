#pragma once

namespace ironshift {

class Scene;

// Scene 3, "BusSelection": the robots one at a time on a lit, turning stage
// (the mech in the mech track), left and right, the price and buy, the
// not-enough-coins panel, play, back, and the loading overlay on the way to
// the level.
void BuildBusSelectionScene(Scene& scene);

}  // namespace ironshift
