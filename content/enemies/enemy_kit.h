#pragma once

// What the enemies' builders share (content/enemies only).

#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/math/color.h"
#include "engine/math/vector3.h"
#include "engine/render/material.h"

namespace ironshift {

class Transform;
class LevelManager;

namespace enemy_kit {

std::shared_ptr<Material> Paint(const char* name, Color c);

// A solid volume weapons strike, on its own layer beside the soldier's or the
// car's trigger; under the model, so it goes with it when the soldier dies.
GameObject* HitVolume(Transform* parent, const char* tag, Vector3 center, Vector3 size);

// Gives an audio source the player's saved sound volume.
void FollowSoundVolume(GameObject* go);

// The enemy's tracer round, shared by soldiers and armed cars.
GameObject* BulletTemplate();

// Cars and what they leave (traffic.cpp).
GameObject* CarWreckTemplate();
void BuildTraffic(Transform* parent, const std::vector<std::vector<Vector3>>& loops, GameObject* bullet,
                  GameObject* wreck, bool parked);

// People on the pavements (street_people.cpp).
void BuildPedestrians(Transform* parent, LevelManager* level);

}  // namespace enemy_kit
}  // namespace ironshift
