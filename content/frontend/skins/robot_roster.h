#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/color.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "game/frontend/bus_selection.h"

namespace ironshift {

class GameObject;
class Renderer;

// The robots on offer, numbered from 1 in this order: each a colour scheme and
// a pattern that the robot, the dragon, the fire-fighter car and the mech all
// wear once it is chosen.
enum class SkinPattern { Panels, Stripes, Hex, Camo, Chevrons, Digital };

struct RobotSkin {
  const char* name;
  int32_t price;
  Color armour, armourDark, accent;
  Color dragon, dragonDark, wing;
  Color car, carStripe;
  SkinPattern pattern;
};

const std::vector<RobotSkin>& RobotRoster();

// The four forms whose main material a robot choice re-textures.
enum class SkinSet { Robot, Dragon, FireFighter, MechRobot };

// The shared material of each form's skinned body, one for the whole run:
// white, so its texture carries the colours, and wearing robot 1's texture
// until a robot is chosen. Every model of that form uses this material for
// its skinned parts, so a choice shows on all of them.
const std::shared_ptr<Material>& SkinMaterial(SkinSet set);

// Robot number's texture for one form (made once, then shared).
std::shared_ptr<Texture2D> SkinTexture(SkinSet set, int32_t robot);

// Every renderer under root (inactive ones too) whose first material has this
// name: the parts of a model that wear one of its materials.
std::vector<Renderer*> RenderersWearing(GameObject* root, std::string_view materialName);

// What the robot selection re-textures, with every robot's texture.
playerMaterials ShopMaterials();

// Per robot, for the gameplay scene's dressers: the robot's trim (its accent
// parts), the dragon's wings, and the colour of its transformation sparks.
std::vector<std::shared_ptr<Material>> TrimMaterials();
std::vector<std::shared_ptr<Material>> WingMaterials();
// The transformation effect's armour plates, in the robot's own pattern.
std::vector<std::shared_ptr<Material>> PlateMaterials();

}  // namespace ironshift
