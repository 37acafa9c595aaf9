#include "game/weapons/hit_resolution.h"

#include "engine/packages/animal_ai.h"
#include "engine/packages/minimap.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/enemies/enemy_spawn_manager.h"
#include "game/enemies/health.h"
#include "game/enemies/patrol.h"
#include "game/session/game_manager.h"
#include "game/weapons/weapon_util.h"

namespace ironshift {

namespace {

// A soldier already at 0 or below is dying or dead and takes no more. Its
// solid hit volume sits below the object that carries the soldier's Patrol.
void DamageSoldier(GameObject* soldier, int32_t damage) {
  Patrol* patrol = soldier->GetComponentInParent<Patrol>();
  if (!patrol || patrol->health <= 0) return;
  patrol->health -= damage;
  if (patrol->health <= 0) patrol->OnHit();
}

void DamageTrafficCar(GameObject* car, int32_t damage) {
  if (EnemyCarHealth* health = car->GetComponentInParent<EnemyCarHealth>()) health->OnHit(damage);
}

void DamageCreature(GameObject* creature, int32_t damage) {
  AnimalAI* ai = creature->GetComponent<AnimalAI>();
  if (!ai) return;
  // Only the hit that kills counts: a corpse hit again must not close more objectives.
  const bool wasDead = ai->isDead();
  ai->TakeDamage(static_cast<float>(damage));
  if (wasDead || !ai->isDead()) return;
  if (LevelManager* lm = SceneLevelManager()) {
    lm->Objectives -= 1;
    lm->OnLevelCheck();
  }
}

}  // namespace

bool DamageByTag(GameObject* hit, int32_t damage) {
  if (hit->CompareTag("Player")) {
    // Every form's health answers the player-health message: the robot's,
    // the dragon's Health and the player's car.
    hit->SendMessage("DamagePlayer", Value(static_cast<float>(damage)));
  } else if (hit->CompareTag("Enemy")) {
    DamageCreature(hit, damage);
  } else if (hit->CompareTag("PatrolAi")) {
    DamageSoldier(hit, damage);
  } else if (hit->CompareTag("Traffic")) {
    DamageTrafficCar(hit, damage);
  } else {
    return false;
  }
  return true;
}

void WaterCollision::OnParticleCollision(GameObject* other) {
  if (other->CompareTag("Fire")) {
    ParticleSystem* fire = other->GetComponent<ParticleSystem>();
    if (!fire) return;
    fire->main.maxParticles -= kParticlesPerHit;
    if (fire->main.maxParticles <= kFireOutParticles) PutOut(other);
  } else if (other->CompareTag("PatrolAi")) {
    DamageSoldier(other, damage);
  } else if (other->CompareTag("Traffic")) {
    DamageTrafficCar(other, damage);
  }
}

void WaterCollision::PutOut(GameObject* fire) {
  if (BoxCollider* box = fire->GetComponent<BoxCollider>()) box->SetEnabled(false);
  Transform* parent = fire->transform()->parent();
  MinimapItem* item = parent ? parent->gameObject()->GetComponent<MinimapItem>() : nullptr;
  if (!item) item = fire->GetComponent<MinimapItem>();
  if (item) item->Remove();
  fire->SetActive(false);
  // The label floats at the jet, where the player looks, not at the fire.
  if (EnemySpawnManager* spawner = EnemySpawnManager::instance.get())
    spawner->OnEnemyDeath(false, kFireScore, transform()->position());
}

void WaterCollision::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("damage", damage);
}

namespace {

// Things the tags do not name may still take the hit: a turret answers with
// its own damage entry.
void DamageOther(GameObject* hit, int32_t damage) {
  if (!DamageByTag(hit, damage)) hit->SendMessage("ApplyDamage", Value(static_cast<float>(damage)));
}

}  // namespace

void OnParticleBulletCollision::OnParticleCollision(GameObject* other) {
  if (!ignoreTag.empty() && other->CompareTag(ignoreTag)) return;
  DamageOther(other, damage);
}

void OnParticleBulletCollision::Start() {
  swept = GetComponent<Rigidbody>() != nullptr;
  lastPosition = transform()->position();
}

bool OnParticleBulletCollision::SweepHit(const Vector3& from, const Vector3& to, RaycastHit& hit) const {
  const Vector3 path = to - from;
  const float length = path.magnitude();
  if (length < 1e-4f) return false;
  const int layer = gameObject()->layer;
  for (const RaycastHit& h :
       Physics::RaycastAll(from, path / length, length, Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore)) {
    Collider* c = h.collider.get();
    if (!c || c->transform()->IsChildOf(transform())) continue;
    if (Physics::GetIgnoreLayerCollision(layer, c->gameObject()->layer)) continue;
    if (!ignoreTag.empty() && c->CompareTag(ignoreTag)) continue;
    hit = h;
    return true;
  }
  return false;
}

void OnParticleBulletCollision::FixedUpdate() {
  if (!swept || spent) return;
  // The path of the last step: from where the projectile was to where it is.
  const Vector3 now = transform()->position();
  RaycastHit hit;
  if (SweepHit(lastPosition, now, hit)) {
    transform()->SetPosition(hit.point);
    Strike(hit.collider->gameObject(), &hit.point, &hit.normal);
    return;
  }
  lastPosition = now;
}

void OnParticleBulletCollision::OnCollisionEnter(const Collision& collision) {
  GameObject* other = collision.collider ? collision.collider->gameObject() : collision.gameObject;
  if (other && !ignoreTag.empty() && other->CompareTag(ignoreTag)) return;
  if (collision.contactCount() > 0) {
    const ContactPoint& contact = collision.GetContact(0);
    Strike(other, &contact.point, &contact.normal);
  } else {
    Strike(other, nullptr, nullptr);
  }
}

void OnParticleBulletCollision::Strike(GameObject* other, const Vector3* point, const Vector3* normal) {
  // The sweep and the contact can both report one hit: it counts once.
  if (spent) return;
  spent = true;
  if (other) DamageOther(other, damage);
  if (ismissileimpact && point) {
    LevelManager* lm = SceneLevelManager();
    if (lm && lm->MissileImpact)
      Instantiate(lm->MissileImpact.get(), *point, Quaternion::FromToRotation(Vector3::up(), *normal));
  } else if (impactEffect && point) {
    Instantiate(impactEffect.get(), *point,
                Quaternion::FromToRotation(Vector3::up(), normal ? *normal : Vector3::up()));
  }
  Destroy(gameObject());
}

void OnParticleBulletCollision::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("damage", damage);
  d.Field("ignoreTag", ignoreTag);
  d.Field("ismissileimpact", ismissileimpact);
  d.Field("impactEffect", impactEffect);
}

void BulletScript::Fire() {
  if (LevelManager* lm = SceneLevelManager(); lm && lm->PlayerMain) transform()->LookAt(*lm->PlayerMain->transform());
  if (Rigidbody* body = GetComponent<Rigidbody>()) body->AddForce(EnemyTransform * kLaunchScale, ForceMode::VelocityChange);
  Destroy(gameObject(), kLifeSeconds);
}

void BulletScript::OnTriggerEnter(Collider* other) {
  if (!other || !other->CompareTag("Player")) return;
  LevelManager* lm = SceneLevelManager();
  GameObject* form = lm ? lm->PlayerMain.get() : nullptr;
  // The form in play takes the hit, whichever of them it is.
  if (form && ReadFormHealth(form)) {
    form->SendMessage("DamagePlayer", Value(Damage));
    // Exactly 0 leaves the level running here; only a debt of health loses
    // it at once (a death at 0 is the death watch's). Once the end has
    // begun, later bullets must not start it again.
    if (ReadFormHealth(form)->current < 0.0f) LoseLevelByHealth();
  }
  if (Explosive) Destroy(Instantiate(Explosive.get(), transform()->position(), transform()->rotation()), kLifeSeconds);
  Destroy(gameObject());
}

void BulletScript::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("EnemyTransform", EnemyTransform);
  d.Field("Explosive", Explosive);
  d.Field("Damage", Damage);
  d.Operation("Fire", &BulletScript::Fire);
}

}  // namespace ironshift
