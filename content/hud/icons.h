#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/render/texture.h"

namespace ironshift {

// The HUD's pictures, drawn once from vector shapes: white on clear, so an
// image's colour tints them. Icons are 64 pixels square; "ring", "sweep" and
// "vignette" are larger, the radar's marks small (their size is how big the
// radar draws them).
//
// Icons: "fire", "jump", "climb", "land", "strike", "sword", "bow", "rifle",
// "pistol", "fist", "run", "walk", "fly", "missile", "laser", "power_jump",
// "power_stand", "power_spin", "dragon", "car", "robot", "pause", "heart",
// "coin", "water", "bite", "claw", "left", "right", "gas", "brake",
// "crosshair", "arrow", "pointer" (a hand pointing down).
// Others: "ring" (the radar's frame, with a north notch), "sweep" (the
// radar's turning beam, kept inside its circle), "vignette" (clear middle,
// solid edges), "compass" (the player's heading on the radar), and the
// coloured marks "mark_soldier", "mark_traffic", "mark_turret", "mark_fire".
std::shared_ptr<Texture2D> HudIcon(std::string_view name);
std::vector<std::string_view> HudIconNames();

}  // namespace ironshift
