#pragma once

#include <string>

namespace ironshift {

class GameObject;
class LevelManager;
class Scene;

// What the front end adds to the gameplay scene once the city, the level
// flow, the forms, the weapons and the enemies are built, all taken from the
// scene's LevelManager and what it holds:
// - the chosen robot's skin on the robot, the dragon and the transformation
//   effects (the skinned bodies already share the robot selection's materials);
// - the scripted moments: the mech track's opening look at the mech, the enemy
//   helicopter 5 s into the mech track, the zones that take the form switch
//   away (the canal bridges, the tunnels);
// - the footsteps on the robot's feet, the switch button's pulse near a living
//   soldier, and in the free world the twelve energy cores to find and the
//   crates the robot can carry.
void BuildGamePlayExtras(Scene& scene);

// The pieces, for tests and for the builder above.
void DressPlayerForms(LevelManager& level);
// onPlay: an inactive holder shown once play begins (the instruction panel
// closed); what must wait for play hangs under it.
void BuildScriptedEvents(Scene& scene, LevelManager& level, GameObject* onPlay);
void BuildStreetLife(Scene& scene, LevelManager& level, GameObject* onPlay);

// A layer of ours over the whole HUD, inside the HUD group the level manager
// hides while a panel is up, so it shows and hides with the HUD and is laid
// out in the HUD's own units.
GameObject* HudLayer(LevelManager& level, const std::string& name);

}  // namespace ironshift
