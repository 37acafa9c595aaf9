#pragma once

namespace ironshift {

class Scene;

// Scene 1, "MainMenu": the city turning slowly behind the menu; the coins,
// Play, the links and the exit dialog; the welcome bonus for a new player,
// the daily bonus when an entry is due, and the settings panel.
void BuildMainMenuScene(Scene& scene);

}  // namespace ironshift
