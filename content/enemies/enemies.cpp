#include "content/enemies/enemies.h"

#include "content/assets/asset_library.h"
#include "content/assets/scene_kit.h"
#include "content/car/car.h"
#include "content/city/city.h"
#include "content/effects/bursts.h"
#include "content/effects/effects.h"
#include "content/models/model_kit.h"
#include "content/enemies/enemy_kit.h"
#include "content/models/machines.h"
#include "content/models/soldier.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/animation/animation_clip.h"
#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/math/quaternion.h"
#include "engine/nav/nav_mesh.h"
#include "engine/packages/minimap.h"
#include "engine/packages/spline.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "game/audio/sound_manager.h"
#include "game/effects/effect_events.h"
#include "game/camera/radar_system.h"
#include "game/creatures/vehicles.h"
#include "game/enemies/enemy_spawn_manager.h"
#include "game/enemies/health.h"
#include "game/enemies/patrol.h"
#include "game/enemies/traffic_turrets.h"
#include "game/frontend/bus_selection.h"
#include "game/level/level_manager.h"
#include "game/layers.h"
#include "game/weapons/aim_point.h"
#include "game/weapons/auto_aim.h"
#include "game/weapons/hit_resolution.h"

namespace ironshift {

namespace {

using enemy_kit::HitVolume;
using enemy_kit::Paint;

constexpr float kSoldierSight = 55.0f;
constexpr float kBlowDamage = 5.0f;
constexpr float kSentryNear = 58.0f;
constexpr float kSentryFar = 85.0f;
constexpr float kCarHealth = 300.0f;
constexpr float kSoldierFireRate = 0.6f;
constexpr float kHeliFireRate = 1.0f;

// Hostile red for riflemen; the baton squads a darker red under their shields.
const Color kRiflemanTeam{0.78f, 0.14f, 0.1f, 1.0f};
const Color kBrawlerTeam{0.55f, 0.08f, 0.12f, 1.0f};
const Color kGunshipTeam{0.7f, 0.12f, 0.08f, 1.0f};

// A puff of dust and grit where a soldier goes down.
GameObject* DeathDust(Transform* body) {
  GameObject* o = GameObject::Create("DeathDust", body);
  o->transform()->SetLocalPosition({0, 0.4f, 0});
  ParticleSystem* dust = AddBurst(o, Color(0.55f, 0.5f, 0.44f, 0.5f), 1.6f, 0.9f, 0.7f, 10);
  dust->shape.shapeType = ParticleSystemShapeType::Sphere;
  dust->shape.radius = 0.4f;
  Begin(dust, {1.6f, 0.0f, 0.9f, 0.0f, 0.7f, 0.4f, Color(0.55f, 0.5f, 0.44f, 0.5f), 0.0f, 2.0f});
  Fade(dust, {{0.0f, Color(1, 1, 1, 1)}, {1.0f, Color(1, 1, 1, 0)}});
  Grow(dust, {{0.0f, 0.6f}, {1.0f, 2.0f}});
  o->SetActive(false);
  return o;
}

// The states the patrol's parameters lead through. A melee soldier's attack
// state is its baton swing, whose Strike lands the blow; a ranged soldier's
// is its shooting loop, a shot a loop at its gun's rate. Die is played by the
// fall shown after death.
struct SoldierMotions {
  std::shared_ptr<AnimationClip> idle, walk, run, shoot, hit, die;
};

std::shared_ptr<AnimatorController> SoldierController(const char* name, const SoldierMotions& m) {
  auto c = AnimatorController::Create(name);
  c->AddBool("Walk").AddBool("Run").AddBool("Shoot").AddBool("Idle").AddTrigger("OnHit");
  auto& base = c->AddLayer("Base Layer").stateMachine();
  auto& idle = base.AddState("Idle", m.idle);
  auto& walk = base.AddState("Walk", m.walk);
  auto& run = base.AddState("Run", m.run);
  auto& shoot = base.AddState("Shoot", m.shoot);
  auto& hit = base.AddState("Hit", m.hit);
  base.AddState("Die", m.die);
  const float blend = 0.15f;
  // Once the player is dead every soldier stands idle for good.
  idle.AddTransition(shoot).When("Shoot").WhenNot("Idle").Duration(blend);
  idle.AddTransition(run).When("Run").WhenNot("Idle").Duration(blend);
  idle.AddTransition(walk).When("Walk").WhenNot("Idle").Duration(blend);
  walk.AddTransition(idle).When("Idle").Duration(blend);
  walk.AddTransition(shoot).When("Shoot").Duration(blend);
  walk.AddTransition(run).When("Run").Duration(blend);
  run.AddTransition(idle).When("Idle").Duration(blend);
  run.AddTransition(shoot).When("Shoot").Duration(blend);
  run.AddTransition(walk).When("Walk").WhenNot("Run").Duration(0.25f);
  shoot.AddTransition(idle).When("Idle").Duration(blend);
  shoot.AddTransition(run).When("Run").WhenNot("Shoot").Duration(blend);
  shoot.AddTransition(walk).When("Walk").WhenNot("Run").WhenNot("Shoot").Duration(0.25f);
  base.AddAnyStateTransition(hit).When("OnHit").Duration(0.05f);
  hit.AddTransition(idle).ExitTime(0.85f).When("Idle").Duration(blend);
  hit.AddTransition(shoot).ExitTime(0.85f).When("Shoot").Duration(blend);
  hit.AddTransition(run).ExitTime(0.85f).When("Run").Duration(blend);
  hit.AddTransition(walk).ExitTime(0.85f).When("Walk").Duration(blend);
  hit.AddTransition(idle).ExitTime(0.95f).Duration(blend);
  return c;
}

std::shared_ptr<AnimatorController> ControllerFor(Patrol::EnemyType type, bool helicopter) {
  if (helicopter) {
    static const auto heli = [] {
      const HelicopterClips& h = GetHelicopterClips();
      return SoldierController("HelicopterSoldier",
                               {h.hover, h.cruise, h.cruise, HelicopterShootClip(kHeliFireRate), h.hit, h.hit});
    }();
    return heli;
  }
  const SoldierClips& c = GetSoldierClips();
  if (type == Patrol::EnemyType::Melee) {
    static const auto melee = SoldierController("MeleeSoldier", {c.idle, c.walk, c.run, c.melee, c.hit, c.die});
    return melee;
  }
  static const auto ranged =
      SoldierController("RangedSoldier", {c.idle, c.walk, c.run, SoldierShootClip(kSoldierFireRate), c.hit, c.die});
  return ranged;
}

// The burnt hull a downed gunship leaves: it drops, tumbling, from where the
// gunship was, bursts into a blast and burns where it lands.
GameObject* HeliWreckTemplate() {
  GameObject* wreck = GameObject::CreateTemplate("HeliWreck");
  BuildHelicopterModel(wreck->transform(), kGunshipTeam, true);
  BoxCollider* box = wreck->AddComponent<BoxCollider>();
  box->SetSize({2.2f, 1.6f, 5.0f});
  box->SetCenter({0, 1.0f, -0.5f});
  Rigidbody* body = wreck->AddComponent<Rigidbody>();
  body->SetMass(600.0f);
  body->angularDrag = 0.8f;
  WreckTumble* tumble = wreck->AddComponent<WreckTumble>();
  tumble->velocity = {0, -1.0f, 3.0f};
  tumble->spin = {25.0f, 140.0f, 35.0f};
  GameObject* blast = GameObject::Create("Blast", wreck->transform());
  blast->transform()->SetLocalPosition({0, 1.2f, 0});
  AddBlast(blast, {1.8f, true, "explosion_large", 14.0f});
  AddBurning(wreck, {0, 1.6f, -0.3f}, 1.1f);
  AddSmokeTrail(wreck, {0, 2.0f, -2.0f}, 0.9f, false);
  return wreck;
}

GameObject* SoldierTemplate(const char* name, Patrol::EnemyType type, bool helicopter, GameObject* bullet) {
  const bool melee = type == Patrol::EnemyType::Melee;
  GameObject* root = GameObject::CreateTemplate(name);
  GameObject* body = GameObject::Create("Body", root->transform());
  body->SetTag("PatrolAi");
  // The model comes first: a death without a fall hides the first child.
  Transform* muzzle = nullptr;
  if (helicopter) {
    const HelicopterModel heli = BuildHelicopterModel(body->transform(), kGunshipTeam);
    HitVolume(heli.model->transform(), "PatrolAi", {0, 1.15f, 0}, {2.4f, 1.8f, 4.4f});
    muzzle = heli.muzzle;
    // The shooting clip's shots: heard from the gunship, the nose gun flashing.
    SoldierSounds* sounds = body->AddComponent<SoldierSounds>();
    GameObject* gearObject = GameObject::Create("Gear", body->transform());
    gearObject->transform()->SetLocalPosition({0, 1.0f, 1.5f});
    AudioSource* gear = gearObject->AddComponent<AudioSource>();
    gear->playOnAwake = false;
    gear->spatialBlend = 1.0f;
    gear->minDistance = 12.0f;
    gear->maxDistance = 250.0f;
    sounds->gear = gear;
    sounds->muzzleFlash = heli.muzzleFlash;
  } else {
    const SoldierModel model = BuildSoldierModel(body, {melee ? kBrawlerTeam : kRiflemanTeam, melee});
    HitVolume(model.model->transform(), "PatrolAi", {0, 1.05f, 0}, {0.8f, 2.1f, 0.8f});
    muzzle = model.muzzle;
  }
  for (AudioSource* source : body->GetComponentsInChildren<AudioSource>(true))
    enemy_kit::FollowSoundVolume(source->gameObject());

  NavMeshAgent* agent = body->AddComponent<NavMeshAgent>();
  if (helicopter) agent->baseOffset = 0.0f;
  Animator* animator = body->AddComponent<Animator>();
  animator->SetRuntimeAnimatorController(ControllerFor(type, helicopter));
  // Off screen a soldier keeps its states and its clips' events (its steps
  // and shots are heard) but leaves its bones where they are.
  animator->cullingMode = AnimatorCullingMode::CullUpdateTransforms;
  BoxCollider* box = body->AddComponent<BoxCollider>();
  box->SetIsTrigger(true);
  box->SetSize(helicopter ? Vector3{3, 2, 5} : Vector3{1, 2, 1});
  box->SetCenter({0, 1, 0});
  body->AddComponent<MinimapItem>()->color = Color::red();
  body->AddComponent<SetAutoAim>();
  Patrol* p = body->AddComponent<Patrol>();
  body->AddComponent<JoinNearestRoute>();
  p->enemytype = type;
  p->isHelicopter = helicopter;
  // A soldier that sees the player down a street comes for it: spawn points
  // lie at least 50 units off, and the near ones just inside this.
  p->StartChaseDistance = helicopter ? 70.0f : kSoldierSight;
  p->LoseDistance = helicopter ? 100.0f : kSoldierSight + 30.0f;
  // A helicopter cruises ten units up: its range reaches down past that.
  p->AttackRange = helicopter ? 25.0f : (melee ? 2.0f : 15.0f);
  if (melee) body->AddComponent<SoldierStrike>()->damage = kBlowDamage;
  if (type == Patrol::EnemyType::Range) {
    GunScript* gun = body->AddComponent<GunScript>();
    gun->BulletParticlesystem = bullet;
    gun->spawnPosition = muzzle;
    gun->bulletspeed = 60.0f;
    // About a third of the robot's health in ten seconds from one soldier;
    // the shooting clip sounds each shot at the same rate.
    gun->FireRate = helicopter ? kHeliFireRate : kSoldierFireRate;
  }
  if (helicopter) {
    GameObject* blast = GameObject::Create("DeathFlash", body->transform());
    blast->transform()->SetLocalPosition({0, 1.2f, 0});
    // Sparks streaking out of the stricken machine.
    ParticleSystem* sparks = AddBurst(blast, Color(1.0f, 0.8f, 0.4f, 1), 8.0f, 0.4f, 0.08f, 20);
    sparks->shape.shapeType = ParticleSystemShapeType::Sphere;
    Streaking(sparks, 0.04f);
    blast->SetActive(false);
    p->DieParticleEfect = blast;
    body->AddComponent<HeliToTop>();
    p->DestroyedHeli = HeliWreckTemplate();
  } else {
    p->DieParticleEfect = DeathDust(body->transform());
    GameObject* fallen = GameObject::Create("Fallen", body->transform());
    fallen->AddComponent<SoldierFall>();
    fallen->SetActive(false);
    p->AfterDeath = fallen;
  }
  return root;
}

void Turret(Transform* parent, Vector3 at, int index, Transform* target, GameObject* blast, GameObject* hitEffect) {
  GameObject* t = GameObject::Create("Turret" + std::to_string(index + 1), parent);
  t->SetTag("Turret");
  t->transform()->SetPosition(at);
  // Up to the head, so the robot's shots at chest height strike it, and
  // narrow enough that the laser starts outside it however the head turns.
  BoxCollider* hull = t->AddComponent<BoxCollider>();
  hull->SetSize({1.6f, 2.4f, 1.6f});
  hull->SetCenter({0, 0.8f, 0});
  t->AddComponent<Rigidbody>()->SetIsKinematic(true);
  t->AddComponent<SetAutoAim>();
  const TurretModel model = BuildTurretModel(t->transform());
  AudioSource* source = t->AddComponent<AudioSource>();
  source->playOnAwake = false;
  source->spatialBlend = 1.0f;
  source->minDistance = 6.0f;
  enemy_kit::FollowSoundVolume(t);
  AudioHandler* audio = t->AddComponent<AudioHandler>();
  audio->fire = AssetLibrary::FindSound("shot_turret");
  audio->getHit = AssetLibrary::FindSound("impact_metal");
  audio->reload = AssetLibrary::FindSound("turret_reload");
  audio->outOfAmmo = AssetLibrary::FindSound("dry_fire");
  ShootingSystem* shooting = t->AddComponent<ShootingSystem>();
  shooting->target = target;
  LineRenderer* line = model.laserStart->gameObject()->AddComponent<LineRenderer>();
  line->useWorldSpace = false;
  line->SetPositions({{0, 0, 0}, {0, 0, shooting->range}});
  line->startWidth = 0.07f;
  line->endWidth = 0.04f;
  line->startColor = Color(1, 0.15f, 0.1f, 1);
  line->endColor = Color(1, 0.1f, 0.05f, 0.6f);
  // A puff of gun smoke off the barrels at each round; the barrels' own
  // flashes are the recoil's.
  GameObject* smoke = GameObject::Create("MuzzleSmoke", model.head);
  smoke->transform()->SetLocalPosition({0, -0.08f, 1.85f});
  ParticleSystem* puff = AddBurst(smoke, Color(0.7f, 0.68f, 0.64f, 0.35f), 1.5f, 0.45f, 0.35f, 2);
  puff->main.playOnAwake = false;
  puff->shape.angle = 20.0f;
  puff->shape.radius = 0.2f;
  shooting->fireMuzzle = puff;
  shooting->bulletHitEffect = hitEffect;
  t->AddComponent<TurretHealth>();
  t->AddComponent<RaycastHandler>()->startPoint = model.laserStart;
  TurretRotation* rotation = t->AddComponent<TurretRotation>();
  rotation->gunAimPoint = model.head;
  rotation->rotationSpeed = 2.0f;
  TurretController* controller = t->AddComponent<TurretController>();
  for (Rigidbody* body : model.parts) controller->_Rigidbodies.emplace_back(body);
  for (MeshCollider* c : model.partColliders) controller->_MeshColliders.emplace_back(c);
  TurretDressing* dressing = t->AddComponent<TurretDressing>();
  dressing->shooting = shooting;
  dressing->health = t->GetComponent<TurretHealth>();
  dressing->recoil = model.recoil;
  dressing->blast = blast;
  dressing->head = model.head;
  t->AddComponent<MinimapItem>()->color = Color(1, 0, 1, 1);
}

// The nearest street line to a coordinate, other than the canal's for z.
int NearestLine(float v, bool alongZ) {
  int best = -1;
  for (int k = 0; k <= CityPlan::kBlocks; ++k) {
    if (alongZ && CityPlan::IsCanalLine(k)) continue;
    if (best < 0 || std::fabs(CityPlan::StreetLine(k) - v) < std::fabs(CityPlan::StreetLine(best) - v)) best = k;
  }
  return best;
}

// A loop round the block beside a spawn point, on the side toward the middle
// of the city, so soldiers walk the streets players use rather than stand.
std::vector<Vector3> RouteFrom(Vector3 p) {
  const int i = NearestLine(p.x, false), j = NearestLine(p.z, true);
  const int di = i < CityPlan::kBlocks / 2 ? 1 : -1;
  int dj = j < CityPlan::kBlocks / 2 ? 1 : -1;
  if (CityPlan::IsCanalLine(j + dj)) dj *= 2;
  auto at = [](int a, int b) { return Vector3{CityPlan::StreetLine(a), 0.0f, CityPlan::StreetLine(b)}; };
  return {at(i, j), at(i + di, j), at(i + di, j + dj), at(i, j + dj)};
}

std::vector<Ref<Transform>> Waypoints(GameObject* holder, const std::vector<Vector3>& points) {
  std::vector<Ref<Transform>> made;
  for (const Vector3& p : points) {
    GameObject* waypoint = GameObject::Create("Waypoint" + std::to_string(made.size() + 1), holder->transform());
    waypoint->transform()->SetPosition(p);
    made.emplace_back(waypoint->transform());
  }
  return made;
}

// A sentry's beat in sight of a player start: along the street nearest the
// start, from 58 to 85 units off toward the middle of the city, just beyond
// where a soldier sees the player and comes.
std::vector<Vector3> SentryBeat(Vector3 start, Vector3 facing) {
  const int i = NearestLine(start.x, false), j = NearestLine(start.z, true);
  const float dx = std::fabs(CityPlan::StreetLine(i) - start.x), dz = std::fabs(CityPlan::StreetLine(j) - start.z);
  const float limit = CityPlan::kHalf - CityPlan::kStreet;
  // Ahead of the start where the street runs that way, else toward the middle;
  // the other way when the city's edge leaves too short a beat.
  auto beat = [&](float along, float line, bool onX, float ahead) {
    float toward = std::fabs(ahead) > 0.3f ? (ahead > 0.0f ? 1.0f : -1.0f) : (along > 0.0f ? -1.0f : 1.0f);
    auto end = [&](float off) { return std::clamp(along + toward * off, -limit, limit); };
    if (std::fabs(end(kSentryFar) - end(kSentryNear)) < 15.0f) toward = -toward;
    std::vector<Vector3> points;
    for (float off : {kSentryNear, kSentryFar})
      points.push_back(onX ? Vector3{line, 0.0f, end(off)} : Vector3{end(off), 0.0f, line});
    return points;
  };
  if (dx <= dz) return beat(start.z, CityPlan::StreetLine(i), true, facing.z);
  return beat(start.x, CityPlan::StreetLine(j), false, facing.x);
}

// The forms' health: the robot has the player-health of its own set-up; the
// dragon's Health and the car's HealthScript are given here.
void GiveFormsHealth(LevelManager* level) {
  for (const Ref<GameObject>& form : level->Players)
    if (form && !ReadFormHealth(form.get())) form->AddComponent<Health>();
  GameObject* car = level->playerCar.get();
  if (!car || car->GetComponent<HealthScript>()) return;
  HealthScript* health = car->AddComponent<HealthScript>();
  health->startingHealth = health->currentHealth = kCarHealth;
  // Smoke from under the bonnet once it is badly hurt.
  GameObject* smoke = GameObject::Create("Smoke", car->transform());
  smoke->transform()->SetLocalPosition({0, 1.2f, 1.4f});
  smoke->SetActive(false);
  AddBurning(smoke, {}, 0.0f);
  health->SmokeParticle = smoke;
  // The wreck is the car itself, burnt black, with its fire.
  GameObject* burnt = GameObject::Create("Wreck", car->transform());
  AddBurning(burnt, {0, 1.0f, 0.3f}, 1.0f);
  burnt->SetActive(false);
  GameObject* blast = GameObject::Create("WreckBlast", car->transform());
  blast->transform()->SetLocalPosition({0, 1.0f, 0});
  AddBlast(blast, {1.6f, true, "explosion_large", 14.0f});
  blast->SetActive(false);
  WreckLook* look = car->AddComponent<WreckLook>();
  look->health = health;
  look->blast = blast;
  look->burnt = ModelTint("CarBurnt", Color(0.13f, 0.11f, 0.1f, 1));
  health->destroyedObjects = burnt;
}

// The scene being built is not the active one yet, so its objects are found
// from its roots.

}  // namespace

void WreckLook::Update() {
  HealthScript* h = health.get();
  PlayerHealth* ph = playerHealth.get();
  if (!h && !ph) return;
  const bool wrecked = h ? h->wrecked() : ph->isDead;
  if (wrecked == shown_) return;
  shown_ = wrecked;
  if (GameObject* f = fire.get()) f->SetActive(shown_);
  if (shown_) {
    if (GameObject* b = blast.get()) {
      // Played afresh each time it is switched on.
      b->SetActive(false);
      b->SetActive(true);
    }
    paint_.clear();
    for (Renderer* r : GetComponentsInChildren<Renderer>()) {
      const bool solid = r->kind() == RendererKind::Mesh || r->kind() == RendererKind::SkinnedMesh;
      if (!solid || !r->gameObject()->activeInHierarchy()) continue;
      paint_.emplace_back(r, r->sharedMaterials);
      std::vector<std::shared_ptr<Material>> black(r->sharedMaterials.size(), burnt);
      r->sharedMaterials = black;
    }
  } else {
    for (auto& [r, materials] : paint_)
      if (Renderer* renderer = r.get()) renderer->sharedMaterials = materials;
    paint_.clear();
  }
}

void WreckLook::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("health", health);
  d.Field("playerHealth", playerHealth);
  d.Field("blast", blast);
  d.Field("fire", fire);
  d.Property("shown", &WreckLook::shown);
}

// Holds its own level manager: asking for the scene's one would make a new
// manager in a scene that has none.
void FollowPlayerForm::Update() {
  GameObject* form = level ? level->PlayerMain.get() : nullptr;
  // Where the enemy guns aim on the form: inside its body, whichever it is.
  if (form && form->activeInHierarchy()) transform()->SetPosition(AimPointOn(form, GunScript::kAimHeight));
}

void FollowPlayerForm::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("level", level);
}

void SoldierFall::OnEnable() {
  if (fallen_) return;
  Transform* body = transform()->parent();
  if (!body) return;
  fallen_ = true;
  body_ = body;
  left_ = lieSeconds;
  GameObject* go = body->gameObject();
  // The patrol's last hit is not played over the fall.
  if (Animator* a = go->GetComponent<Animator>()) {
    a->ResetTrigger("OnHit");
    a->CrossFade("Die", 0.1f);
    a->cullingMode = AnimatorCullingMode::AlwaysAnimate;
  }
  if (NavMeshAgent* agent = go->GetComponent<NavMeshAgent>()) agent->SetEnabled(false);
  if (SetAutoAim* aim = go->GetComponent<SetAutoAim>()) aim->SetEnabled(false);
  for (Collider* c : go->GetComponentsInChildren<Collider>()) c->SetEnabled(false);
  go->SetTag("Untagged");
  for (Transform* t : go->GetComponentsInChildren<Transform>())
    if (t->gameObject()->CompareTag("PatrolAi")) t->gameObject()->SetTag("Untagged");
  // Out of the soldier's object, which goes a second after the death.
  body->SetParent(nullptr, true);
  Destroy(go, lieSeconds);
}

void SoldierFall::Update() {
  Transform* body = body_.get();
  if (!body) return;
  left_ -= Time::deltaTime;
  // The last second it sinks out of sight.
  if (left_ < 1.0f) body->SetPosition(body->position() + Vector3(0, -0.6f * Time::deltaTime, 0));
}

void SoldierFall::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("lieSeconds", lieSeconds);
}

void TurretDressing::Start() {
  if (ShootingSystem* s = shooting.get()) lastAmmo_ = s->ammo;
}

void TurretDressing::Update() {
  if (ShootingSystem* s = shooting.get()) {
    // Every round fired since the last frame; a reload refills without a kick.
    for (int32_t shot = s->ammo; shot < lastAmmo_; ++shot)
      if (TurretRecoil* r = recoil.get()) r->Fire();
    lastAmmo_ = s->ammo;
  }
  TurretHealth* h = health.get();
  if (blown_ || !h || !h->isDestroyed) return;
  blown_ = true;
  const Vector3 centre = head ? head->position() : transform()->position() + Vector3(0, 1.5f, 0);
  if (GameObject* b = blast.get()) Instantiate(b, centre, Quaternion::identity());
  // The head's parts fly off the base, the base rocks where it stands.
  if (TurretController* c = GetComponent<TurretController>())
    for (const Ref<Rigidbody>& part : c->_Rigidbodies)
      if (Rigidbody* body = part.get()) {
        Vector3 out = body->transform()->position() - transform()->position();
        out.y = 0.0f;
        out = out.sqrMagnitude() > 1e-4f ? out.normalized() : transform()->forward();
        const float lift = body->transform()->position().y - transform()->position().y > 1.0f ? 1.0f : 0.3f;
        body->AddForce((out + Vector3(0, 1.2f * lift, 0)) * throwSpeed * lift, ForceMode::VelocityChange);
        body->SetAngularVelocity(body->angularVelocity() + Vector3(out.z, 0.5f, -out.x) * throwSpeed * lift);
      }
}

void TurretDressing::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("shooting", shooting);
  d.Field("health", health);
  d.Field("recoil", recoil);
  d.Field("blast", blast);
  d.Field("head", head);
  d.Field("throwSpeed", throwSpeed);
}

void TrafficUnjam::OnTriggerEnter(Collider* other) {
  if (!other || other->transform()->IsChildOf(transform())) return;
  if (!other->CompareTag("Traffic") && !other->CompareTag("Player")) return;
  if (std::find(ahead_.begin(), ahead_.end(), Ref<Collider>(other)) == ahead_.end()) ahead_.emplace_back(other);
}

void TrafficUnjam::OnTriggerExit(Collider* other) { std::erase(ahead_, Ref<Collider>(other)); }

void TrafficUnjam::FixedUpdate() {
  SplineFollower* follower = GetComponent<SplineFollower>();
  if (!follower) return;
  std::erase_if(ahead_, [](const Ref<Collider>& c) { return !c || !c->isActiveAndEnabled(); });
  if (!follower->paused()) {
    waited_ = 0.0f;
    return;
  }
  waited_ += Time::deltaTime;
  if (waited_ < patience || ahead_.empty()) return;
  for (const Ref<Collider>& c : ahead_) {
    if (c->CompareTag("Player")) return;
    GameObject* car = c->attachedRigidbody() ? c->attachedRigidbody()->gameObject() : c->gameObject();
    const SplineFollower* other = car->GetComponent<SplineFollower>();
    const TrafficUnjam* unjam = car->GetComponent<TrafficUnjam>();
    // A car that is moving will clear the way by itself.
    if (!other || !other->paused() || !unjam) return;
    if (unjam->waited_ > waited_) return;
  }
  follower->Resume();
  waited_ = 0.0f;
}

void TrafficUnjam::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("patience", patience);
  d.Property("waited", &TrafficUnjam::waited);
}

void ScoreChime::Start() {
  if (LevelManager* lm = level.get()) last_ = lm->Score;
}

void ScoreChime::Update() {
  LevelManager* lm = level.get();
  if (!lm || lm->Score == last_) return;
  if (lm->Score > last_)
    if (AudioSource* s = source.get()) s->PlayOneShot(AssetLibrary::FindSound("score_gain"));
  last_ = lm->Score;
}

void ScoreChime::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("level", level);
  d.Field("source", source);
}

void WreckTumble::Start() {
  Rigidbody* body = GetComponent<Rigidbody>();
  if (!body || body->isKinematic()) return;
  body->SetVelocity(transform()->TransformDirection(velocity));
  body->SetAngularVelocity(transform()->TransformDirection(spin * Mathf::Deg2Rad));
}

void WreckTumble::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("velocity", velocity);
  d.Field("spin", spin);
}

std::vector<Vector3> CityTurretSpots() {
  // Corner (di, dj) of block (i, j), 1.5 units in from the kerb, between the
  // buildings and the road.
  auto corner = [](int i, int j, float di, float dj) {
    const float in = CityPlan::kBlock / 2.0f - 1.5f;
    return CityPlan::BlockCenter(i, j) + Vector3{di * in, CityPlan::kKerb, dj * in};
  };
  return {corner(4, 4, -1, -1), corner(2, 2, 1, 1), corner(4, 1, -1, 1), corner(2, 5, 1, -1), corner(0, 3, 1, 1)};
}

void BuildEnemies(Scene& scene) { BuildEnemies(scene, EnemyLayout{}); }

void BuildEnemies(Scene& scene, const EnemyLayout& layout) {
  RegisterBusSelectionGlobals();
  NameGameLayers();
  GameObject* root = GameObject::Create("Enemies");

  GameObject* deathSound = GameObject::Create("DeathSound", root->transform());
  AudioSource* death = deathSound->AddComponent<AudioSource>();
  death->playOnAwake = false;
  death->SetClip(AssetLibrary::FindSound("soldier_down"));

  GameObject* bullet = enemy_kit::BulletTemplate();
  GameObject* melee = SoldierTemplate("MeleeSoldier", Patrol::EnemyType::Melee, false, bullet);
  GameObject* ranged = SoldierTemplate("RangedSoldier", Patrol::EnemyType::Range, false, bullet);
  GameObject* heli = SoldierTemplate("HelicopterSoldier", Patrol::EnemyType::Range, true, bullet);
  if (EnemySpawnManager* spawner = FindInScene<EnemySpawnManager>(scene)) {
    spawner->enemies = {melee, ranged, melee, heli};
    for (Transform* point : spawner->transform()->children())
      if (point->gameObject()->GetComponent<NPCSpawner>())
        point->gameObject()->AddComponent<PatrolRoute>()->points = Waypoints(point->gameObject(), RouteFrom(point->position()));
  }

  LevelManager* level = FindInScene<LevelManager>(scene);
  GameObject* player = level ? level->PlayerMain.get() : nullptr;
  if (level) {
    GameObject* chime = GameObject::Create("ScoreChime", root->transform());
    AudioSource* source = chime->AddComponent<AudioSource>();
    source->playOnAwake = false;
    chime->AddComponent<Volume>()->sound = true;
    ScoreChime* score = chime->AddComponent<ScoreChime>();
    score->level = level;
    score->source = source;
    GiveFormsHealth(level);
    Transform* levelRoot = level->transform()->parent() ? level->transform()->parent() : level->transform();
    levelRoot->gameObject()->AddComponent<PlayerDeathWatch>()->level = level;
  }

  // A ranged sentry walks a short beat down the street from each player start.
  GameObject* sentries = GameObject::Create("Sentries", root->transform());
  if (Transform* starts = level ? level->playerSpawnPoints.get() : nullptr)
    for (int i = 0; i < starts->childCount(); ++i) {
      const std::vector<Vector3> beat = SentryBeat(starts->GetChild(i)->position(), starts->GetChild(i)->forward());
      GameObject* sentry = Instantiate(ranged, beat.front(), Quaternion::identity(), sentries->transform());
      sentry->name = "Sentry" + std::to_string(i + 1);
      GameObject* route = GameObject::Create("Beat", sentry->transform());
      sentry->GetComponentInChildren<Patrol>(true)->points = Waypoints(route, beat);
    }
  // The turrets aim at a mark that stays on whichever form is in play, so
  // they keep firing at the dragon or the car after a switch.
  Transform* target = nullptr;
  if (player) {
    GameObject* mark = GameObject::Create("PlayerMark", root->transform());
    mark->transform()->SetPosition(player->transform()->position());
    mark->AddComponent<FollowPlayerForm>()->level = level;
    target = mark->transform();
  }

  GameObject* traffic = GameObject::Create("Traffic", root->transform());
  enemy_kit::BuildTraffic(traffic->transform(), layout.trafficLoops, bullet, enemy_kit::CarWreckTemplate(),
                          layout.parkedCars);
  if (layout.pedestrians)
    enemy_kit::BuildPedestrians(GameObject::Create("Pedestrians", root->transform())->transform(), level);

  GameObject* turrets = GameObject::Create("Turrets", root->transform());
  GameObject* turretBlast = BlastTemplate("TurretBlast", {1.4f, true, "explosion_large", 12.0f});
  // One clone per shot, ten a second while the laser rests on something.
  GameObject* turretHit = ImpactTemplate("TurretHit", Color(1.0f, 0.5f, 0.2f, 1), nullptr, 0.8f);
  for (std::size_t i = 0; i < layout.turretSpots.size(); ++i)
    Turret(turrets->transform(), layout.turretSpots[i], static_cast<int>(i), target, turretBlast, turretHit);

  // A covered stretch of the road along the south wall, where the car's
  // camera comes in close under the roof.
  if (CarCamera* carCamera = level && level->robotCarCamera ? level->robotCarCamera->GetComponent<CarCamera>() : nullptr) {
    const float z = CityPlan::StreetLine(0);
    BuildTunnel(scene, Bounds({-24.0f, 2.5f, z}, {32.0f, 5.0f, CityPlan::kStreet}), 1.0f, carCamera)
        ->transform()
        ->SetParent(root->transform());
  }

  for (int i = 0; i < 3; ++i) {
    GameObject* person = GameObject::Create("Person" + std::to_string(i + 1), root->transform());
    person->transform()->SetPosition({-40.0f + static_cast<float>(i) * 30.0f, 0, 90});
    GameObject* marker = GameObject::Create("RescueMarker", person->transform());
    marker->SetTag(i % 2 == 0 ? "Person1" : "Person2");
    marker->AddComponent<SphereCollider>()->SetIsTrigger(true);
    RemoveObject* remove = marker->AddComponent<RemoveObject>();
    for (int b = 0; b < 2; ++b) {
      GameObject* button = GameObject::Create("Button" + std::to_string(b), person->transform());
      button->AddComponent<Animator>()->SetEnabled(false);
      remove->buttons.emplace_back(button);
    }
    GameObject::Create("Arrow", person->transform());
  }

  GameObject* spot = GameObject::Create("Spot", root->transform());
  spot->SetTag("Spot");
  spot->transform()->SetPosition(layout.spotPosition);
  spot->AddComponent<SphereCollider>()->SetIsTrigger(true);
}

}  // namespace ironshift
