#include "content/enemies/enemies.h"

#include "content/assets/asset_library.h"
#include "content/assets/scene_kit.h"
#include "content/car/car.h"
#include "content/city/city.h"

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

constexpr float kSoldierSight = 55.0f;
constexpr float kBulletDamage = 5.0f;
constexpr float kBlowDamage = 5.0f;
constexpr float kBlowSeconds = 1.0f;
constexpr float kSentryNear = 58.0f;
constexpr float kSentryFar = 85.0f;
constexpr float kCarHealth = 300.0f;

std::shared_ptr<Material> Paint(const char* name, Color c) {
  auto m = Material::Create(name);
  m->color = c;
  return m;
}

GameObject* Block(const char* name, Transform* parent, PrimitiveType shape, Vector3 at, Vector3 size,
                  const std::shared_ptr<Material>& paint) {
  GameObject* o = GameObject::Create(name, parent);
  o->transform()->SetLocalPosition(at);
  o->transform()->SetLocalScale(size);
  o->AddComponent<MeshFilter>()->sharedMesh = Mesh::CreatePrimitive(shape);
  o->AddComponent<MeshRenderer>()->sharedMaterials = {paint};
  return o;
}

GameObject* Effect(const char* name, Transform* parent, Color c) {
  GameObject* o = GameObject::Create(name, parent);
  ParticleSystem* p = o->AddComponent<ParticleSystem>();
  p->main.startColor = c;
  o->SetActive(false);
  return o;
}

// A melee soldier's attack state plays a blow a second whose impact is its
// SoldierStrike; a ranged soldier's gun fires on its own.
std::shared_ptr<AnimatorController> SoldierController(bool melee) {
  auto c = AnimatorController::Create(melee ? "MeleeSoldier" : "RangedSoldier");
  c->AddBool("Walk").AddBool("Run").AddBool("Shoot").AddBool("Idle").AddTrigger("OnHit");
  auto& base = c->AddLayer("Base Layer").stateMachine();
  auto& idle = base.AddState("Idle");
  auto& walk = base.AddState("Walk");
  auto& run = base.AddState("Run");
  std::shared_ptr<AnimationClip> blow;
  if (melee) {
    blow = AnimationClip::Create("SoldierBlow", kBlowSeconds, true);
    blow->AddEvent(kBlowSeconds * 0.5f, "Strike");
  }
  auto& shoot = base.AddState("Shoot", blow);
  auto& hit = base.AddState("Hit");
  idle.AddTransition(walk).When("Walk").Duration(0.1f);
  walk.AddTransition(run).When("Run").Duration(0.1f);
  idle.AddTransition(run).When("Run").Duration(0.1f);
  run.AddTransition(shoot).When("Shoot").Duration(0.1f);
  walk.AddTransition(idle).When("Idle").Duration(0.1f);
  run.AddTransition(idle).When("Idle").Duration(0.1f);
  shoot.AddTransition(idle).When("Idle").Duration(0.1f);
  shoot.AddTransition(run).When("Run").Duration(0.1f);
  base.AddAnyStateTransition(hit).When("OnHit").Duration(0.05f);
  hit.AddTransition(run).ExitTime(0.9f);
  return c;
}

GameObject* BulletTemplate() {
  GameObject* b = GameObject::CreateTemplate("EnemyBullet");
  b->transform()->SetLocalScale({0.2f, 0.2f, 0.2f});
  b->AddComponent<MeshFilter>()->sharedMesh = Mesh::CreatePrimitive(PrimitiveType::Sphere);
  b->AddComponent<MeshRenderer>()->sharedMaterials = {Paint("Tracer", Color(1, 0.8f, 0.2f, 1))};
  Rigidbody* body = b->AddComponent<Rigidbody>();
  body->useGravity = false;
  body->SetMass(0.05f);
  // A trigger, so the bullet's own hit resolution sees the player it touches.
  b->AddComponent<SphereCollider>()->SetIsTrigger(true);
  GameObject* blast = GameObject::CreateTemplate("EnemyBulletBlast");
  ParticleSystem* sparks = blast->AddComponent<ParticleSystem>();
  // A short spray of sparks where a bullet strikes, not a cloud round the player.
  sparks->main.startColor = Color(1, 0.55f, 0.15f, 1);
  sparks->main.looping = false;
  sparks->main.duration = 0.3f;
  sparks->main.startLifetime = 0.35f;
  sparks->main.startSpeed = 4.0f;
  sparks->main.startSize = 0.25f;
  sparks->main.gravityModifier = 1.0f;
  sparks->shape.shapeType = ParticleSystemShapeType::Sphere;
  sparks->shape.radius = 0.1f;
  sparks->emission.rateOverTime = 0.0f;
  sparks->emission.bursts.push_back({0.0f, 14});
  BulletScript* hit = b->AddComponent<BulletScript>();
  hit->Damage = kBulletDamage;
  hit->Explosive = blast;
  // The gun only pushes its bullet; a miss is cleared after the bullet's life.
  b->AddComponent<TimedDestroy>()->lifetime = BulletScript::kLifeSeconds;
  return b;
}

// A solid volume weapons strike, on its own layer beside the soldier's or the
// car's trigger; under the model, so it goes with it when the soldier dies.
void HitVolume(Transform* parent, const char* tag, Vector3 center, Vector3 size) {
  GameObject* volume = GameObject::Create("HitVolume", parent);
  volume->SetTag(tag);
  volume->layer = GameLayers::kEnemyHitVolume;
  BoxCollider* box = volume->AddComponent<BoxCollider>();
  box->SetCenter(center);
  box->SetSize(size);
}

GameObject* SoldierTemplate(const char* name, Patrol::EnemyType type, bool helicopter, GameObject* bullet) {
  GameObject* root = GameObject::CreateTemplate(name);
  GameObject* body = GameObject::Create("Body", root->transform());
  body->SetTag("PatrolAi");
  GameObject* model = GameObject::Create("Model", body->transform());
  if (helicopter)
    HitVolume(model->transform(), "PatrolAi", {0, 0, 0}, {2.4f, 1.8f, 4.4f});
  else
    HitVolume(model->transform(), "PatrolAi", {0, 1.05f, 0}, {0.8f, 2.1f, 0.8f});
  auto uniform = Paint("SoldierUniform", type == Patrol::EnemyType::Melee ? Color(0.35f, 0.4f, 0.2f, 1)
                                                                          : Color(0.25f, 0.3f, 0.4f, 1));
  if (helicopter) {
    Block("Hull", model->transform(), PrimitiveType::Capsule, {0, 0, 0}, {2, 1.5f, 4}, uniform);
    Block("Rotor", model->transform(), PrimitiveType::Cube, {0, 1, 0}, {6, 0.1f, 0.4f}, uniform);
  } else {
    Block("Torso", model->transform(), PrimitiveType::Capsule, {0, 1, 0}, {0.6f, 0.9f, 0.4f}, uniform);
    Block("Head", model->transform(), PrimitiveType::Sphere, {0, 1.95f, 0}, {0.35f, 0.35f, 0.35f}, uniform);
  }
  NavMeshAgent* agent = body->AddComponent<NavMeshAgent>();
  if (helicopter) agent->baseOffset = 0.0f;
  body->AddComponent<Animator>()->SetRuntimeAnimatorController(SoldierController(type == Patrol::EnemyType::Melee));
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
  p->AttackRange = helicopter ? 25.0f : (type == Patrol::EnemyType::Melee ? 2.0f : 15.0f);
  if (type == Patrol::EnemyType::Melee) body->AddComponent<SoldierStrike>()->damage = kBlowDamage;
  p->DieParticleEfect = Effect("DeathBlast", body->transform(), Color(1, 0.5f, 0.1f, 1));
  if (type == Patrol::EnemyType::Range) {
    GameObject* muzzle = GameObject::Create("Muzzle", body->transform());
    muzzle->transform()->SetLocalPosition({0.3f, 1.3f, 0.6f});
    GunScript* gun = body->AddComponent<GunScript>();
    gun->BulletParticlesystem = bullet;
    gun->spawnPosition = muzzle->transform();
    gun->bulletspeed = 60.0f;
    // About a third of the robot's health in ten seconds from one soldier.
    gun->FireRate = helicopter ? 1.0f : 0.6f;
  }
  if (helicopter) {
    body->AddComponent<HeliToTop>();
    GameObject* wreck = GameObject::CreateTemplate("HeliWreck");
    Block("Hull", wreck->transform(), PrimitiveType::Capsule, {0, 0, 0}, {2, 1.2f, 4},
          Paint("Burnt", Color(0.1f, 0.1f, 0.1f, 1)));
    wreck->AddComponent<ParticleSystem>()->main.startColor = Color(0.3f, 0.3f, 0.3f, 1);
    p->DestroyedHeli = wreck;
  }
  return root;
}

GameObject* CarWreck() {
  GameObject* w = GameObject::CreateTemplate("CarWreck");
  Block("Shell", w->transform(), PrimitiveType::Cube, {0, 0.5f, 0}, {2, 1, 4}, Paint("Burnt", Color(0.1f, 0.1f, 0.1f, 1)));
  w->AddComponent<BoxCollider>()->SetSize({2, 1, 4});
  w->AddComponent<Rigidbody>()->SetMass(800);
  return w;
}

// The lane a car drives round a loop of street corners: kLane to the right of
// each centre line, with points every few units so the smooth path stays
// straight along the streets and turns inside each crossing.
std::vector<Vector3> LanePoints(const std::vector<Vector3>& corners) {
  constexpr float kLane = 3.0f, kTurn = 4.0f, kSpacing = 4.0f;
  auto right = [](Vector3 d) { return Vector3{d.z, 0.0f, -d.x}; };
  std::vector<Vector3> points;
  const std::size_t n = corners.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Vector3 a = corners[i], b = corners[(i + 1) % n], next = corners[(i + 2) % n];
    const Vector3 d = (b - a).normalized(), dNext = (next - b).normalized();
    const Vector3 prevD = (a - corners[(i + n - 1) % n]).normalized();
    const Vector3 start = a + (right(prevD) + right(d)) * kLane;
    const Vector3 end = b + (right(d) + right(dNext)) * kLane;
    const float length = Vector3::Distance(start, end) - 2.0f * kTurn;
    const int steps = std::max(1, static_cast<int>(std::round(length / kSpacing)));
    for (int k = 0; k <= steps; ++k)
      points.push_back(start + d * (kTurn + length * static_cast<float>(k) / static_cast<float>(steps)));
  }
  return points;
}

void TrafficLoop(Transform* parent, const std::vector<Vector3>& corners, int index, GameObject* bullet,
                 GameObject* wreck) {
  GameObject* loop = GameObject::Create("TrafficLoop" + std::to_string(index), parent);
  SplinePath* path = loop->AddComponent<SplinePath>();
  path->points = LanePoints(corners);
  path->closed = true;
  const float s = path->length() / 4.0f;
  for (int c = 0; c < 2; ++c) {
    const bool armed = (index + c) % 2 == 0;
    GameObject* car = GameObject::Create(armed ? "ArmedCar" : "TrafficCar", parent);
    car->SetTag("Traffic");
    auto paint = Paint("CarPaint", armed ? Color(0.6f, 0.1f, 0.1f, 1) : Color(0.8f, 0.8f, 0.2f, 1));
    Block("Body", car->transform(), PrimitiveType::Cube, {0, 0.7f, 0}, {2, 1, 4}, paint);
    HitVolume(car->transform(), "Traffic", {0, 0.75f, 0}, {2.0f, 1.3f, 4.0f});
    car->AddComponent<SetAutoAim>();
    TrafficAI* ai = car->AddComponent<TrafficAI>();
    const Vector3 wheelAt[4] = {{-1, 0.35f, 1.3f}, {1, 0.35f, 1.3f}, {-1, 0.35f, -1.3f}, {1, 0.35f, -1.3f}};
    for (const Vector3& at : wheelAt)
      ai->wheels.emplace_back(Block("Wheel", car->transform(), PrimitiveType::Cylinder, at, {0.7f, 0.2f, 0.7f},
                                    Paint("Tyre", Color(0.05f, 0.05f, 0.05f, 1))));
    BoxCollider* front = car->AddComponent<BoxCollider>();
    front->SetIsTrigger(true);
    front->SetCenter({0, 1, 4});
    front->SetSize({2, 2, 4});
    Rigidbody* body = car->AddComponent<Rigidbody>();
    body->SetIsKinematic(true);
    SplineFollower* follower = car->AddComponent<SplineFollower>();
    follower->path = path;
    follower->speed = 8.0f;
    follower->distance = static_cast<float>(c) * s * 2.0f;
    EnemyCarHealth* h = car->AddComponent<EnemyCarHealth>();
    h->simpleTrafficCar = !armed;
    h->DestroyedCar = wreck;
    h->DieParticleEfect = Effect("CarBlast", parent, Color(1, 0.4f, 0.1f, 1));
    if (armed) {
      GameObject* gun = Block("Gun", car->transform(), PrimitiveType::Cylinder, {0, 1.4f, 0}, {0.2f, 0.6f, 0.2f}, paint);
      h->Gun = gun->transform();
      GunScript* g = car->AddComponent<GunScript>();
      g->BulletParticlesystem = bullet;
      g->spawnPosition = gun->transform();
      g->bulletspeed = 60.0f;
      g->FireRate = 0.5f;
    }
    car->AddComponent<MinimapItem>()->color = Color(1, 0.6f, 0, 1);
  }
}

void Turret(Transform* parent, Vector3 at, int index, Transform* target) {
  GameObject* t = GameObject::Create("Turret" + std::to_string(index + 1), parent);
  t->SetTag("Turret");
  t->transform()->SetPosition(at);
  auto steel = Paint("TurretSteel", Color(0.4f, 0.42f, 0.45f, 1));
  // Up to the head, so the robot's shots at chest height strike it, and
  // narrow enough that the laser starts outside it however the head turns.
  BoxCollider* hull = t->AddComponent<BoxCollider>();
  hull->SetSize({1.6f, 2.4f, 1.6f});
  hull->SetCenter({0, 0.8f, 0});
  t->AddComponent<Rigidbody>()->SetIsKinematic(true);
  t->AddComponent<SetAutoAim>();
  AudioSource* source = t->AddComponent<AudioSource>();
  source->playOnAwake = false;
  source->spatialBlend = 1.0f;
  source->minDistance = 6.0f;
  AudioHandler* audio = t->AddComponent<AudioHandler>();
  audio->fire = AssetLibrary::FindSound("shot_turret");
  audio->getHit = AssetLibrary::FindSound("impact_metal");
  audio->reload = AssetLibrary::FindSound("turret_reload");
  audio->outOfAmmo = AssetLibrary::FindSound("dry_fire");
  ShootingSystem* shooting = t->AddComponent<ShootingSystem>();
  shooting->target = target;
  GameObject* head = Block("Head", t->transform(), PrimitiveType::Cube, {0, 1.5f, 0}, {1.2f, 0.8f, 1.2f}, steel);
  GameObject* laser = GameObject::Create("LaserStart", head->transform());
  laser->transform()->SetLocalPosition({0, 0, 1.2f});
  LineRenderer* line = laser->AddComponent<LineRenderer>();
  line->useWorldSpace = false;
  line->SetPositions({{0, 0, 0}, {0, 0, shooting->range}});
  line->startWidth = line->endWidth = 0.05f;
  line->startColor = line->endColor = Color(1, 0, 0, 1);
  GameObject* flash = GameObject::Create("MuzzleFlash", laser->transform());
  shooting->fireMuzzle = flash->AddComponent<ParticleSystem>();
  shooting->fireMuzzle->main.startColor = Color(1, 0.9f, 0.4f, 1);
  shooting->bulletHitEffect = GameObject::CreateTemplate("BulletHit");
  // One clone per shot, ten a second while the laser rests on something.
  shooting->bulletHitEffect->AddComponent<TimedDestroy>()->lifetime = 0.5f;
  t->AddComponent<TurretHealth>();
  t->AddComponent<RaycastHandler>()->startPoint = laser->transform();
  TurretRotation* rotation = t->AddComponent<TurretRotation>();
  rotation->gunAimPoint = head->transform();
  rotation->rotationSpeed = 2.0f;
  TurretController* controller = t->AddComponent<TurretController>();
  for (const char* part : {"Base", "Barrel", "Plate"}) {
    GameObject* p = Block(part, t->transform(), PrimitiveType::Cube, {0, 0.5f, 0}, {1.6f, 0.6f, 1.6f}, steel);
    Rigidbody* body = p->AddComponent<Rigidbody>();
    body->SetIsKinematic(true);
    MeshCollider* mc = p->AddComponent<MeshCollider>();
    mc->SetEnabled(false);
    controller->_Rigidbodies.emplace_back(body);
    controller->_MeshColliders.emplace_back(mc);
  }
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
  GameObject* smoke = GameObject::Create("Smoke", car->transform());
  smoke->transform()->SetLocalPosition({0, 1.2f, 1.4f});
  smoke->transform()->SetLocalEulerAngles({-90, 0, 0});
  ParticleSystem* puffs = smoke->AddComponent<ParticleSystem>();
  puffs->main.startColor = Color(0.25f, 0.25f, 0.25f, 0.7f);
  puffs->main.startSpeed = 2.0f;
  puffs->main.startSize = 0.8f;
  puffs->emission.rateOverTime = 12.0f;
  smoke->SetActive(false);
  health->SmokeParticle = smoke;
  GameObject* burnt = GameObject::Create("Wreck", car->transform());
  Block("Shell", burnt->transform(), PrimitiveType::Cube, {0, 0.9f, 0}, {1.9f, 1.2f, 4.1f},
        Paint("Burnt", Color(0.1f, 0.1f, 0.1f, 1)));
  burnt->SetActive(false);
  health->destroyedObjects = burnt;
}

// The scene being built is not the active one yet, so its objects are found
// from its roots.

}  // namespace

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

std::vector<std::vector<Vector3>> CityTrafficLoops() {
  auto at = [](int i, int j) { return Vector3{CityPlan::StreetLine(i), 0.0f, CityPlan::StreetLine(j)}; };
  return {{at(2, 2), at(2, 4), at(4, 4), at(4, 2)}, {at(1, 4), at(1, 6), at(5, 6), at(5, 4)}};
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

  GameObject* bullet = BulletTemplate();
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

  GameObject* wreck = CarWreck();
  GameObject* traffic = GameObject::Create("Traffic", root->transform());
  for (std::size_t i = 0; i < layout.trafficLoops.size(); ++i)
    TrafficLoop(traffic->transform(), layout.trafficLoops[i], static_cast<int>(i), bullet, wreck);

  GameObject* turrets = GameObject::Create("Turrets", root->transform());
  for (std::size_t i = 0; i < layout.turretSpots.size(); ++i)
    Turret(turrets->transform(), layout.turretSpots[i], static_cast<int>(i), target);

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
