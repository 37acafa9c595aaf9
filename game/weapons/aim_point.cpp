#include "game/weapons/aim_point.h"

#include <algorithm>

#include "engine/math/bounds.h"

namespace ironshift {

namespace {

// The first solid collider in the order GetComponentsInChildren lists them
// (the object's own, then each active child's subtree in turn), found without
// listing them all: the player form is looked at every frame.
Collider* FirstSolidIn(const GameObject* go) {
  for (Collider* c : go->GetComponents<Collider>())
    if (c->isActiveAndEnabled() && !c->isTrigger()) return c;
  for (Transform* child : go->transform()->children())
    if (child->gameObject()->activeSelf())
      if (Collider* c = FirstSolidIn(child->gameObject())) return c;
  return nullptr;
}

}  // namespace

Collider* HitVolumeOf(const GameObject* target) {
  if (!target || (!target->activeInHierarchy() && !target->isTemplate())) return nullptr;
  return FirstSolidIn(target);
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
