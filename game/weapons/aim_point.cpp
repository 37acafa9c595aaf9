#include "game/weapons/aim_point.h"

#include <algorithm>

#include "engine/math/bounds.h"

namespace ironshift {

Collider* HitVolumeOf(const GameObject* target) {
  if (!target) return nullptr;
  for (Collider* c : target->GetComponentsInChildren<Collider>())
    if (c->isActiveAndEnabled() && !c->isTrigger()) return c;
  return nullptr;
}

Vector3 AimPointOn(const GameObject* target, float height) {
  Vector3 point = target->transform()->position() + Vector3::up() * height;
  const Collider* volume = HitVolumeOf(target);
  if (!volume) return point;
  const Bounds b = volume->bounds();
  // A little inside the top and bottom, so a shot grazing the edge still strikes.
  const float margin = std::min(0.25f, b.extents.y * 0.5f);
  point.y = std::clamp(point.y, b.min().y + margin, b.max().y - margin);
  return point;
}

}  // namespace ironshift
