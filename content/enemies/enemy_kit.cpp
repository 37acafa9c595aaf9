#include "content/enemies/enemy_kit.h"

#include "content/effects/effects.h"
#include "content/models/model_kit.h"
#include "engine/audio/audio_source.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/audio/sound_manager.h"
#include "game/effects/effect_events.h"
#include "game/layers.h"
#include "game/weapons/hit_resolution.h"

namespace ironshift::enemy_kit {

namespace {
constexpr float kBulletDamage = 5.0f;
}  // namespace

std::shared_ptr<Material> Paint(const char* name, Color c) {
  auto m = Material::Create(name);
  m->color = c;
  return m;
}

GameObject* HitVolume(Transform* parent, const char* tag, Vector3 center, Vector3 size) {
  GameObject* volume = GameObject::Create("HitVolume", parent);
  volume->SetTag(tag);
  volume->layer = GameLayers::kEnemyHitVolume;
  BoxCollider* box = volume->AddComponent<BoxCollider>();
  box->SetCenter(center);
  box->SetSize(size);
  return volume;
}

void FollowSoundVolume(GameObject* go) {
  if (go->GetComponent<AudioSource>() && !go->GetComponent<Volume>()) go->AddComponent<Volume>()->sound = true;
}

GameObject* BulletTemplate() {
  GameObject* b = GameObject::CreateTemplate("EnemyBullet");
  // A red-orange tracer streaking behind the round, so fire coming in is seen.
  AddSolid(b->transform(), "Tracer",
           PartMesh().Box({0, 0, -0.45f}, {0.07f, 0.07f, 0.9f}, model_colors::kWhite).Build("EnemyTracer"),
           ModelGlow("EnemyTracer", Color(1.0f, 0.45f, 0.15f, 1)));
  Rigidbody* body = b->AddComponent<Rigidbody>();
  body->useGravity = false;
  body->SetMass(0.05f);
  // A trigger, so the bullet's own hit resolution sees the player it touches.
  SphereCollider* sphere = b->AddComponent<SphereCollider>();
  sphere->SetIsTrigger(true);
  sphere->SetRadius(0.1f);
  BulletScript* hit = b->AddComponent<BulletScript>();
  hit->Damage = kBulletDamage;
  // A short spray of sparks where a bullet strikes, not a cloud round the player.
  hit->Explosive = ImpactTemplate("EnemyBulletBlast", Color(1.0f, 0.55f, 0.15f, 1), "impact_body", 0.9f);
  // The gun only pushes its bullet; a miss is cleared after the bullet's life.
  b->AddComponent<TimedDestroy>()->lifetime = BulletScript::kLifeSeconds;
  return b;
}

}  // namespace ironshift::enemy_kit
