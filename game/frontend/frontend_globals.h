#pragma once

namespace ironshift {

// Makes the front end's statics reachable by name: MainMenu.mainMenu,
// TimeManagement.instance and the daily bonus's Constants.
void RegisterFrontendGlobals();

// What the player chose earlier that holds from the first frame of a run, in
// every scene: whether play events are recorded, and the graphics quality.
// Call once the settings store is open.
void ApplySavedChoices();

}  // namespace ironshift
