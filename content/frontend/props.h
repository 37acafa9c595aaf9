#pragma once

#include <memory>
#include <string>

#include "engine/core/game_object.h"
#include "engine/math/color.h"
#include "engine/math/vector3.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace ironshift {

// The front end's 3D pieces: the stage's figures and props, the free world's
// cores and crates.

// A material of one colour.
std::shared_ptr<Material> PlainMaterial(const std::string& name, Color color, const std::string& shader = "Standard");

// A primitive shape under parent at a local place, size and turn.
GameObject* Prop(const std::string& name, Transform* parent, PrimitiveType shape, Vector3 at, Vector3 size,
                 const std::shared_ptr<Material>& material, Vector3 euler = {});

}  // namespace ironshift
