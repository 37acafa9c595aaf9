/*
 * Adds the live parts of a level to a city that already stands: surface tags on the ground,
 * footstep sensors on the robot, a pulsing switch button near soldiers and, in mode 2, cores to
 * gather and crates to lift. BuildStreetLife is the way in and runs the helpers one after another,
 * passing them the level, the robot and a shared HUD layer. The helpers look up objects made
 * earlier, such as the city root, the spawner and the switch button, so it has to run after those
 * are built. A helper that lacks what it needs gives up alone and the rest still run.
 */
#include <memory>
#include <string>

#include "content/city/city.h"
#include "content/enemies/enemies.h"
#include "content/frontend/front_style.h"
#include "content/frontend/gameplay/gameplay_extras.h"
#include "content/models/soldier.h"
#include "content/frontend/props.h"
#include "engine/animation/animation_clip.h"
#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "game/enemies/enemy_spawn_manager.h"
#include "game/enemies/patrol.h"
#include "game/frontend/bus_selection.h"
#include "game/frontend/cutscenes/scene_events.h"
#include "game/frontend/tweening/tween_manager.h"
#include "game/hero/pick_ups.h"
#include "game/hero/simple_controllers.h"
#include "game/level/level_manager.h"
#include "game/session/game_manager.h"

namespace ironshift {

namespace {

using namespace front;

constexpr int kIgnoreRaycastLayer = 2;
constexpr int kPlayerLayer = 9;
// The soldiers' hint volumes meet the player's body alone.
constexpr int kSenseLayer = 21;

// Searches the scene's roots and not their children. The first match wins when names repeat, and
// the result is null when there is none, so the caller has to check it.
GameObject* FindRoot(Scene& scene, std::string_view name) {
  for (GameObject* go : scene.rootGameObjects())
    if (go->name == name) return go;
  return nullptr;
}

// The city's ground, tagged by what it is made of, so feet know what they
// step on: the roadway and the bridges are "Road", the pavements "Street",
// the park's lawn "Grass", the canal's bed and its steps "Tarren".
void TagGround(Scene& scene) {
  GameObject* city = FindRoot(scene, "City");
  GameObject* colliders = city ? FindChild(city, "CityColliders") : nullptr;
  if (!colliders) {
    Log::Error("BuildStreetLife: no city ground to tag");
    return;
  }
  const Vector3 park = CityPlan::BlockCenter(CityPlan::kParkI, CityPlan::kParkJ);
  // Visits direct children only; a collider nested deeper keeps the tag it has.
  for (Transform* t : colliders->transform()->children()) {
    GameObject* go = t->gameObject();
    // A tag given earlier wins: the loop goes on only with objects that are "Untagged" or have an
    // empty tag.
    if (!go->CompareTag("Untagged") && !go->tag().empty()) continue;
    const std::string& n = go->name;
    if (n == "GroundSouth" || n == "GroundNorth" || n == "Bridge") {
      go->SetTag("Road");
    } else if (n == "Slab") {
      // The lawn and the pavements share the name "Slab", so position tells them apart. A slab is
      // the lawn when its centre lies less than 1 unit from the park block's centre on both x and
      // z; height plays no part. With the park at x 100, a slab at 100.4 passes that axis and one
      // at 101 does not.
      const Vector3 p = t->position();
      const bool lawn = std::abs(p.x - park.x) < 1.0f && std::abs(p.z - park.z) < 1.0f;
      go->SetTag(lawn ? "Grass" : "Street");
    } else if (n == "Step") {
      go->SetTag("Street");
    } else if (n == "CanalBed" || n == "ClimbOut") {
      go->SetTag("Tarren");
    }
  }
}

// A small trigger under each of the robot's soles with its footstep sound.
void Footsteps(GameObject* robot) {
  // A null robot and a robot without an Animator both end up as a null animator, so the one check
  // below covers both.
  Animator* animator = robot ? robot->GetComponent<Animator>() : nullptr;
  if (!animator) {
    Log::Error("BuildStreetLife: the robot has no feet to hear");
    return;
  }
  for (HumanBodyBones bone : {HumanBodyBones::LeftFoot, HumanBodyBones::RightFoot}) {
    Transform* foot = animator->GetBoneTransform(bone);
    // A rig may lack one of the bones; the other foot still gets its sensor.
    if (!foot) continue;
    GameObject* step = GameObject::Create("Footstep", foot);
    // With the robot's own limbs: it never meets the robot's body, only the ground.
    step->layer = foot->gameObject()->layer;
    // The offset is in the foot bone's own space, so the sensor follows the foot through the whole
    // stride.
    step->transform()->SetLocalPosition({0, -0.05f, 0.05f});
    auto* sole = step->AddComponent<SphereCollider>();
    sole->SetRadius(0.05f);
    sole->SetIsTrigger(true);
    auto* sound = step->AddComponent<AudioSource>();
    sound->SetClip(AudioClip::Find("footstep"));
    sound->SetVolume(0.45f);
    sound->playOnAwake = true;
    sound->spatialBlend = 1.0f;
    // The step of the ground touched, before the sensor restarts it.
    step->AddComponent<FootstepSurface>();
    step->AddComponent<MyFootsteps>();
  }
}

// The switch button's pulse: a grow and shrink, played while its animator runs.
std::shared_ptr<AnimatorController> PulseController() {
  static std::shared_ptr<AnimatorController> made;
  // The controller is built on the first call and shared from then on, so a change made to it
  // through one animator would show on all that use it.
  if (made) return made;
  auto clip = AnimationClip::Create("SwitchPulse", 0.8f, true);
  // The first and last keys are equal, so the pulse can start over without a jump in size; the
  // peak of 1.18 falls halfway, at 0.4 of 0.8 seconds.
  clip->Scale("").Smooth().Key(0, Vector3::one()).Key(0.4f, Vector3(1.18f, 1.18f, 1.18f)).Key(0.8f, Vector3::one());
  made = AnimatorController::Create("SwitchPulse");
  made->AddLayer("Base Layer").stateMachine().AddState("Pulse", clip);
  return made;
}

// Near a living soldier the switch to the dragon pulses: each soldier carries
// a wide volume that notices the player's body.
void SoldierHints(LevelManager& level) {
  GameObject* button = level.torobotBtn.get();
  EnemySpawnManager* spawner = EnemySpawnManager::instance.get();
  // When the static instance is not set, the spawner is taken from the level's own spawner object
  // instead.
  if (!spawner)
    if (GameObject* points = level.itsSpawner.get()) spawner = points->GetComponent<EnemySpawnManager>();
  if (!button || !spawner) {
    Log::Error("BuildStreetLife: no switch button or no soldiers for the hint");
    return;
  }
  auto* pulse = button->AddComponent<Animator>();
  pulse->SetRuntimeAnimatorController(PulseController());
  // Starts disabled so the button rests at its normal size; the hints below receive the button and
  // so can reach this animator.
  pulse->SetEnabled(false);
  // The last argument means "ignore", so it is false for the player layer alone and true for the
  // rest, the sense layer itself included, which keeps neighbouring hints from meeting each other.
  // This changes the collision table of the whole physics world, not just of these volumes.
  for (int layer = 0; layer < LayerMask::kLayerCount; ++layer)
    Physics::IgnoreLayerCollision(kSenseLayer, layer, layer != kPlayerLayer);
  for (const Ref<GameObject>& soldier : spawner->enemies) {
    // The patrol is looked for below the soldier, inactive children included. Empty entries and
    // soldiers without a patrol get no hint.
    Patrol* patrol = soldier ? soldier->GetComponentInChildren<Patrol>(true) : nullptr;
    if (!patrol) continue;
    // Parented to the patrolling object, so the volume walks along with the soldier.
    GameObject* hint = GameObject::Create("SwitchHint", patrol->transform());
    hint->layer = kSenseLayer;
    hint->transform()->SetLocalPosition({0, 1, 0});
    auto* volume = hint->AddComponent<SphereCollider>();
    volume->SetRadius(14.0f);
    volume->SetIsTrigger(true);
    auto* animate = hint->AddComponent<AnimateButton>();
    animate->transformationButton = button;
    // This is the object that holds the Patrol, which may be a child of the one the spawner lists.
    animate->enemy = patrol->gameObject();
  }
}

// The free world's twelve energy cores along the streets, gathered by
// whichever form passes through them, with the count on the HUD.
void EnergyCores(LevelManager& level, GameObject* hud, GameObject* onPlay) {
  GameObject* cores = GameObject::Create("EnergyCores");
  const auto glow = PlainMaterial("EnergyCore", Color(0.35f, 1.0f, 0.85f, 1), "Unlit");
  const auto ring = PlainMaterial("EnergyCoreRing", Color(1.0f, 0.75f, 0.2f, 1), "Unlit");
  // Four streets by three blocks make the twelve cores. The hint text further down spells out that
  // number, so both have to change together.
  const int streets[] = {1, 2, 4, 5};
  const int blocks[] = {0, 2, 5};
  int n = 0;
  for (int k : streets)
    for (int j : blocks) {
      // x comes from the street and z from the block, moved 6 units one way on odd streets and the
      // other way on even ones, so neighbouring streets do not line up: street 1 gets the block's
      // centre plus 6, street 2 the centre minus 6.
      const Vector3 at(CityPlan::StreetLine(k), 1.5f, CityPlan::BlockCenter(0, j).z + (k % 2 ? 6.0f : -6.0f));
      GameObject* core = GameObject::Create("EnergyCore" + std::to_string(++n), cores->transform());
      // This tag has a space in it, while the crates use "PickUp" without one. The two must stay
      // distinct, or cores and crates would be taken for each other.
      core->SetTag("Pick Up");
      core->layer = kIgnoreRaycastLayer;
      core->transform()->SetPosition(at);
      auto* reach = core->AddComponent<SphereCollider>();
      reach->SetRadius(1.4f);
      reach->SetIsTrigger(true);
      // The turning sits on a child, so gem and ring rotate together while the core and its
      // trigger stay still. At 90 degrees a second a full turn takes four seconds.
      GameObject* spin = GameObject::Create("Spin", core->transform());
      spin->AddComponent<Turntable>()->degreesPerSecond = 90.0f;
      Prop("Gem", spin->transform(), PrimitiveType::Cube, {0, 0, 0}, {0.6f, 0.6f, 0.6f}, glow, {45, 0, 45})
          ->GetComponent<MeshRenderer>()
          ->castShadows = false;
      Prop("Ring", spin->transform(), PrimitiveType::Cylinder, {0, 0, 0}, {1.3f, 0.02f, 1.3f}, ring, {90, 0, 0})
          ->GetComponent<MeshRenderer>()
          ->castShadows = false;
    }

  GameObject* collector = GameObject::Create("CoreCollector");
  collector->layer = kIgnoreRaycastLayer;
  collector->AddComponent<FollowPlayerForm>()->level = &level;
  // Trigger contacts need a Rigidbody on one side and the cores have none, so the collector brings
  // it. Being kinematic, it is not moved by forces or gravity.
  auto* body = collector->AddComponent<Rigidbody>();
  body->SetIsKinematic(true);
  auto* reach = collector->AddComponent<SphereCollider>();
  // A core is reached when the two spheres touch, at 1.2 + 1.4 = 2.6 units between centres. With
  // the collector at height 0 its centre is at 1.0 and the core's at 1.5, which leaves about 2.55
  // units along the ground.
  reach->SetRadius(1.2f);
  reach->SetCenter({0, 1.0f, 0});
  reach->SetIsTrigger(true);
  auto* counter = collector->AddComponent<PlayerController>();
  // The forms move themselves; the counter only counts.
  counter->speed = 0.0f;

  // In the top bar between the clock and the coins.
  GameObject* pill = At("CoreCount", hud, {0.5f, 1}, {190, -32}, {184, 50});
  AddImage(pill, RoundedSprite({184, 50}, 25, Color(0.06f, 0.10f, 0.16f, 0.85f), Color(0.04f, 0.07f, 0.12f, 0.85f),
                               Color(0.35f, 1.0f, 0.85f, 0.6f), 2.0f))
      ->raycastTarget = false;
  counter->countText = AddText(Fill("CountText", pill), "Count: 0", 27, TextAnchor::MiddleCenter, Color(0.6f, 1.0f, 0.9f, 1));
  counter->winText = AddText(At("WinText", hud, {0.5f, 0.5f}, {0, 150}, {800, 100}), "", 80, TextAnchor::MiddleCenter, kGold);

  // A word on what to look for, a moment after play begins.
  GameObject* hint = At("CoresHint", hud, {0.5f, 1}, {0, -112}, {860, 66});
  AddImage(hint, RoundedSprite({860, 66}, 33, Color(0.04f, 0.07f, 0.12f, 0.78f), Color(0.04f, 0.07f, 0.12f, 0.78f)))
      ->raycastTarget = false;
  AddText(Fill("Text", hint), "Find the 12 energy cores along the streets", 32, TextAnchor::MiddleCenter, kTitle);
  FadeOutAfter(hint, 3.0f, 1.5f);
  hint->SetActive(false);
  // A child of onPlay, so it wakes together with that object. The hint it is given stays inactive
  // until then, and its fade cannot run early.
  GameObject* show = GameObject::Create("ShowCoresHint", onPlay->transform());
  auto* later = show->AddComponent<cutScene_handler>();
  later->trans = hint;
  later->timeWait = 1.0f;
}

// Crates by the start points that the robot can lift and carry overhead.
void Crates(LevelManager& level, GameObject* robot, GameObject* hud) {
  // Without a robot or start points there is nobody to carry or nowhere to put a crate, so this
  // returns without logging.
  if (!robot || !level.playerSpawnPoints) return;
  GameObject* crates = GameObject::Create("Crates");
  const auto wood = PlainMaterial("CrateWood", Color(0.66f, 0.48f, 0.26f, 1));
  int n = 0;
  for (Transform* start : level.playerSpawnPoints->children()) {
    GameObject* crate = GameObject::Create("Crate" + std::to_string(++n), crates->transform());
    crate->SetTag("PickUp");
    // The offset is taken in the start point's own frame, so the crate stands 1.6 to the side and
    // 4 ahead whichever way that point faces.
    crate->transform()->SetPosition(start->TransformPoint({1.6f, 0.0f, 4.0f}));
    auto* reach = crate->AddComponent<SphereCollider>();
    reach->SetRadius(2.2f);
    reach->SetCenter({0, 0.5f, 0});
    reach->SetIsTrigger(true);
    // The centre is at 0.45, half of the 0.9 height, so the underside rests exactly at the crate's
    // origin. The wide trigger stays on the parent and the solid box goes on this child.
    GameObject* box = Prop("Body", crate->transform(), PrimitiveType::Cube, {0, 0.45f, 0}, {0.9f, 0.9f, 0.9f}, wood);
    box->AddComponent<BoxCollider>();
  }

  GameObject* carry = GameObject::Create("CarryPoint", robot->transform());
  carry->transform()->SetLocalPosition({0, 2.55f, 0.1f});
  auto* hands = robot->AddComponent<PickUpObject>();
  hands->pickUpPoint = carry;
  // Round like the HUD's own buttons, right of the power moves.
  GameObject* grabObject = At("GrabButton", hud, {0, 0.5f}, {380, -20}, {124, 124});
  Image* face = AddImage(grabObject, Icon("disc"), kAccent);
  auto* grab = grabObject->AddComponent<Button>();
  grab->targetGraphic = face;
  AddClickSound(grab);
  AddText(Fill("Text", grabObject), "Grab", 32, TextAnchor::MiddleCenter, kTitle);
  // Calls run in the order they are added: the lift first, then the button hides itself.
  grab->onClick.AddPersistentCall(OperationCall(hands, "PickUpObjects"));
  grab->onClick.AddPersistentCall(SetActiveCall(grab->gameObject(), false));
  grab->gameObject()->SetActive(false);
  auto* reach = robot->AddComponent<ActivatePickUpButton>();
  reach->grab = grab;
  reach->carrier = hands;
}

}  // namespace

void BuildStreetLife(Scene& scene, LevelManager& level, GameObject* onPlay) {
  // The robot is the second entry of Players when there is one; with a shorter list the main
  // player stands in. The result can be null, which Footsteps and Crates both check for.
  GameObject* robot = level.Players.size() > 1 ? level.Players[1].get() : level.PlayerMain.get();
  TagGround(scene);
  Footsteps(robot);
  SoldierHints(level);
  // Mode 2 is the free world, the same number its card passes on the level selection screen. Other
  // modes stop here and get no extra HUD layer.
  if (GameManager::Instance().mode != 2) return;

  GameObject* hud = HudLayer(level, "FreeWorld");
  EnergyCores(level, hud, onPlay);
  Crates(level, robot, hud);
}

}  // namespace ironshift
