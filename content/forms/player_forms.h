#pragma once

#include "content/city/gameplay_scene.h"
#include "content/hud/hud.h"
#include "game/level/level_manager.h"

namespace ironshift {

class Scene;

struct PlayerForms {
  GameObject* robot = nullptr;
  GameObject* dragon = nullptr;
  GameObject* car = nullptr;
  // "CameraRig": the robot's, the dragon's and the car's cameras.
  GameObject* cameraRig = nullptr;
};

// The three player forms of the gameplay scene at the site's first start
// point: the robot (in play at the start, in PlayerMain), the dragon and the
// car (both hidden), their cameras under one rig, the two transformation
// effects, and the HUD's form buttons wired to them (the switches, the
// robot's flight, pace and draw, the dragon's, the car's pedals). Fills the
// form-switching fields of the level manager; the city's overview camera
// gives way to the forms' own.
PlayerForms BuildPlayerForms(Scene& scene, const Hud& hud, LevelManager& lm, const GamePlaySite& site);

}  // namespace ironshift
