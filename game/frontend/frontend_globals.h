#pragma once

namespace ironshift {

// Makes the front end's statics reachable by name: MainMenu.mainMenu,
// TimeManagement.instance, the daily bonus's Constants, and what the front
// end switches for the whole run: Analytics.enabled (and .recorded, the events
// kept), QualitySettings.shadows and .fog, AudioListener.pause and .volume.
void RegisterFrontendGlobals();

// What the player chose earlier that holds from the first frame of a run, in
// every scene: whether play events are recorded, and the graphics quality.
// Call once the settings store is open.
void ApplySavedChoices();

}  // namespace ironshift
