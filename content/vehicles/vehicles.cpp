/*
 * Builds the player's mech and what stands on the airport district: a plane with moving gear
 * doors, two rows of runway lamps, a patrol helicopter and one the robot can board. Bodies are put
 * together from primitive meshes hung under empty pivots, and the pivots are what later code
 * turns, slides or aims from. BuildVehicles drives the whole build and needs the level manager,
 * the HUD and the city to exist first. It takes bolt and missile from a gun already on a player
 * form, hands them to BuildMech, then links the results to the level, the HUD and the city's gate.
 */
#include "content/vehicles/vehicles.h"

#include <memory>
#include <string>
#include <string_view>

#include "content/assets/asset_library.h"
#include "content/assets/scene_kit.h"
#include "content/city/city.h"
#include "content/effects/bursts.h"
#include "content/effects/effects.h"
#include "content/enemies/enemies.h"
#include "content/models/model_kit.h"
#include "content/frontend/skins/robot_roster.h"
#include "content/hud/hud_behaviours.h"
#include "engine/animation/animation.h"
#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/nav/nav_mesh.h"
#include "engine/packages/animal_ai.h"
#include "engine/packages/camera_effects.h"
#include "engine/packages/minimap.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "game/creatures/fly_behaviour.h"
#include "game/creatures/helicopter_ride.h"
#include "game/creatures/mech_controller.h"
#include "game/creatures/vehicles.h"
#include "game/hero/hero_camera.h"
#include "game/level/hint_triggers.h"
#include "game/layers.h"
#include "game/level/level_manager.h"
#include "game/weapons/power_ups.h"
#include "game/weapons/weapon_script.h"

namespace ironshift {

namespace {

// A layer index, not a mask: it is assigned to an object's layer as it is and shifted where a mask
// is needed, 1 << 9 = 512.
constexpr int kPlayerLayer = 9;
constexpr float kMechHealth = 800.0f;

// Makes a new material on each call, so parts given the same pointer change colour together, while
// a second model built from the same names has materials of its own.
std::shared_ptr<Material> Paint(const std::string& name, Color c) {
  auto m = Material::Create(name);
  m->color = c;
  return m;
}

// Adds a mesh and a renderer but no collider, so whoever needs something solid must add one. The
// parent must not be null, and its layer is copied only here, at creation: set the parent's layer
// before building on it, or the parts stay on the old one.
GameObject* Shape(const std::string& name, Transform* parent, PrimitiveType type, Vector3 at, Vector3 size,
                  const std::shared_ptr<Material>& material, Vector3 euler = {}) {
  GameObject* go = GameObject::Create(name, parent);
  go->layer = parent->gameObject()->layer;
  go->transform()->SetLocalPositionAndRotation(at, Quaternion::Euler(euler));
  go->transform()->SetLocalScale(size);
  go->AddComponent<MeshFilter>()->sharedMesh = Mesh::CreatePrimitive(type);
  go->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
  return go;
}

// Leaves the scale alone, unlike Shape, so what hangs below keeps its own proportions and can turn
// about this point without being stretched. The layer is copied from the parent in the same way.
GameObject* Pivot(const std::string& name, Transform* parent, Vector3 at) {
  GameObject* go = GameObject::Create(name, parent);
  go->layer = parent->gameObject()->layer;
  go->transform()->SetLocalPosition(at);
  return go;
}

// The joints that later code moves or aims. The pointers refer to objects in the model's hierarchy
// and are valid only as long as that model is.
struct MechParts {
  Transform* leftLeg;
  Transform* rightLeg;
  Transform* torso;
  Transform* turret;
};

// The walker's body: two legs on a hip joint, a torso with missile pods and a
// head turret with the twin cannons. Its feet stand on the object's origin.
MechParts MechModel(Transform* root) {
  // The chosen robot's skin: shared with the robot selection's stage.
  const auto& hull = SkinMaterial(SkinSet::MechRobot);
  const auto plate = Paint("MechPlate", Color(0.80f, 0.62f, 0.18f, 1));
  const auto joint = Paint("MechJoint", Color(0.16f, 0.17f, 0.19f, 1));
  const auto glass = Paint("MechGlass", Color(0.30f, 0.85f, 1.0f, 1));
  MechParts p{};
  // The hip height comes from the leg: the foot's centre lies 2.27 below the hips and half its
  // thickness is 0.13, so the sole is at 2.4 - 2.27 - 0.13 = 0, the root's own height. Change the
  // leg's length and this must follow.
  Transform* hips = Pivot("Hips", root, {0, 2.4f, 0})->transform();
  Shape("Pelvis", hips, PrimitiveType::Cube, {0, 0, 0}, {1.9f, 0.5f, 1.1f}, joint);
  // Left is negative x: a side of -1 gives LeftLeg at x = -0.8. Each leg is one rigid piece hung
  // from the hip, so turning its pivot swings thigh, knee, shin and foot together.
  for (float side : {-1.0f, 1.0f}) {
    Transform* leg = Pivot(side < 0 ? "LeftLeg" : "RightLeg", hips, {side * 0.8f, 0, 0})->transform();
    Shape("Thigh", leg, PrimitiveType::Cube, {0, -0.6f, 0}, {0.55f, 1.2f, 0.75f}, hull);
    Shape("Knee", leg, PrimitiveType::Sphere, {0, -1.2f, 0.05f}, {0.5f, 0.5f, 0.5f}, joint);
    Shape("Shin", leg, PrimitiveType::Cube, {0, -1.7f, 0.1f}, {0.5f, 1.0f, 0.65f}, hull);
    Shape("ShinPlate", leg, PrimitiveType::Cube, {0, -1.6f, 0.45f}, {0.4f, 0.7f, 0.1f}, plate);
    Shape("Foot", leg, PrimitiveType::Cube, {0, -2.27f, 0.2f}, {0.8f, 0.26f, 1.4f}, joint);
    (side < 0 ? p.leftLeg : p.rightLeg) = leg;
  }
  // A child of the root and not of the hips, so moving the hips doesn't carry the torso along. The
  // body's underside is at 3.45 - 0.75 = 2.7, just over the pelvis top at 2.65.
  p.torso = Pivot("Torso", root, {0, 3.45f, 0})->transform();
  Shape("Body", p.torso, PrimitiveType::Cube, {0, 0, 0}, {2.4f, 1.5f, 1.7f}, hull);
  Shape("ChestPlate", p.torso, PrimitiveType::Cube, {0, 0.1f, 0.88f}, {1.6f, 0.9f, 0.1f}, plate);
  for (float side : {-1.0f, 1.0f}) {
    Shape(side < 0 ? "PodLeft" : "PodRight", p.torso, PrimitiveType::Cube, {side * 1.5f, 0.25f, 0.1f},
          {0.6f, 0.9f, 1.5f}, plate);
    Shape("PodCap", p.torso, PrimitiveType::Cube, {side * 1.5f, 0.25f, 0.88f}, {0.5f, 0.7f, 0.08f}, joint);
  }
  // Hung from the torso, so it follows the torso's motion and adds its own. The pivot stands 3.45
  // + 1.05 = 4.5 above the feet, and the head's underside meets the top of the body at 4.2.
  p.turret = Pivot("Turret", p.torso, {0, 1.05f, 0})->transform();
  Shape("Head", p.turret, PrimitiveType::Cube, {0, 0, 0}, {1.3f, 0.6f, 1.2f}, hull);
  Shape("Visor", p.turret, PrimitiveType::Cube, {0, 0.05f, 0.61f}, {1.0f, 0.2f, 0.05f}, glass);
  // A cylinder's long axis is its y, so the quarter turn about x lays each barrel along z,
  // pointing forward.
  for (float side : {-1.0f, 1.0f}) {
    Shape("Barrel", p.turret, PrimitiveType::Cylinder, {side * 0.5f, -0.1f, 1.0f}, {0.16f, 0.45f, 0.16f}, joint,
          {90, 0, 0});
  }
  return p;
}

// Tracer bursts of the twin guns: one burst per shot, nothing on their own.
ParticleSystem* GunBurst(Transform* parent, const char* name, Vector3 at) {
  ParticleSystem* ps = AddBurst(Pivot(name, parent, at), Color(1.0f, 0.85f, 0.35f, 1), 60.0f, 0.35f, 0.18f, 4);
  // Without this the guns would fire a burst as soon as the mech is switched on.
  ps->main.playOnAwake = false;
  ps->shape.angle = 2.0f;
  return ps;
}

// A shock wave round the feet; switching it on fires the blast.
GameObject* StompEffect(Transform* root) {
  // Built inactive, because activating it is what sets off the blast; it has to be switched off
  // again before it can fire anew. The damage radius of 9 is set apart from the particles' look,
  // so a change to one calls for a look at the other.
  GameObject* go = Pivot("StompEffect", root, {0, 0.3f, 0});
  AddBurst(go, Color(0.75f, 0.68f, 0.55f, 0.8f), 12.0f, 0.7f, 1.4f, 60)->shape.shapeType =
      ParticleSystemShapeType::Sphere;
  go->AddComponent<PowerupDamage>()->explosionredius = 9.0f;
  go->SetActive(false);
  return go;
}

// Looks at the scene's top-level objects only, not at their children. The first match wins when
// names repeat, and the result is null when there is none.
GameObject* FindRoot(Scene& scene, std::string_view name) {
  for (GameObject* go : scene.rootGameObjects())
    if (go->name == name) return go;
  return nullptr;
}

// The plane on the runway: its gear doors open while a player is near.
void Plane(Transform* airport, Vector3 at) {
  const auto white = Paint("PlaneWhite", Color(0.92f, 0.93f, 0.95f, 1));
  const auto stripe = Paint("PlaneStripe", Color(0.15f, 0.35f, 0.75f, 1));
  const auto dark = Paint("PlaneGear", Color(0.12f, 0.12f, 0.13f, 1));
  GameObject* plane = GameObject::Create("Plane", airport);
  plane->transform()->SetPosition(at);
  Transform* p = plane->transform();
  // The capsule stands upright by default; the turn about x lays it along z, so the 12 in its y
  // scale stretches the fuselage from nose to tail.
  Shape("Fuselage", p, PrimitiveType::Capsule, {0, 3.0f, 0}, {3.2f, 12.0f, 3.2f}, white, {90, 0, 0});
  Shape("Stripe", p, PrimitiveType::Cube, {0, 3.1f, 0}, {3.25f, 0.35f, 20.0f}, stripe);
  Shape("Wings", p, PrimitiveType::Cube, {0, 2.6f, 1.0f}, {22.0f, 0.35f, 4.0f}, white);
  Shape("Tail", p, PrimitiveType::Cube, {0, 5.5f, -10.0f}, {0.35f, 4.0f, 2.5f}, stripe);
  Shape("TailWings", p, PrimitiveType::Cube, {0, 4.0f, -10.0f}, {8.0f, 0.3f, 2.0f}, white);
  Shape("NoseGear", p, PrimitiveType::Cylinder, {0, 0.7f, 8.0f}, {0.5f, 0.7f, 0.5f}, dark);
  // The main gear folds into the belly behind two doors.
  for (float side : {-1.0f, 1.0f}) {
    const std::string s = side < 0 ? "Left" : "Right";
    // The names of the gear and door pivots are also the track names in the clips below, so they
    // must be changed together or the clips lose their targets.
    GameObject* gear = Pivot("Gear" + s, p, {side * 1.6f, 1.5f, 0.5f});
    Shape("Leg", gear->transform(), PrimitiveType::Cube, {0, -0.6f, 0}, {0.25f, 1.2f, 0.25f}, dark);
    Shape("Tyre", gear->transform(), PrimitiveType::Cylinder, {0, -1.2f, 0}, {0.9f, 0.2f, 0.9f}, dark, {0, 0, 90});
    // The hinge is at the inner edge: the panel's centre lies 0.55 further out and its width is
    // 1.1, so it spans from the hinge to 1.1 beyond it.
    GameObject* door = Pivot("Door" + s, p, {side * 0.9f, 1.45f, 0.5f});
    Shape("Panel", door->transform(), PrimitiveType::Cube, {side * 0.55f, 0, 0}, {1.1f, 0.08f, 2.2f}, white);
  }
  // The solid part of the plane, since the shapes have no colliders. It wraps the fuselage alone,
  // from 1.4 to 4.6 in height and 1.6 to each side; the wings and tail reach outside it.
  auto* hull = plane->AddComponent<BoxCollider>();
  hull->SetSize({3.2f, 3.2f, 24.0f});
  hull->SetCenter({0, 3.0f, 0});

  // The clips the doors play: the doors swing down and the gear drops, or back.
  auto clip = [](const char* name, bool open) {
    auto c = AnimationClip::Create(name, 1.2f, false);
    // Both clips share the same curves, with 0 as closed and 1 as open; closing merely swaps the
    // ends.
    const float from = open ? 0.0f : 1.0f, to = open ? 1.0f : 0.0f;
    for (float side : {-1.0f, 1.0f}) {
      const std::string s = side < 0 ? "Left" : "Right";
      // The sign flips with the side so both doors swing down. On the left the panel lies at x =
      // -0.55 and turns by +85 degrees, which takes it to about y = -0.55; the right one mirrors
      // that with -85.
      auto door = [side](float t) { return Quaternion::Euler(0, 0, side * -85.0f * t); };
      // At 0 the gear sits at 1.5 + 1.3 = 2.8, up in the belly; at 1 it is at 1.5, the height it
      // was built at.
      auto gear = [side](float t) { return Vector3(side * 1.6f, 1.5f + (1.0f - t) * 1.3f, 0.5f); };
      c->Rotation("Door" + s).Smooth().Key(0.0f, door(from)).Key(0.5f, door(to)).Key(1.2f, door(to));
      // The second key repeats the first, which holds the gear still for 0.4 seconds. When
      // opening, the doors are therefore almost down, their swing ending at 0.5, before the gear
      // starts to drop.
      c->Position("Gear" + s).Smooth().Key(0.0f, gear(from)).Key(0.4f, gear(from)).Key(1.2f, gear(to));
    }
    return c;
  };
  Animation* doors = plane->AddComponent<Animation>();
  doors->AddClip(clip("PlaneTyreOpenAnim", true));
  doors->AddClip(clip("PlaneTyreCloseAnim", false));
  doors->playAutomatically = false;

  // Near the plane, in reach of a player on the apron.
  GameObject* near = GameObject::Create("GearDoorTrigger", p);
  // A trigger on a child object, kept apart from the solid hull. It reaches 15 fore and aft
  // against the hull's 12, and 7 to each side against 1.6, so a player enters it before touching
  // the fuselage.
  auto* volume = near->AddComponent<BoxCollider>();
  volume->SetIsTrigger(true);
  volume->SetSize({14.0f, 8.0f, 30.0f});
  volume->SetCenter({0, 3.0f, 0});
  near->AddComponent<TyreOpenTriger>()->Tyre = doors;
}

// Sets out the lamps along z, the first one at the given position: a spacing of 4 and a count of 9
// put the last lamp 32 further on. A count of zero leaves just the parent and its handler.
void RunwayLights(Transform* airport, Vector3 from, float spacing, int count) {
  const auto lamp = Paint("RunwayLamp", Color(1.0f, 0.95f, 0.55f, 1));
  GameObject* lights = GameObject::Create("RunwayLights", airport);
  lights->transform()->SetPosition(from);
  for (int i = 0; i < count; ++i) {
    GameObject* light = Shape("Light" + std::to_string(i + 1), lights->transform(), PrimitiveType::Sphere,
                              {0, 0.25f, static_cast<float>(i) * spacing}, {0.45f, 0.45f, 0.45f}, lamp);
    // Only the renderer is off, the object stays active: a lamp is invisible until something
    // enables its renderer.
    light->GetComponent<MeshRenderer>()->enabled = false;
  }
  lights->AddComponent<RunWay_Lights_Handler>()->delay = 0.25f;
}

// The shape of both helicopters, its skids on the parent's origin; the rotor
// on a hub of its own.
Transform* HelicopterModel(Transform* parent, Vector3 at) {
  const auto body = Paint("HeliBody", Color(0.78f, 0.2f, 0.16f, 1));
  const auto dark = Paint("HeliDark", Color(0.15f, 0.15f, 0.16f, 1));
  const auto glass = Paint("HeliGlass", Color(0.35f, 0.75f, 0.95f, 1));
  // The extra pivot lets a caller shift the whole body against its own origin, as the ride
  // helicopter does to have its origin at mid-height.
  Transform* model = Pivot("Model", parent, at)->transform();
  Shape("Cabin", model, PrimitiveType::Sphere, {0, 1.4f, 0.3f}, {2.4f, 2.0f, 3.0f}, body);
  Shape("Windscreen", model, PrimitiveType::Sphere, {0, 1.65f, 1.05f}, {1.9f, 1.2f, 1.6f}, glass);
  Shape("Boom", model, PrimitiveType::Cube, {0, 1.6f, -2.8f}, {0.4f, 0.4f, 3.6f}, body);
  Shape("Fin", model, PrimitiveType::Cube, {0, 2.1f, -4.5f}, {0.12f, 1.0f, 0.7f}, body);
  Shape("Mast", model, PrimitiveType::Cylinder, {0, 2.6f, 0.2f}, {0.2f, 0.3f, 0.2f}, dark);
  // Both blades are centred on the hub, so turning the hub about y spins the cross in place. It is
  // returned for callers that drive the rotor.
  Transform* hub = Pivot("Rotor", model, {0, 2.95f, 0.2f})->transform();
  Shape("BladeA", hub, PrimitiveType::Cube, {0, 0, 0}, {8.0f, 0.08f, 0.35f}, dark);
  Shape("BladeB", hub, PrimitiveType::Cube, {0, 0, 0}, {0.35f, 0.08f, 8.0f}, dark);
  Shape("Skids", model, PrimitiveType::Cube, {0, 0.1f, 0.3f}, {1.8f, 0.12f, 2.8f}, dark);
  return hub;
}

// A helicopter on its pad that climbs to its cruising height once the
// airport is there, and keeps watch over it.
void PatrolHelicopter(Transform* airport, Vector3 pad) {
  GameObject* heli = GameObject::Create("PatrolHelicopter", airport);
  heli->transform()->SetPosition(pad);
  NavMeshAgent* agent = heli->AddComponent<NavMeshAgent>();
  // With speed and base offset at zero the agent starts at rest on its pad.
  agent->speed = 0.0f;
  agent->baseOffset = 0.0f;
  HelicopterModel(heli->transform(), {0, 0, 0});
  heli->AddComponent<HeliToTop>();
}

// The helicopter the robot can take, parked on its pad: a body the robot
// bumps into, its own camera orbiting it, the flight behaviours that fly it
// and the HUD's Board control beside it.
void RideHelicopter(Transform* airport, Vector3 pad, float heading, const Hud& hud, LevelManager& level) {
  constexpr float kHalfHeight = 1.2f;
  GameObject* heli = GameObject::Create("Helicopter", airport);
  // The object is raised by half its height and the model lowered by the same 1.2, so the skids
  // still stand on the pad while the origin lies at the middle of the collider.
  heli->transform()->SetPositionAndRotation(pad + Vector3(0, kHalfHeight, 0), Quaternion::Euler(0, heading, 0));
  Transform* rotor = HelicopterModel(heli->transform(), {0, -kHalfHeight, 0});
  // Cabin, boom and skids in one box, the helicopter's origin at its middle height.
  auto* hull = heli->AddComponent<BoxCollider>();
  // Spans from -1.2 to 1.2 in height, pad level to 2.4 above it, and from -4.75 to 1.85 along z,
  // since the boom makes the body longer behind than in front. The rotor turns above the box.
  hull->SetSize({2.4f, 2.4f, 6.6f});
  hull->SetCenter({0, 0, -1.45f});
  auto* body = heli->AddComponent<Rigidbody>();
  body->SetMass(800.0f);
  // A kinematic body isn't moved by contacts, so a robot walking into the parked helicopter can't
  // shove it off its pad.
  body->SetIsKinematic(true);
  body->useGravity = false;
  body->SetConstraints(kFreezeRotation);

  auto* sound = heli->AddComponent<AudioSource>();
  sound->SetClip(AssetLibrary::FindSound("heli_rotor"));
  sound->SetLoop(true);
  // The loop must not begin on load: the helicopter starts out parked. A spatial blend of 1 makes
  // the sound come from where the helicopter is.
  sound->playOnAwake = false;
  sound->spatialBlend = 1.0f;

  GameObject* view = GameObject::Create("HelicopterCamera", heli->transform());
  view->SetTag("MainCamera");
  auto* camera = view->AddComponent<Camera>();
  camera->fieldOfView = 65.0f;
  camera->farClipPlane = 600.0f;
  // Clears just the minimap's bit, so its markers don't show up in the flight view.
  camera->cullingMask &= ~(1 << Minimap::kLayer);
  view->AddComponent<AudioListener>();
  auto* orbit = view->AddComponent<OrbitCamera>();
  orbit->target = heli->transform();
  orbit->distance = 13.0f;
  orbit->minVerticalAngle = -10.0f;
  orbit->collisionLayers = GameLayers::kNotPlayer;
  // Off at the start, so this camera and its listener don't run beside the ones of the character
  // in play.
  view->SetActive(false);

  auto* fly = heli->AddComponent<FlyBehaviour>();
  fly->rbody = body;
  fly->camScript = orbit;
  fly->FlySound = sound;
  // About 15 units a second at full stick against the body's drag.
  fly->flySpeed = 0.3f;
  fly->CamOfSet = 3.0f;
  // Disabled while parked, so flight input has no effect until the behaviour is enabled.
  fly->SetEnabled(false);

  auto* shared = heli->AddComponent<BasicBehaviour>();
  shared->playerCamera = view->transform();
  shared->camScript = orbit;
  shared->rbody = body;
  shared->behaviours.emplace_back(fly);
  shared->PlayerCanvas = hud.canvas->GetComponent<Canvas>();
  // The robot is the second entry in the level's player list. With fewer than two entries this is
  // null, and the code below passes the null on to the roster and the ride.
  GameObject* robot = level.Players.size() > 1 ? level.Players[1].get() : nullptr;
  // The two who use the helicopter: the robot, who boards it, and the helicopter itself.
  auto character = [](const char* name, GameObject* go) {
    // Accepts a null object: the entry then keeps its name, with no character, animator or avatar.
    // The helicopter is given no Animator here, so its entry has only name and object.
    Characters c;
    c.Name = name;
    c.Char = go;
    if (Animator* a = go ? go->GetComponent<Animator>() : nullptr) {
      c.animator = a;
      c.avatar = a->avatar();
    }
    return c;
  };
  shared->Gameplayers = {character("Robot", robot), character("Helicopter", heli)};

  auto* ride = heli->AddComponent<HelicopterRide>();
  ride->level = &level;
  ride->robot = robot;
  ride->body = body;
  ride->flight = shared;
  ride->view = view;
  ride->rotor = rotor;
  ride->rotorSound = sound;
  // The on-foot controls that would get in the way of flying; the tutorial messages are added one
  // by one because their number is up to the HUD.
  ride->hiddenWhileRiding = {hud.fire.object, hud.powerButtons, hud.switches, hud.crossHair, hud.tutorialPanel};
  for (GameObject* message : hud.tutorialMessages) ride->hiddenWhileRiding.emplace_back(message);

  // The operations are given by name, so the compiler won't notice if one is renamed in the ride;
  // keep the strings in step.
  hud.board.object->GetComponent<Button>()->onClick.AddPersistentCall(OperationCall(ride, "Board"));
  hud.land.object->GetComponent<Button>()->onClick.AddPersistentCall(OperationCall(ride, "Land"));
  if (auto* mode = hud.robotButtons->GetComponent<RobotModeControls>()) {
    mode->helicopter = ride;
    mode->board = hud.board.object;
  }
}

}  // namespace

// The look alone, without body, collider, health, weapons or camera, for showing the mech where it
// isn't played.
GameObject* BuildMechFigure(Transform* parent) {
  GameObject* figure = GameObject::Create("MechFigure", parent);
  MechModel(figure->transform());
  return figure;
}

// Builds the playable mech and returns it still inactive; switching it on is up to the caller or
// to later code. Level and HUD may be null: the mech then simply goes without the crosshair or the
// on-screen buttons.
GameObject* BuildMech(Scene& scene, LevelManager* level, GameObject* bolt, GameObject* missile, const Hud* hud) {
  (void)scene;
  GameObject* mech = GameObject::Create("MechRobot");
  // Switched off before its components are added, so none of them goes live while its references
  // are still being filled in.
  mech->SetActive(false);
  mech->SetTag("Player");
  // Has to come before MechModel, whose parts copy the layer from their parent. The masks further
  // down rely on it to leave out the mech's own capsule.
  mech->layer = kPlayerLayer;
  auto* body = mech->AddComponent<Rigidbody>();
  body->SetMass(20.0f);
  auto* capsule = mech->AddComponent<CapsuleCollider>();
  capsule->SetRadius(1.2f);
  // Centred at half its height, so the capsule runs from 0 at the soles to 5.2, a little above the
  // head's top at 4.8.
  capsule->SetHeight(5.2f);
  capsule->SetCenter({0, 2.6f, 0});
  auto* health = mech->AddComponent<PlayerHealth>();
  health->startingHealth = health->currentHealth = kMechHealth;

  const MechParts parts = MechModel(mech->transform());
  parts.turret->gameObject()->AddComponent<MechRotaionController>();

  GameObject* cannons = Pivot("Cannons", parts.turret, {0, -0.1f, 1.3f});
  cannons->AddComponent<AudioSource>()->playOnAwake = false;
  WeaponScript* weapon = cannons->AddComponent<WeaponScript>();
  weapon->NewParticles = {bolt};
  weapon->Missile = missile;
  weapon->bulletspeed = 4000.0f;
  // The muzzles line up with the barrels: in the turret's space they are at x = -0.5 and 0.5, y =
  // -0.1 and z = 1.3 + 0.3 = 1.6. As children of the turret they turn with its aim.
  for (float side : {-1.0f, 1.0f})
    weapon->Spawns.emplace_back(Pivot(side < 0 ? "MuzzleLeft" : "MuzzleRight", cannons->transform(),
                                      {side * 0.5f, 0, 0.3f})
                                    ->transform());

  GameObject* camObject = GameObject::Create("MechCamera", mech->transform());
  camObject->SetTag("MainCamera");
  camObject->transform()->SetLocalPositionAndRotation({0, 7.5f, -10.0f}, Quaternion::Euler(14, 0, 0));
  auto* camera = camObject->AddComponent<Camera>();
  camera->fieldOfView = 65.0f;
  camera->farClipPlane = 600.0f;
  // The minimap's markers are for the minimap's own camera.
  camera->cullingMask &= ~(1 << Minimap::kLayer);
  camObject->AddComponent<AudioListener>();

  // Its gun bursts follow the same camera's aim.
  BikeController* guns = parts.turret->gameObject()->AddComponent<BikeController>();
  guns->bullets = {GunBurst(parts.turret, "Gun0", {-0.5f, -0.1f, 1.5f}), GunBurst(parts.turret, "Gun1", {0.5f, -0.1f, 1.5f})};
  guns->rayCastPos = cannons->transform();
  guns->cam = camera;

  // Everything but the ignore-raycast layer, layer 8 and the mech's own layer 9. Both the camera's
  // collision and the ground check use it; with layer 9 left in, the mech could take its own
  // capsule for an obstacle or for ground.
  const int32_t notOwn = ~(Physics::IgnoreRaycastLayer | (1 << kPlayerLayer) | (1 << 8));
  auto* rig = mech->AddComponent<HeroCamera>();
  rig->cam = camObject->transform();
  // The same 4.5 as the turret's height above the feet, so keep the two together if the body's
  // proportions change. The default distance of 11 must stay within the limits of 7 and 18.
  rig->heroHeight = 4.5f;
  rig->heroDistance = 11.0f;
  rig->minDistance = 7.0f;
  rig->maxDistance = 18.0f;
  rig->useIdleOrbit = false;
  rig->camState = HeroCamera::CameraState::ThirdPerson;
  rig->headBone = parts.turret;
  rig->collisionLayers = notOwn;

  auto* ctrl = mech->AddComponent<MechController>();
  ctrl->leftLeg = parts.leftLeg;
  ctrl->rightLeg = parts.rightLeg;
  ctrl->torso = parts.torso;
  ctrl->weapon = weapon;
  ctrl->guns = guns;
  ctrl->stompEffect = StompEffect(mech->transform());
  ctrl->groundLayers = notOwn;
  // The HUD's mech buttons stand in the robot's places; the robot's give way.
  if (hud) {
    ctrl->controls = hud->mechButtons;
    ctrl->robotButtons.emplace_back(hud->robotButtons);
  }
  // Set only when the level has a crosshair; otherwise the field keeps its default.
  if (level && level->CrossHire) guns->CrossHair = level->CrossHire;

  // Destroyed, it blows up, its hull turns burnt black and it burns where it slumped.
  GameObject* blast = Pivot("WreckBlast", parts.torso, {0, 0.2f, 0});
  AddBlast(blast, {2.0f, true, "explosion_large", 16.0f});
  blast->SetActive(false);
  // Hung from the root and not from the torso, unlike the blast, so the torso's motion doesn't
  // carry the flames along.
  GameObject* fire = Pivot("WreckFire", mech->transform(), {0, 0, 0});
  AddBurning(fire, {0, 3.6f, 0.2f}, 1.3f);
  fire->SetActive(false);
  WreckLook* look = mech->AddComponent<WreckLook>();
  look->playerHealth = health;
  look->blast = blast;
  look->fire = fire;
  // The hull's skin is shared with other figures, so recolouring it directly would blacken those
  // too; the wreck is handed a burnt tint instead.
  look->burnt = ModelTint("MechBurnt", Color(0.13f, 0.11f, 0.1f, 1));
  return mech;
}

// Runs in two stages with a check before each. Without a level manager nothing is built; without
// the airport district the mech and its mode switch are already in place and only the airport's
// contents are left out.
void BuildVehicles(Scene& scene, const Hud& hud) {
  LevelManager* level = FindInScene<LevelManager>(scene);
  if (!level) {
    Log::Error("BuildVehicles: no LevelManager in the scene; build the level flow first");
    return;
  }
  // The mech fires what the robot's gun fires.
  GameObject* bolt = nullptr;
  GameObject* missile = nullptr;
  // The loop doesn't stop at the first hit, so the last form with a gun not marked as a dragon's
  // decides both. Inactive children are searched too, as most forms may be switched off at this
  // point. Bolt and missile stay null if no such gun turns up.
  for (const Ref<GameObject>& form : level->Players)
    if (form)
      if (WeaponScript* gun = form->GetComponentInChildren<WeaponScript>(true); gun && !gun->isDragon) {
        bolt = gun->NewParticles.empty() ? nullptr : gun->NewParticles.front().get();
        missile = gun->Missile.get();
      }
  GameObject* mech = BuildMech(scene, level, bolt, missile, &hud);
  if (level->AllPlayers) mech->transform()->SetParent(level->AllPlayers->transform());

  Transform* levelRoot = level->transform()->parent();
  // On an object of its own beside the level manager rather than on the mech, which is inactive at
  // first and so couldn't run the switch itself.
  GameObject* swap = GameObject::Create("MechMode", levelRoot);
  MechMode* mode = swap->AddComponent<MechMode>();
  mode->MechRobot = mech;
  mode->powerButtons = level->powerButtons;
  mode->torobotbutton = level->torobotBtn;
  mode->todragonbutton = level->tocarBtn;
  if (level->WinObject) {
    // The figure on the win screen: the mech in mode 3.
    GameObject* figure = GameObject::Create("WinMechRobot", level->WinObject->transform());
    MechModel(figure->transform());
    // Under the win banner, where the win camera looks.
    if (GameObject* banner = FindChild(level->WinObject.get(), "Banner"))
      figure->transform()->SetPosition(banner->transform()->position() - Vector3(0, 6.0f, 0));
    figure->SetActive(false);
    mode->WinMechRobot = figure;
  }

  // The airport district: what stands on its ground, and the switch to it.
  GameObject* city = FindRoot(scene, "City");
  GameObject* airport = FindChild(city, "Airport");
  GameObject* oldTown = FindChild(city, "OldTown");
  GameObject* gate = FindChild(city, "AirportGate");
  if (!airport || !oldTown || !gate) {
    Log::Error("BuildVehicles: the city has no airport district; build the city first");
    return;
  }
  const Vector3 c = CityPlan::BlockCenter(CityPlan::kAirportI, CityPlan::kAirportJ);
  // Block centre plus kerb height: the surface that the plane, lamps and helicopters stand on.
  const float apron = c.y + CityPlan::kKerb;
  Plane(airport->transform(), {c.x + 6.0f, apron, c.z + 2.0f});
  // Two rows at c.x + 0.5 and c.x + 11.5, with the plane midway at c.x + 6. Nine lamps 4 apart run
  // from c.z - 16 to c.z + 16.
  for (float side : {-1.0f, 1.0f})
    RunwayLights(airport->transform(), {c.x + 6.0f + side * 5.5f, apron, c.z - 16.0f}, 4.0f, 9);
  PatrolHelicopter(airport->transform(), {c.x - 3.0f, apron, c.z + 8.0f});
  // Facing the runway, its door towards the plane.
  RideHelicopter(airport->transform(), {c.x - 11.0f, apron, c.z + 3.0f}, 90.0f, hud, *level);
  EnvironmentSwitch* swapper = gate->AddComponent<EnvironmentSwitch>();
  swapper->city = oldTown;
  swapper->Airport = airport;
}

}  // namespace ironshift
