#pragma once

#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/math/bounds.h"
#include "engine/math/vector3.h"
#include "engine/packages/car_camera.h"

namespace ironshift {

// The car form at position, tagged "Player": body, wheels, rigid body and
// the car package's CarController (its on-screen controls bind to
// Accelerate, Reverse, SteerLeft, SteerRight and Brake).
GameObject* BuildPlayerCar(Scene& scene, Vector3 position);

// The car's chase camera (a root named "robotCarCamera" with the main-camera
// tag), following car.
GameObject* BuildCarCamera(Scene& scene, GameObject* car);

// Camera trigger volumes: each tunnel box pulls carCamera in while the
// player's car is inside; each fog-free box turns off the CameraFog on
// fogCamera while anything is inside. Returns the volumes made.
std::vector<GameObject*> BuildCameraTriggers(Scene& scene, CarCamera* carCamera, GameObject* fogCamera,
                                             const std::vector<Bounds>& tunnels,
                                             const std::vector<Bounds>& fogFreeZones);

// A covered stretch of road, the box `inside` with a roof over it and a wall
// along wallSide (+1 or -1 on z) where the road has no wall of its own; its
// car-camera trigger fills the inside. Returns the tunnel's root.
GameObject* BuildTunnel(Scene& scene, const Bounds& inside, float wallSide, CarCamera* carCamera);

}  // namespace ironshift
