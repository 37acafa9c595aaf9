#pragma once

namespace ironshift {

class Scene;

// The three player forms of the gameplay scene: the robot (in play at the
// start, in PlayerMain), the dragon and the car (both hidden), with their
// cameras, the two transformation effects, the form switch buttons and each
// form's control panel on the HUD ("Canvas" → "HUD"; what is missing is made,
// so it also works on an empty scene). Fills the form-switching fields of the
// scene's LevelManager, so BuildLevelFlow must have run first; the stand-in
// player and camera it may have made are replaced.
void BuildPlayerForms(Scene& scene);

}  // namespace ironshift
