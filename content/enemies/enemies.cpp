#include "content/enemies/enemies.h"

#include "content/assets/scene_kit.h"

#include <cmath>
#include <memory>
#include <string>

#include "engine/animation/animation.h"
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
#include "game/level/hint_triggers.h"
#include "game/level/level_manager.h"
#include "game/weapons/hit_resolution.h"

namespace ironshift {

namespace {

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

// A short decaying tone, so every sound is real audio without asset files.
AudioClipPtr Tone(const char* name, float hz, float seconds) {
  const int rate = 22050;
  std::vector<float> samples(static_cast<std::size_t>(static_cast<float>(rate) * seconds));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(rate);
    samples[i] = 0.4f * std::sin(6.2831853f * hz * t) * std::exp(-6.0f * t);
  }
  return AudioClip::Create(name, 1, rate, std::move(samples));
}

GameObject* Effect(const char* name, Transform* parent, Color c) {
  GameObject* o = GameObject::Create(name, parent);
  ParticleSystem* p = o->AddComponent<ParticleSystem>();
  p->main.startColor = c;
  o->SetActive(false);
  return o;
}

std::shared_ptr<AnimatorController> SoldierController() {
  auto c = AnimatorController::Create("Soldier");
  c->AddBool("Walk").AddBool("Run").AddBool("Shoot").AddBool("Idle").AddTrigger("OnHit");
  auto& base = c->AddLayer("Base Layer").stateMachine();
  auto& idle = base.AddState("Idle");
  auto& walk = base.AddState("Walk");
  auto& run = base.AddState("Run");
  auto& shoot = base.AddState("Shoot");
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
  sparks->main.startColor = Color(1, 0.3f, 0.1f, 1);
  sparks->main.looping = false;
  sparks->emission.bursts.push_back({0.0f, 20});
  BulletScript* hit = b->AddComponent<BulletScript>();
  hit->Damage = 10.0f;
  hit->Explosive = blast;
  // The gun only pushes its bullet; a miss is cleared after the bullet's life.
  b->AddComponent<TimedDestroy>()->lifetime = BulletScript::kLifeSeconds;
  return b;
}

GameObject* SoldierTemplate(const char* name, Patrol::EnemyType type, bool helicopter, GameObject* bullet) {
  GameObject* root = GameObject::CreateTemplate(name);
  GameObject* body = GameObject::Create("Body", root->transform());
  body->SetTag("PatrolAi");
  GameObject* model = GameObject::Create("Model", body->transform());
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
  body->AddComponent<Animator>()->SetRuntimeAnimatorController(SoldierController());
  BoxCollider* box = body->AddComponent<BoxCollider>();
  box->SetIsTrigger(true);
  box->SetSize(helicopter ? Vector3{3, 2, 5} : Vector3{1, 2, 1});
  box->SetCenter({0, 1, 0});
  body->AddComponent<MinimapItem>()->color = Color::red();
  Patrol* p = body->AddComponent<Patrol>();
  p->enemytype = type;
  p->isHelicopter = helicopter;
  p->StartChaseDistance = helicopter ? 40.0f : 25.0f;
  p->LoseDistance = helicopter ? 70.0f : 45.0f;
  p->AttackRange = type == Patrol::EnemyType::Melee ? 2.0f : 15.0f;
  p->DieParticleEfect = Effect("DeathBlast", body->transform(), Color(1, 0.5f, 0.1f, 1));
  if (type == Patrol::EnemyType::Range) {
    GameObject* muzzle = GameObject::Create("Muzzle", body->transform());
    muzzle->transform()->SetLocalPosition({0.3f, 1.3f, 0.6f});
    GunScript* gun = body->AddComponent<GunScript>();
    gun->BulletParticlesystem = bullet;
    gun->spawnPosition = muzzle->transform();
    gun->bulletspeed = 60.0f;
    gun->FireRate = helicopter ? 6.0f : 3.0f;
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

void TrafficLoop(Transform* parent, const EnemyLayout& layout, int index, GameObject* bullet, GameObject* wreck) {
  const float s = layout.trafficLoopSize;
  const Vector3 o = layout.trafficOrigin + Vector3{static_cast<float>(index) * (s + 20.0f), 0, 0};
  GameObject* loop = GameObject::Create("TrafficLoop" + std::to_string(index), parent);
  SplinePath* path = loop->AddComponent<SplinePath>();
  path->points = {o, o + Vector3{s, 0, 0}, o + Vector3{s, 0, s}, o + Vector3{0, 0, s}};
  path->closed = true;
  for (int c = 0; c < 2; ++c) {
    const bool armed = (index + c) % 2 == 0;
    GameObject* car = GameObject::Create(armed ? "ArmedCar" : "TrafficCar", parent);
    car->SetTag("Traffic");
    auto paint = Paint("CarPaint", armed ? Color(0.6f, 0.1f, 0.1f, 1) : Color(0.8f, 0.8f, 0.2f, 1));
    Block("Body", car->transform(), PrimitiveType::Cube, {0, 0.7f, 0}, {2, 1, 4}, paint);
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
      g->FireRate = 2.0f;
    }
    car->AddComponent<MinimapItem>()->color = Color(1, 0.6f, 0, 1);
  }
}

void Turret(Transform* parent, Vector3 at, int index, Transform* target) {
  GameObject* t = GameObject::Create("Turret" + std::to_string(index + 1), parent);
  t->SetTag("Turret");
  t->transform()->SetPosition(at);
  auto steel = Paint("TurretSteel", Color(0.4f, 0.42f, 0.45f, 1));
  t->AddComponent<BoxCollider>()->SetSize({2, 2, 2});
  t->AddComponent<Rigidbody>()->SetIsKinematic(true);
  AudioSource* source = t->AddComponent<AudioSource>();
  source->playOnAwake = false;
  AudioHandler* audio = t->AddComponent<AudioHandler>();
  audio->fire = Tone("TurretFire", 220.0f, 0.1f);
  audio->getHit = Tone("TurretHit", 120.0f, 0.2f);
  audio->reload = Tone("TurretReload", 440.0f, 0.3f);
  audio->outOfAmmo = Tone("TurretEmpty", 880.0f, 0.05f);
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

// The scene being built is not the active one yet, so its objects are found
// from its roots.
std::shared_ptr<Texture2D> Dot(const char* name, int size, Color32 c) { return Texture2D::Create(name, size, size, c); }

}  // namespace

// Holds its own level manager: asking for the scene's one would make a new
// manager in a scene that has none.
void FollowPlayerForm::Update() {
  GameObject* form = level ? level->PlayerMain.get() : nullptr;
  if (form && form->activeInHierarchy()) transform()->SetPosition(form->transform()->position());
}

void FollowPlayerForm::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("level", level);
}

void BuildEnemies(Scene& scene) { BuildEnemies(scene, EnemyLayout{}); }

void BuildEnemies(Scene& scene, const EnemyLayout& layout) {
  RegisterBusSelectionGlobals();
  GameObject* root = GameObject::Create("Enemies");

  GameObject* deathSound = GameObject::Create("DeathSound", root->transform());
  AudioSource* death = deathSound->AddComponent<AudioSource>();
  death->playOnAwake = false;
  death->SetClip(Tone("Death", 90.0f, 0.6f));

  GameObject* bullet = BulletTemplate();
  GameObject* melee = SoldierTemplate("MeleeSoldier", Patrol::EnemyType::Melee, false, bullet);
  GameObject* ranged = SoldierTemplate("RangedSoldier", Patrol::EnemyType::Range, false, bullet);
  GameObject* heli = SoldierTemplate("HelicopterSoldier", Patrol::EnemyType::Range, true, bullet);
  if (EnemySpawnManager* spawner = FindInScene<EnemySpawnManager>(scene))
    spawner->enemies = {melee, ranged, melee, heli};

  LevelManager* level = FindInScene<LevelManager>(scene);
  GameObject* player = level ? level->PlayerMain.get() : nullptr;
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
  for (int i = 0; i < 2; ++i) TrafficLoop(traffic->transform(), layout, i, bullet, wreck);

  GameObject* turrets = GameObject::Create("Turrets", root->transform());
  for (int i = 0; i < 5; ++i)
    Turret(turrets->transform(),
           layout.turretOrigin + Vector3{static_cast<float>(i % 3) * layout.turretSpacing, i % 2 == 0 ? 12.0f : 0.0f,
                                         static_cast<float>(i / 3) * layout.turretSpacing},
           i, target);

  // The airport district is switched in with its environment.
  GameObject* airport = GameObject::Create("Airport", root->transform());
  airport->transform()->SetPosition(layout.airportOrigin);
  GameObject* lights = GameObject::Create("RunwayLights", airport->transform());
  auto lamp = Paint("RunwayLamp", Color(1, 1, 0.6f, 1));
  for (int i = 0; i < 8; ++i)
    Block("Light", lights->transform(), PrimitiveType::Sphere, {0, 0.2f, static_cast<float>(i) * 8.0f},
          {0.4f, 0.4f, 0.4f}, lamp)
        ->GetComponent<MeshRenderer>()
        ->enabled = false;
  lights->AddComponent<RunWay_Lights_Handler>()->delay = 0.3f;
  GameObject* plane = Block("Plane", airport->transform(), PrimitiveType::Capsule, {20, 3, 30}, {4, 3, 24},
                            Paint("PlaneWhite", Color(0.9f, 0.9f, 0.92f, 1)));
  GameObject* doors = GameObject::Create("GearDoors", plane->transform());
  BoxCollider* doorTrigger = doors->AddComponent<BoxCollider>();
  doorTrigger->SetIsTrigger(true);
  doorTrigger->SetSize({3, 3, 3});
  TyreOpenTriger* tyre = doors->AddComponent<TyreOpenTriger>();
  tyre->Tyre = doors->AddComponent<Animation>();
  EnvironmentSwitch* env = airport->AddComponent<EnvironmentSwitch>();
  (void)env;

  // Mode 3 plays with the mech robot.
  GameObject* mech = GameObject::Create("MechRobot", root->transform());
  mech->SetTag("Player");
  mech->SetActive(false);
  Block("Chassis", mech->transform(), PrimitiveType::Cube, {0, 2, 0}, {3, 3, 2}, Paint("Mech", Color(0.3f, 0.3f, 0.35f, 1)));
  GameObject* mechHead = Block("Head", mech->transform(), PrimitiveType::Cube, {0, 4, 0}, {1.4f, 1, 1.4f},
                               Paint("MechHead", Color(0.5f, 0.2f, 0.2f, 1)));
  mechHead->AddComponent<MechRotaionController>();
  if (level) mech->transform()->SetPosition(level->playerSpawnPoints ? level->playerSpawnPoints->position() : Vector3{});
  MechMode* mode = root->AddComponent<MechMode>();
  mode->MechRobot = mech;
  if (level) {
    mode->powerButtons = level->powerButtons;
    mode->torobotbutton = level->torobotBtn;
    mode->todragonbutton = level->tocarBtn;
  }

  GameObject* gunVehicle = GameObject::Create("GunVehicle", root->transform());
  gunVehicle->transform()->SetPosition({-20, 0, 20});
  BikeController* bike = gunVehicle->AddComponent<BikeController>();
  bike->rayCastPos = gunVehicle->transform();
  for (float x : {-0.6f, 0.6f}) {
    GameObject* gun = GameObject::Create("Gun", gunVehicle->transform());
    gun->transform()->SetLocalPosition({x, 1, 1});
    bike->bullets.emplace_back(gun->AddComponent<ParticleSystem>());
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
  GameObject* arrow = GameObject::Create("SpotArrow", player ? player->transform() : root->transform());
  arrow->transform()->SetLocalPosition({0, 3, 0});
  Block("ArrowMesh", arrow->transform(), PrimitiveType::Cube, {0, 0, 0.5f}, {0.3f, 0.3f, 1},
        Paint("Arrow", Color(0.2f, 1, 0.3f, 1)));
  arrow->AddComponent<Pointer>();

  GameObject* radarObject = GameObject::Create("Radar", player ? player->transform() : root->transform());
  RadarSystem* radar = radarObject->AddComponent<RadarSystem>();
  radar->PositionAlignment = AlignmentOfRadar::LeftTop;
  radar->Size = 200.0f;
  radar->EnemyTag = {"PatrolAi", "Traffic", "Turret"};
  radar->Navtexture = {Dot("SoldierMark", 12, Color32(255, 40, 40, 255)), Dot("TrafficMark", 12, Color32(255, 160, 0, 255)),
                       Dot("TurretMark", 16, Color32(255, 0, 255, 255))};
  radar->NavBG = Dot("RadarBG", 64, Color32(0, 40, 0, 160));
  radar->NavCompass = Dot("RadarCompass", 16, Color32(255, 255, 255, 255));
  radar->radarRotate = Dot("RadarSweep", 64, Color32(0, 255, 0, 60));
}

}  // namespace ironshift
