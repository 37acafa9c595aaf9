/*
 * Arms the player forms of a gameplay scene and furnishes it with aiming, pick-ups and street
 * fires. BuildWeapons makes one bolt and one missile template, finds the robot, the dragon and the
 * car through the LevelManager, and passes both templates to ArmRobot, ArmDragon and ArmCar, which
 * share ArmForm for the muzzles and the laser. A form that already has a WeaponScript beneath it
 * is not armed again. The LevelManager and its forms must therefore exist beforehand: without them
 * no form is armed, though aiming, pick-ups and fires are still built.
 */
#include "content/weapons/weapons.h"

#include "content/assets/asset_library.h"
#include "content/assets/scene_kit.h"

#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include "content/city/city.h"
#include "content/effects/effects.h"
#include "content/models/machines.h"
#include "content/models/model_kit.h"
#include "content/robot/robot.h"
#include "content/forms/hold_button.h"
#include "content/hud/hud_behaviours.h"
#include "engine/animation/animation_clip.h"
#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/packages/camera_effects.h"
#include "engine/packages/minimap.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/touch_controls.h"
#include "game/audio/sound_manager.h"
#include "game/effects/effect_events.h"
#include "game/enemies/enemy_spawn_manager.h"
#include "game/hero/hero_ctrl.h"
#include "game/level/level_manager.h"
#include "game/layers.h"
#include "game/weapons/auto_aim.h"
#include "game/weapons/hit_resolution.h"
#include "game/weapons/power_ups.h"
#include "game/weapons/weapon_script.h"

namespace ironshift {

namespace {

constexpr float kPi = 3.14159265f;
// The push a projectile gets for one physics step: a bolt flies about 180
// units a second, a missile (four times its weight) 45, so both are seen on
// their way.
constexpr float kBulletSpeed = 450.0f;
// Fire emits 55 flames a second that live one second, so about 55 burn at once and the cap leaves
// room to spare.
constexpr int32_t kFireParticles = 100;

// Looks at the scene's roots only, so a child of the same name is not found. The first match wins,
// and callers must cope with null.
GameObject* FindRoot(Scene& scene, std::string_view name) {
  for (GameObject* go : scene.rootGameObjects())
    if (go->name == name) return go;
  return nullptr;
}

// The operation is named by a string, so renaming it on the target breaks the button without a
// compile error. With passValue the event's own value goes along, as the car's fire button needs
// to tell press from release.
PersistentCall Call(Component* target, std::string operation, bool passValue = false) {
  PersistentCall call;
  call.target = target;
  call.operation = std::move(operation);
  call.passEventValue = passValue;
  return call;
}

// The base for the emitters here; callers adjust shape, bursts and collision afterwards. A rate of
// 0 leaves the emitter to its bursts or to a parent that uses it as a sub-emitter.
ParticleSystem* Particles(GameObject* go, float rate, float lifetime, float speed, float size, Color color,
                          bool playOnAwake) {
  ParticleSystem* ps = go->AddComponent<ParticleSystem>();
  ps->main.startLifetime = lifetime;
  ps->main.startSpeed = speed;
  ps->main.startSize = size;
  ps->main.startColor = color;
  ps->main.playOnAwake = playOnAwake;
  ps->emission.rateOverTime = rate;
  return ps;
}

// A glowing bolt that damages what it strikes and goes: a tracer streak
// behind its head, slow enough to be followed down a street.
GameObject* BoltTemplate() {
  // A template to be copied for each shot, so whatever is set here holds for the bolts of all
  // forms.
  GameObject* bolt = GameObject::CreateTemplate("Bolt");
  // Bolts leave the two barrels side by side: they must not strike each other.
  // What they strike is found by the path they fly (the projectile's sweep),
  // which passes over this layer.
  bolt->layer = GameLayers::kIgnoreRaycast;
  Rigidbody* body = bolt->AddComponent<Rigidbody>();
  body->useGravity = false;
  // Mass and kBulletSpeed set the flight speed together: the push that gives this 0.05 a speed of
  // 180 gives the missile's 0.2 only 45. Change one and the other must follow.
  body->SetMass(0.05f);
  SphereCollider* sphere = bolt->AddComponent<SphereCollider>();
  sphere->SetRadius(0.15f);
  sphere->SetIsTrigger(true);
  // The box is 2.2 long and centred 1.1 behind the origin, so it runs from -2.2 to 0 and the
  // bolt's position is the tip of its streak.
  GameObject* streak =
      AddSolid(bolt->transform(), "Model",
               PartMesh().Box({0, 0, -1.1f}, {0.07f, 0.07f, 2.2f}, model_colors::kWhite).Build("BoltCore"),
               ModelGlow("BoltCore", Color(1.0f, 0.95f, 0.6f, 1.0f)));
  streak->GetComponent<MeshRenderer>()->castShadows = false;
  // A wider, shorter box round the core, see-through at 0.35 alpha, so the bright streak still
  // shows inside it.
  auto halo = Material::Create("BoltHalo", "Unlit");
  halo->color = Color(1.0f, 0.6f, 0.15f, 0.35f);
  halo->SetTransparent(true);
  AddSolid(bolt->transform(), "Halo",
           PartMesh().Box({0, 0, -0.8f}, {0.2f, 0.2f, 1.6f}, model_colors::kWhite).Build("BoltHalo"), halo)
      ->GetComponent<MeshRenderer>()
      ->castShadows = false;
  OnParticleBulletCollision* hit = bolt->AddComponent<OnParticleBulletCollision>();
  // Thirty bolts a second from the two muzzles: a soldier falls to a short burst.
  hit->damage = 4;
  // The bolts start at the player's own muzzles, so what carries this tag must not count as
  // struck.
  hit->ignoreTag = "Player";
  hit->impactEffect = ImpactTemplate("BoltImpact", Color(1.0f, 0.8f, 0.35f, 1.0f), "impact_concrete", 1.0f);
  hit->impactEffect->AddComponent<RaisesAlarm>();
  bolt->AddComponent<RaisesAlarm>();
  // Clears away a bolt that strikes nothing. At about 180 units a second, 3 seconds let it fly
  // some 540 units.
  bolt->AddComponent<TimedDestroy>()->lifetime = 3.0f;
  return bolt;
}

// A missile with a smoke trail that hangs in the air behind it; its impact is
// the level manager's MissileImpact.
GameObject* MissileTemplate() {
  // Built like the bolt, with trigger collider, no gravity and the ray-cast-ignoring layer, but
  // heavier and therefore slower.
  GameObject* missile = GameObject::CreateTemplate("Missile");
  missile->layer = GameLayers::kIgnoreRaycast;
  Rigidbody* body = missile->AddComponent<Rigidbody>();
  body->useGravity = false;
  body->SetMass(0.2f);
  CapsuleCollider* capsule = missile->AddComponent<CapsuleCollider>();
  capsule->SetRadius(0.2f);
  capsule->SetIsTrigger(true);
  namespace mc = model_colors;
  PartMesh shape;
  // The 90 degree turn about X lays the cylinder along Z, the direction of flight; the nose and
  // the nozzle are turned the same way.
  shape.Cylinder({0, 0, 0}, 0.1f, 0.9f, 8, Color(0.85f, 0.86f, 0.88f, 1), {90, 0, 0});
  shape.Taper({0, 0, 0.55f}, {0.2f, 0.2f}, {0.04f, 0.04f}, 0.22f, Color(0.9f, 0.3f, 0.1f, 1), 0.0f, {90, 0, 0});
  // Two flat plates crossed at 0 and 90 degrees give the four tail fins.
  for (float a : {0.0f, 90.0f}) shape.Box({0, 0, -0.36f}, {0.36f, 0.02f, 0.2f}, mc::kDarkSteel, {0, 0, a});
  shape.Cylinder({0, 0, -0.47f}, 0.07f, 0.06f, 8, mc::kFrame, {90, 0, 0});
  AddSolid(missile->transform(), "Model", shape.Build("Missile"), ModelPaint());
  AddSolid(missile->transform(), "Exhaust", PartMesh().Ball({0, 0, -0.52f}, 0.09f, mc::kWhite).Build("MissileExhaust"),
           ModelGlow("MissileExhaust", Color(1.0f, 0.75f, 0.35f, 1.0f)));
  AddSmokeTrail(missile, {0, 0, -0.55f}, 0.35f, true);
  // Its launch roars off with it.
  AddSound(missile, "missile_launch", 8.0f, 0.9f);
  OnParticleBulletCollision* hit = missile->AddComponent<OnParticleBulletCollision>();
  hit->damage = 100;
  hit->ignoreTag = "Player";
  // Takes the place of an impactEffect, which is not set here as it is on the bolt. BuildWeapons
  // sees to it that the level manager has a MissileImpact.
  hit->ismissileimpact = true;
  missile->AddComponent<RaisesAlarm>();
  // At about 45 units a second this is a reach of some 225 units.
  missile->AddComponent<TimedDestroy>()->lifetime = 5.0f;
  // Past the city's edge there is no ground to strike.
  missile->AddComponent<DestroyBelow>()->height = CityPlan::kKillHeight;
  return missile;
}

// The beam is a dense particle stream, and its particles do the damage. At speed 120 and a life of
// 0.3 seconds it reaches about 36 units, with a particle every 0.6 units at 200 a second.
ParticleSystem* Laser(GameObject* parent) {
  GameObject* beam = GameObject::Create("Laser", parent->transform());
  ParticleSystem* laser = Particles(beam, 200.0f, 0.3f, 120.0f, 0.3f, Color(1.0f, 0.15f, 0.1f, 1.0f), false);
  laser->shape.angle = 0.5f;
  laser->shape.radius = 0.05f;
  laser->collision.enabled = true;
  // Losing the whole lifetime on contact ends a particle where it strikes, so the beam doesn't
  // bounce on or pass through.
  laser->collision.lifetimeLoss = 1.0f;
  OnParticleBulletCollision* hit = beam->AddComponent<OnParticleBulletCollision>();
  hit->damage = 3;
  hit->ignoreTag = "Player";
  AudioSource* hum = beam->AddComponent<AudioSource>();
  hum->SetClip(AssetLibrary::FindSound("laser_hum"));
  hum->SetLoop(true);
  hum->playOnAwake = false;
  // Seen as one continuous beam, not a row of dots.
  beam->AddComponent<LaserBeam>();
  beam->AddComponent<Volume>()->sound = true;
  return laser;
}

// The emitter plays on awake but its object is switched off, so a flash is shown by activating the
// object and needs no separate call to start the particles.
GameObject* MuzzleFlash(GameObject* muzzle) {
  GameObject* flash = GameObject::Create("MuzzleFlash", muzzle->transform());
  Particles(flash, 40.0f, 0.08f, 2.0f, 0.5f, Color(1.0f, 0.9f, 0.5f, 1.0f), true)->shape.angle = 30.0f;
  flash->SetActive(false);
  return flash;
}

// One weapon object on a form, with its muzzles, missiles and laser.
WeaponScript* ArmForm(GameObject* form, const char* name, Vector3 at, GameObject* bolt, GameObject* missile) {
  GameObject* go = GameObject::Create(name, form->transform());
  // The position is local to the form, so the weapon and its muzzles move and turn with it.
  go->transform()->SetLocalPosition(at);
  AudioSource* source = go->AddComponent<AudioSource>();
  source->playOnAwake = false;
  go->AddComponent<Volume>()->sound = true;
  WeaponScript* weapon = go->AddComponent<WeaponScript>();
  weapon->bulletspeed = kBulletSpeed;
  weapon->NewParticles = {bolt};
  weapon->Missile = missile;
  // Left is made first, so Spawns[0] is the left muzzle and Spawns[1] the right, 0.8 apart.
  // ArmRobot relies on both being there.
  for (float side : {-0.4f, 0.4f}) {
    GameObject* muzzle = GameObject::Create(side < 0 ? "MuzzleLeft" : "MuzzleRight", go->transform());
    muzzle->transform()->SetLocalPosition({side, 0, 0.8f});
    weapon->Spawns.emplace_back(muzzle->transform());
  }
  // Each form gets a laser of its own, whereas the bolt and missile templates are shared.
  weapon->Laser = Laser(go);
  return weapon;
}

// Adds to the common weapon what only the robot has: a gun tied to its hand, a flash at each
// muzzle and the fire input that drives them.
void ArmRobot(GameObject* robot, GameObject* bolt, GameObject* missile) {
  WeaponScript* gun = ArmForm(robot, "RobotGun", {0, 1.5f, 0.6f}, bolt, missile);
  gun->FireSound = AssetLibrary::FindSound("gun_burst");
  // ArmForm leaves the source as a single shot; here the burst must go on for as long as the gun
  // fires.
  gun->GetComponent<AudioSource>()->SetLoop(true);
  // The bolts leave the gun in the robot's hand, not its chest.
  if (RobotGunHand* hand = RobotGunHand::On(robot)) hand->spawns = gun->Spawns;
  // Parented to the muzzles, so the flashes stay at the barrels wherever these are moved.
  GameObject* flash = MuzzleFlash(gun->Spawns[0]->gameObject());
  GameObject* flash2 = MuzzleFlash(gun->Spawns[1]->gameObject());
  GunFire* muzzle = gun->gameObject()->AddComponent<GunFire>();
  muzzle->firePartical1 = flash;
  muzzle->firePartical2 = flash2;
  muzzle->fire = gun->GetComponent<AudioSource>();
  GameObject* end = GameObject::Create("EndPoint", gun->transform());
  // A point 100 units straight ahead of the gun; as its child it swings with the gun's direction.
  end->transform()->SetLocalPosition({0, 0, 100});
  muzzle->EndPoint = end->transform();
  // The flash follows "Fire" however it is held: finger, mouse, key or trigger.
  gun->gameObject()->AddComponent<FireInputFlash>()->gun = muzzle;
}

// The dragon gets bolts, missile and laser from ArmForm like the others; the water jet is built on
// top and handed to the weapon last, once it is complete.
void ArmDragon(GameObject* dragon, GameObject* bolt, GameObject* missile) {
  WeaponScript* cannon = ArmForm(dragon, "WaterCannon", {0, 2.0f, 1.5f}, bolt, missile);
  cannon->isDragon = true;
  cannon->FireSound = AssetLibrary::FindSound("water_start");
  GameObject* jet = GameObject::Create("Water", cannon->transform());
  // A full jet, so enough of it reaches a soldier a few steps away: a tight
  // white stream that falls in an arc and opens out as it goes.
  ParticleSystem* water = Particles(jet, 220.0f, 1.5f, 25.0f, 0.32f, Color(0.8f, 0.9f, 1.0f, 0.85f), false);
  Begin(water, {25.0f, 0.08f, 1.5f, 0.0f, 0.32f, 0.0f, Color(0.8f, 0.9f, 1.0f, 0.85f), 0.6f});
  // 220 drops a second living 1.5 seconds make about 330 in the air. A cap below that would leave
  // gaps in the stream, so raise it along with rate or lifetime.
  water->main.maxParticles = 400;
  water->shape.angle = 5.0f;
  water->shape.radius = 0.08f;
  Grow(water, {{0.0f, 0.6f}, {0.5f, 1.3f}, {1.0f, 2.2f}});
  Fade(water, {{0.0f, Color(1, 1, 1, 1)}, {0.4f, Color(0.85f, 0.92f, 1, 0.8f)}, {1.0f, Color(0.75f, 0.85f, 1, 0.25f)}});
  water->collision.enabled = true;
  // Lets the jet pass through trigger volumes such as the pick-ups' spheres, which would otherwise
  // swallow drops in mid-air.
  water->collision.collidesWithTriggers = false;
  // A drop ends at its first contact, so it can't strike a second time further on.
  water->collision.lifetimeLoss = 1.0f;
  // Spray thrown off whatever the jet strikes.
  GameObject* sprayObject = GameObject::Create("Spray", jet->transform());
  // With a rate of 0 the spray throws nothing by itself; its particles come from the water's
  // collisions, wired up below.
  ParticleSystem* spray = Particles(sprayObject, 0.0f, 0.5f, 4.0f, 0.25f, Color(0.88f, 0.94f, 1.0f, 0.8f), false);
  Begin(spray, {4.0f, 0.6f, 0.5f, 0.4f, 0.25f, 0.5f, Color(0.88f, 0.94f, 1.0f, 0.8f), 1.2f});
  spray->main.maxParticles = 300;
  spray->shape.angle = 45.0f;
  Fade(spray, {{0.0f, Color(1, 1, 1, 1)}, {1.0f, Color(1, 1, 1, 0)}});
  water->subEmitters.onCollision = spray;
  // Two for each drop that strikes: with all 220 a second landing that is 440 a second, or about
  // 220 alive at a life of half a second, within the cap of 300.
  water->subEmitters.count = 2;
  // On the jet's own object, beside the particle system whose collisions it deals with.
  jet->AddComponent<WaterCollision>();
  AudioSource* hiss = jet->AddComponent<AudioSource>();
  hiss->SetClip(AssetLibrary::FindSound("water_jet"));
  hiss->SetLoop(true);
  hiss->playOnAwake = false;
  jet->AddComponent<Volume>()->sound = true;
  cannon->Water = water;
}

// The car's gun is fired from the HUD, so this is the one arming function that needs it.
void ArmCar(GameObject* car, GameObject* bolt, GameObject* missile, const Hud& hud) {
  WeaponScript* gun = ArmForm(car, "CarGun", {0, 1.2f, 1.8f}, bolt, missile);
  gun->IsCar = true;
  gun->FireSound = AssetLibrary::FindSound("gun_burst");
  gun->GetComponent<AudioSource>()->SetLoop(true);
  // The held state is passed on, so one call serves both to start and to stop. The HUD must
  // already have put a HoldButton on this object.
  hud.carFire.object->GetComponent<HoldButton>()->onHold.AddPersistentCall(Call(gun, "StartShooting", true));
}

// An attack state on the robot's controller whose clip switches the effect on
// at the moment of impact and ends the move.
void AddPowerMove(AnimatorController& controller, const char* trigger, const char* impact, float length) {
  // The trigger's name marks a controller as done. This makes a second call harmless, which
  // matters because PowerMoves may list the same controller twice.
  for (const auto& p : controller.parameters())
    if (p.name == trigger) return;
  controller.AddTrigger(trigger);
  if (controller.layerCount() == 0) controller.AddLayer("Base Layer");
  AnimatorStateMachine& machine = controller.layer(0).stateMachine();
  // Read before the new state is added, so that on an empty machine the attack can't be taken for
  // the state to return to.
  AnimatorState* back = machine.defaultState();
  auto clip = AnimationClip::Create(trigger, length, false);
  // For JumpAttack, 1.6 seconds long, the impact comes at 0.72 and the end at 1.52. The end event
  // must stay short of the full length, where the transition back begins.
  clip->AddEvent(length * 0.45f, impact);
  clip->AddEvent(length * 0.95f, "EndAnimation");
  AnimatorState& state = machine.AddState(trigger, clip);
  state.SetTag("PowerMove");
  // Leaving from any state lets the move start whatever the robot is doing, without a transition
  // from each state.
  machine.AddAnyStateTransition(state).When(trigger).Duration(0.1f);
  // With no default state there is nowhere to go back to, and the attack state is left without an
  // exit.
  if (back) state.AddTransition(*back).ExitTime(1.0f).Duration(0.15f);
}

// One burst of 80 particles thrown out in all directions, then nothing, since the rate is 0 and
// looping is off. The object stays inactive until a move switches it on, and PowerupDamage rests
// with it.
GameObject* PowerEffect(GameObject* parent, const char* name, Color color) {
  GameObject* effect = GameObject::Create(name, parent->transform());
  ParticleSystem* ps = Particles(effect, 0.0f, 0.9f, 10.0f, 1.5f, color, true);
  ps->main.looping = false;
  ps->main.duration = 1.0f;
  ps->emission.bursts.push_back({0.0f, 80});
  ps->shape.shapeType = ParticleSystemShapeType::Sphere;
  effect->AddComponent<PowerupDamage>();
  effect->SetActive(false);
  return effect;
}

void PowerMoves(GameObject* robot, const Hud& hud) {
  Animator* animator = robot->GetComponentInChildren<Animator>(true);
  // Without an Animator there is nothing to play the moves on; an existing HandlePowerEffects
  // means they are already set up, and a second pass would bind the buttons twice.
  if (!animator || robot->GetComponentInChildren<HandlePowerEffects>(true)) return;
  // Goes on the Animator's object, which may be a child of the robot, to sit beside the animation
  // whose clips carry the impact and end events.
  HandlePowerEffects* moves = animator->gameObject()->AddComponent<HandlePowerEffects>();
  moves->playerAnimator = animator;
  moves->JumpEffect = PowerEffect(robot, "JumpEffect", Color(1.0f, 0.6f, 0.1f, 1.0f));
  moves->RotateKickEffect = PowerEffect(robot, "RotateKickEffect", Color(0.3f, 0.8f, 1.0f, 1.0f));
  moves->StandAttackEffect = PowerEffect(robot, "StandAttackEffect", Color(0.9f, 0.2f, 1.0f, 1.0f));
  moves->Joysticcontrol = hud.joystick;
  moves->ToRobotBtn = hud.toDragon.object;
  moves->ToCarBtn = hud.toCar.object;
  if (!robot->GetComponentInChildren<Shooter>(true)) animator->gameObject()->AddComponent<Shooter>();
  // Every controller the robot swaps between gets the moves, so a move
  // pressed in any mode plays and ends (the robot starts airborne, in the
  // flight controller).
  std::vector<std::shared_ptr<AnimatorController>> controllers{animator->runtimeAnimatorController()};
  // The runtime controller is often one of these three as well. Repeats and nulls are let in here:
  // AddPowerMove skips the first, the loop the second.
  if (HeroCtrl* hero = robot->GetComponentInChildren<HeroCtrl>(true))
    controllers.insert(controllers.end(), {hero->animCtrl.baseC, hero->animCtrl.swim, hero->animCtrl.fly});
  for (const auto& controller : controllers) {
    if (!controller) continue;
    // The strings must match what HandlePowerEffects uses: the first is parameter, clip and state
    // name in one, the second the event raised at the impact.
    AddPowerMove(*controller, "JumpAttack", "ActiveJumpEffect", 1.6f);
    AddPowerMove(*controller, "StandAttack", "ActiveStandAttackEffect", 1.4f);
    AddPowerMove(*controller, "RotateKick", "ActiveRotateKickEffect", 1.2f);
  }
  // Button i calls Power(i+1); the order here is the order of the HUD's buttons.
  const char* moveNames[3] = {"Power1", "Power2", "Power3"};
  for (int i = 0; i < 3; ++i)
    hud.powers[i].object->GetComponent<Button>()->onClick.AddPersistentCall(Call(moves, moveNames[i]));
}

PowerUps* PickUp(GameObject* parent, Collectables kind, Vector3 at) {
  const bool health = kind == Collectables::Health;
  GameObject* go = GameObject::Create(health ? "HealthPickUp" : "CoinPickUp", parent->transform());
  // The spot is a point on the ground in world space. Raised by 1, the trigger of radius 1.2
  // reaches from just below the ground to 2.2 above it.
  go->transform()->SetPosition(at + Vector3(0, 1, 0));
  // A gold coin standing on its rim, or a green cross in a white case; a
  // soft glow round it so it is seen down a street.
  PartMesh shape;
  if (health) {
    shape.Box({0, 0, 0}, {0.62f, 0.62f, 0.3f}, Color(0.92f, 0.94f, 0.95f, 1));
    // The bars are 0.34 deep against the case's 0.3, so the cross stands out 0.02 on either face
    // and doesn't flicker in the same plane.
    shape.Box({0, 0, 0}, {0.44f, 0.14f, 0.34f}, Color(0.15f, 0.85f, 0.3f, 1));
    shape.Box({0, 0, 0}, {0.14f, 0.44f, 0.34f}, Color(0.15f, 0.85f, 0.3f, 1));
  } else {
    shape.Cylinder({0, 0, 0}, 0.4f, 0.08f, 14, Color(0.95f, 0.72f, 0.15f, 1), {90, 0, 0});
    shape.Cylinder({0, 0, 0}, 0.28f, 0.1f, 14, Color(1.0f, 0.85f, 0.35f, 1), {90, 0, 0});
  }
  GameObject* model = AddSolid(go->transform(), "Model", shape.Build(health ? "HealthPickUp" : "Coin"), ModelPaint());
  // Only the model turns; the trigger and the sound stay still on the parent.
  model->AddComponent<Rotator>();
  // Three a second for 0.9 seconds keep two or three alive. With no speed and no shape they lie on
  // top of each other at the centre as one soft halo.
  ParticleSystem* glow = Particles(model, 3.0f, 0.9f, 0.0f, 1.6f,
                                   health ? Color(0.3f, 1, 0.45f, 0.25f) : Color(1, 0.8f, 0.3f, 0.25f), true);
  glow->shape.enabled = false;
  glow->colorOverLifetime.enabled = true;
  // Each particle swells from clear to full and back, so the halo breathes and none pops in or
  // out.
  glow->colorOverLifetime.keys = {{0.0f, Color(1, 1, 1, 0)}, {0.5f, Color(1, 1, 1, 1)}, {1.0f, Color(1, 1, 1, 0)}};
  SphereCollider* trigger = go->AddComponent<SphereCollider>();
  trigger->SetIsTrigger(true);
  trigger->SetRadius(1.2f);
  AudioSource* sound = go->AddComponent<AudioSource>();
  sound->SetClip(AssetLibrary::FindSound(health ? "health_pickup" : "coin"));
  sound->playOnAwake = false;
  go->AddComponent<Volume>()->sound = true;
  PowerUps* p = go->AddComponent<PowerUps>();
  p->collectablestype = kind;
  return p;
}

// The area object holds the spot and its map mark, with the fire and the wreck as separate
// children, so the fire can go without taking the wreck along.
void Fire(GameObject* parent, Vector3 at, int index) {
  GameObject* area = GameObject::Create("FireSpot" + std::to_string(index), parent->transform());
  area->transform()->SetPosition(at);
  area->AddComponent<MinimapItem>();
  // In the road, what burns is a car that was caught in the fighting; its
  // burnt shell stays once the fire is out.
  const Vector3 street = CityPlan::NearestStreetPoint(at);
  // Height is dropped from both points, so only the distance over the ground counts. A spot within
  // one unit of the street's line gets a wreck; the plaza and the park burn bare.
  const bool inRoad = Vector3::Distance(Vector3(street.x, 0, street.z), Vector3(at.x, 0, at.z)) < 1.0f;
  if (inRoad) {
    GameObject* wreck = GameObject::Create("BurntCar", area->transform());
    const bool alongZ = std::fabs(std::remainder(at.x - CityPlan::StreetLine(0), CityPlan::kPitch)) < 1.0f;
    // The index adds 7 degrees a time so that no two wrecks stand alike: fire 3 on a street along
    // Z turns to 8 + 21 = 29 degrees, on a crossing street to 119.
    wreck->transform()->SetLocalEulerAngles({0, (alongZ ? 8.0f : 98.0f) + static_cast<float>(index) * 7.0f, 0});
    CarStyle style;
    style.shape = index % 2 ? CarShape::Hatchback : CarShape::Sedan;
    style.burnt = true;
    BuildCarModel(wreck, style);
  }
  GameObject* fire = GameObject::Create("Fire", area->transform());
  // Out of the wreck's cabin, or off the ground.
  fire->transform()->SetLocalPosition({0, inRoad ? 0.8f : 0.0f, 0});
  fire->SetTag("Fire");
  ParticleSystem* flames = Particles(fire, 55.0f, 1.0f, 2.2f, 1.6f, Color(1.0f, 0.78f, 0.35f, 1.0f), true);
  flames->main.maxParticles = kFireParticles;
  // Tips the emitter's forward axis up, so the flames rise. The box below is set in these turned
  // axes: its centre at Z 1.5 lies 1.5 above the fire, and it spans 0 to 3 in height.
  fire->transform()->SetLocalEulerAngles({-90, 0, 0});
  BoxCollider* box = fire->AddComponent<BoxCollider>();
  box->SetSize({3, 3, 3});
  box->SetCenter({0, 0, 1.5f});
  AudioSource* crackle = fire->AddComponent<AudioSource>();
  crackle->SetClip(AssetLibrary::FindSound("fire_crackle"));
  crackle->SetLoop(true);
  crackle->spatialBlend = 1.0f;
  crackle->minDistance = 5.0f;
  // Comes last, since it works on the emitter set up above.
  DressFire(fire, 1.2f);
}

}  // namespace

void BuildWeapons(Scene& scene, const Hud& hud, const std::vector<Vector3>& pickUpSpots,
                  const std::vector<Vector3>& fireSpots) {
  RegisterGlobal("AutoAim", [](Describer& d) {
    d.Field("isAimset", AutoAim::isAimset);
    d.Field("instance", AutoAim::instance);
  });

  GameObject* level = FindRoot(scene, "Level");
  if (!level) level = GameObject::Create("Level");
  GameObject* weapons = GameObject::Create("Weapons", level->transform());

  LevelManager* lm = FindInScene<LevelManager>(scene);
  // An impact that is already set is kept.
  if (lm && !lm->MissileImpact) {
    lm->MissileImpact = BlastTemplate("MissileImpact", {1.0f, false, "explosion_small", 10.0f});
    lm->MissileImpact->AddComponent<RaisesAlarm>();
  }
  GameObject* bolt = BoltTemplate();
  GameObject* missile = MissileTemplate();

  GameObject* robot = nullptr;
  GameObject* dragon = nullptr;
  if (lm) {
    // The form with a HeroCtrl on its own object is the robot; the first one without is the
    // dragon. Empty entries are passed over.
    for (const Ref<GameObject>& form : lm->Players) {
      if (!form) continue;
      if (form->GetComponent<HeroCtrl>())
        robot = form.get();
      else if (!dragon)
        dragon = form.get();
    }
    // Falls back on the main player when no form has a HeroCtrl, unless that one was just taken
    // for the dragon; otherwise one object would get both weapons.
    if (!robot && lm->PlayerMain && lm->PlayerMain.get() != dragon) robot = lm->PlayerMain.get();
  }
  // The search includes inactive children, so a weapon on a form that is out of play still counts.
  if (robot && !robot->GetComponentInChildren<WeaponScript>(true)) ArmRobot(robot, bolt, missile);
  if (dragon && !dragon->GetComponentInChildren<WeaponScript>(true)) ArmDragon(dragon, bolt, missile);
  if (lm && lm->playerCar && !lm->playerCar->GetComponentInChildren<WeaponScript>(true))
    ArmCar(lm->playerCar.get(), bolt, missile, hud);
  // Not tied to the weapon check: a robot that came with its gun still gets its moves, and
  // PowerMoves guards against repeats itself.
  if (robot) PowerMoves(robot, hud);

  // Aiming: the marker over the target and the centre cross-hair.
  GameObject* crossHairObject = hud.crossHair;
  GameObject* marker = hud.aimMarker;
  if (lm) weapons->AddComponent<WeaponKeys>()->level = lm;

  AutoAim* aim = FindInScene<AutoAim>(scene);
  if (!aim) aim = GameObject::Create("AutoAim", weapons->transform())->AddComponent<AutoAim>();
  aim->crossHair = marker;
  // The aiming ray starts from the robot's camera if there is one, else from a camera in the
  // scene, else from a plain object, so SetCrossHair has somewhere to live in each case.
  Transform* view = lm && lm->RobotCamera ? lm->RobotCamera->transform() : nullptr;
  if (!view)
    if (Camera* main = FindInScene<Camera>(scene)) view = main->transform();
  GameObject* viewObject = view ? view->gameObject() : GameObject::Create("AimOrigin", weapons->transform());
  SetCrossHair* sch = viewObject->GetComponent<SetCrossHair>();
  if (!sch) sch = viewObject->AddComponent<SetCrossHair>();
  sch->Crosshair = crossHairObject->GetComponent<Image>();
  // Leaves the player's layers out of the ray, so the player's own body in front of the camera
  // isn't aimed at.
  sch->rayLayers = GameLayers::kNotPlayer;
  // Keeps the colour the HUD gave the cross-hair as its plain one.
  if (sch->Crosshair) sch->simplecolor = sch->Crosshair->color;
  aim->sch = sch;

  // Pick-ups by the player's start points, and fires down the streets.
  std::vector<Vector3> spots = pickUpSpots;
  if (spots.empty()) {
    GameObject* starts = FindRoot(scene, "PlayerSpawnPoints");
    const int count = starts ? starts->transform()->childCount() : 0;
    for (int i = 0; i < count; ++i) {
      const Vector3 p = starts->transform()->GetChild(i)->position();
      // Two spots for each start: one at (100, 0, 50) gives (106, 0, 60) and (94, 0, 68), to
      // either side and a little ahead in Z.
      spots.push_back(p + Vector3(6, 0, 10));
      spots.push_back(p + Vector3(-6, 0, 18));
    }
    // With no start points either, the same two offsets are used from the origin.
    if (spots.empty()) spots = {{6, 0, 10}, {-6, 0, 18}};
  }
  GameObject* pickUps = GameObject::Create("PickUps", level->transform());
  // Health and money alternate. As each start adds two spots in a row, each start has one of both.
  for (std::size_t i = 0; i < spots.size(); ++i)
    PickUp(pickUps, i % 2 == 0 ? Collectables::Health : Collectables::Money, spots[i]);

  GameObject* fires = GameObject::Create("Fires", level->transform());
  int index = 0;
  // Numbering begins at 1, and the number also picks the wreck's shape and turn, so reordering the
  // spots changes how the wrecks look.
  for (const Vector3& at : fireSpots.empty() ? CityFireSpots() : fireSpots) Fire(fires, at, ++index);
}

std::vector<Vector3> CityFireSpots() {
  // In the open, clear of buildings and of the traffic lanes, on foot and
  // dragon roads alike: the plaza between its planters, the park's path,
  // and three streets without traffic.
  const Vector3 plaza = CityPlan::BlockCenter(CityPlan::kPlazaI, CityPlan::kPlazaJ);
  const Vector3 park = CityPlan::BlockCenter(CityPlan::kParkI, CityPlan::kParkJ);
  // The plaza and the park lie one kerb above the road, so their fires are raised by it; the
  // street spots stay at 0.
  const float kerb = CityPlan::kKerb;
  // Fires 3 to 5 sit right on street lines, so Fire gives these three a burnt car, turned 29, 36
  // and 43 degrees.
  return {plaza + Vector3(-12.0f, kerb, 0.0f),
          park + Vector3(0.0f, kerb, 12.0f),
          {CityPlan::StreetLine(3), 0.0f, 80.0f},
          {CityPlan::StreetLine(5), 0.0f, -24.0f},
          {CityPlan::StreetLine(1), 0.0f, -72.0f}};
}

}  // namespace ironshift
