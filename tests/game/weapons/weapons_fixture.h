#pragma once

#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/level/level_fixture.h"

namespace ironshift::testing {

// The gameplay scene of the level flow, plus helpers to put weapons and
// targets into it.
class WeaponsTest : public LevelTest {
 protected:
  static AudioClipPtr Beep(const std::string& name, float seconds = 2.0f) {
    return AudioClip::Synthesize(name, seconds, 1, 22050, [](float, int) { return 0.1f; });
  }

  // A projectile template: a small body with a trigger-free sphere.
  static GameObject* Projectile(const std::string& tag) {
    GameObject* t = GameObject::CreateTemplate("Bolt");
    t->SetTag(tag);
    Rigidbody* body = t->AddComponent<Rigidbody>();
    body->useGravity = false;
    t->AddComponent<SphereCollider>()->SetRadius(0.1f);
    return t;
  }

  static int Count(const std::string& tag) { return static_cast<int>(GameObject::FindGameObjectsWithTag(tag).size()); }

  static GameObject* At(const std::string& name, Vector3 position, const std::string& tag = "Untagged") {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(position);
    go->SetTag(tag);
    return go;
  }
};

}  // namespace ironshift::testing
