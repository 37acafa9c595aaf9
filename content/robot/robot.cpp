/*
 * Assembles the robot from code: a tree of bones, box and cylinder parts hung on them, trigger
 * shapes for the limbs, and two models of each weapon, one in the hand and one holstered.
 * BuildRobot adds what play needs, such as physics bodies, camera, controls, effects and sound,
 * while BuildRobotFigure stops at an animated figure for show. The bones must exist before the
 * weapons, joints and effects, which attach to them through the Skeleton that BuildBody returns.
 * In play, RobotGunHand moves the shot spawns to the muzzle in use, judging a drawn gun by whether
 * its hand model's renderer is on.
 */
#include "content/robot/robot.h"

#include <string>

#include "content/assets/asset_library.h"
#include "content/effects/bursts.h"
#include "content/frontend/skins/robot_roster.h"
#include "content/robot/robot_animation.h"
#include "content/robot/robot_skeleton.h"
#include "engine/animation/animator.h"
#include "engine/packages/animal_ai.h"
#include "engine/packages/camera_effects.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/math/mathf.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigidbody.h"
#include "engine/packages/minimap.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/particles/particle_system.h"
#include "game/audio/sound_manager.h"
#include "game/effects/effect_events.h"
#include "game/hero/hero_camera.h"
#include "game/layers.h"

namespace ironshift {

namespace {

// Holds the bones, weapon models and hitboxes; mesh parts take it from their parent. This is a
// layer index, so masks need 1 << kRagdollLayer.
constexpr int kRagdollLayer = 8;
// For the robot's root object with its capsule, and for the sound source. The camera and wall-run
// masks leave this layer out, the ground mask keeps it.
constexpr int kPlayerLayer = 9;

// Materials are held by shared pointer and handed to the renderers as shared materials, so
// changing a colour here after building changes it on each robot and figure already made.
struct Palette {
  // The chosen robot's skin: shared with the robot selection's stage.
  std::shared_ptr<Material> armour = SkinMaterial(SkinSet::Robot);
  std::shared_ptr<Material> frame = Make("RobotFrame", Color(0.22f, 0.24f, 0.28f, 1));
  std::shared_ptr<Material> accent = Make("RobotAccent", Color(0.95f, 0.45f, 0.08f, 1));
  std::shared_ptr<Material> visor = Make("RobotVisor", Color(0.25f, 0.85f, 1.0f, 1));
  std::shared_ptr<Material> steel = Make("RobotSteel", Color(0.6f, 0.63f, 0.68f, 1));
  std::shared_ptr<Material> wood = Make("RobotBowWood", Color(0.45f, 0.28f, 0.12f, 1));

  static std::shared_ptr<Material> Make(const char* name, Color c) {
    auto m = Material::Create(name);
    m->color = c;
    return m;
  }
};

// Built at the first call rather than at program start, so no material is made before something
// asks for a part. The same instance then serves the playable robot and the stage figure.
const Palette& Colours() {
  static const Palette palette;
  return palette;
}

// Adds a mesh without a collider. The layer is copied from the parent at this moment, so the
// parent must have its layer before parts are hung on it; a later change there does not reach the
// part.
GameObject* Part(Transform* parent, const std::string& name, const std::shared_ptr<Mesh>& mesh,
                 const std::shared_ptr<Material>& material, Vector3 position, Vector3 euler = {}) {
  GameObject* go = GameObject::Create(name, parent);
  go->layer = parent->gameObject()->layer;
  go->transform()->SetLocalPositionAndRotation(position, Quaternion::Euler(euler));
  go->AddComponent<MeshFilter>()->sharedMesh = mesh;
  go->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
  return go;
}

GameObject* Box(Transform* parent, const std::string& name, Vector3 size, const std::shared_ptr<Material>& material,
                Vector3 position, Vector3 euler = {}) {
  return Part(parent, name, Mesh::CreateCube(size), material, position, euler);
}

// Sets the ragdoll layer outright instead of copying the parent's, because the hips hang from the
// root object, which is on the player layer. Also used for muzzles, which are transforms without a
// mesh: their +z is the direction of fire.
Transform* Bone(Transform* parent, const char* name, Vector3 local, Quaternion rotation = Quaternion::identity()) {
  GameObject* go = GameObject::Create(name, parent);
  go->layer = kRagdollLayer;
  go->transform()->SetLocalPositionAndRotation(local, rotation);
  return go->transform();
}

// The shape of one limb in the ragdoll.
// A trigger while the animation moves the limb (the ragdoll makes it solid),
// so the robot's own shots leave its hand freely.
void LimbShape(Transform* bone, Vector3 size, Vector3 centre) {
  auto* box = bone->gameObject()->AddComponent<BoxCollider>();
  box->SetSize(size);
  box->SetCenter(centre);
  box->SetIsTrigger(true);
}

// The tag and the sphere go on a child of their own, so the bone keeps its own tag and its limb
// shape stays separate from the striking volume.
void Hitbox(Transform* parent, Vector3 position, float radius) {
  GameObject* go = GameObject::Create("Hitbox", parent);
  go->layer = kRagdollLayer;
  go->SetTag("Hitbox");
  go->transform()->SetLocalPosition(position);
  auto* sphere = go->AddComponent<SphereCollider>();
  sphere->SetRadius(radius);
  sphere->SetIsTrigger(true);
}

// A visual frame under a bone that undoes the hips' bind turn, so parts are
// placed in the body's axes.
Transform* BodyFrame(Transform* hips) {
  GameObject* go = GameObject::Create("HipsParts", hips);
  go->layer = kRagdollLayer;
  go->transform()->SetLocalRotation(Quaternion::Inverse(RobotHipsBind()));
  return go->transform();
}

// Bones that later steps attach to, as plain pointers into the object tree, which owns them. In
// the paired arrays 0 is left and 1 is right; RagdollJoints relies on that order to join each limb
// to its own side.
struct Skeleton {
  Transform* hips;
  Transform* spine;
  Transform* chest;
  Transform* head;
  Transform* upperArm[2];
  Transform* lowerArm[2];
  Transform* upperLeg[2];
  Transform* lowerLeg[2];
  Transform* leftHand;
  Transform* rightHand;
  Transform* rightUpperLeg;
  // The blaster's two muzzles on the left forearm.
  Transform* blaster[2];
};

// The blaster strapped along the outside of the left forearm: two barrels
// reaching past the fist, their muzzles looking along the forearm.
void Blaster(Transform* lower, Skeleton& s) {
  const Palette& c = Colours();
  GameObject* mount = GameObject::Create("Blaster", lower);
  mount->layer = kRagdollLayer;
  // Negative x is the outer side here, as the left arm lies on the body's -x side.
  mount->transform()->SetLocalPosition({-0.1f, -0.17f, 0.02f});
  Box(mount->transform(), "BlasterBody", {0.09f, 0.26f, 0.14f}, c.frame, {0, 0, 0});
  Box(mount->transform(), "BlasterCell", {0.04f, 0.12f, 0.08f}, c.visor, {-0.05f, 0.02f, 0});
  for (int b = 0; b < 2; ++b) {
    const float z = b == 0 ? -0.035f : 0.035f;
    Part(mount->transform(), b == 0 ? "BarrelBack" : "BarrelFront", Mesh::CreateCylinder(0.025f, 0.3f, 8), c.steel,
         {0, -0.26f, z});
    // Turned 90 degrees about x so that the muzzle's +z points down the forearm's -y. The barrel
    // is 0.3 long and centred at -0.26, so it ends at -0.41 and the muzzle sits just past it. From
    // the elbow that is -0.17 - 0.42 = -0.59, clear of the fist, which ends at -0.425.
    Transform* muzzle = Bone(mount->transform(), b == 0 ? "BlasterMuzzleBack" : "BlasterMuzzleFront", {0, -0.42f, z},
                             Quaternion::Euler(90, 0, 0));
    s.blaster[b] = muzzle;
  }
  Box(mount->transform(), "BlasterTip", {0.08f, 0.04f, 0.12f}, c.accent, {0, -0.4f, 0});
}

// A side of -1 builds the left arm and 1 the right, mirroring the x offsets. Bones sit at the
// joints with the limb hanging along -y, so a part's centre lies about halfway to the next joint:
// the upper arm's shape is 0.32 tall, centred at -0.16, and runs from the shoulder to the elbow at
// -0.32.
void BuildArm(Transform* chest, float side, Skeleton& s) {
  const Palette& c = Colours();
  const std::string n = side < 0 ? "Left" : "Right";
  Transform* upper = Bone(chest, (n + "UpperArm").c_str(), {0.36f * side, 0.22f, 0});
  Transform* lower = Bone(upper, (n + "LowerArm").c_str(), {0, -0.32f, 0});
  Transform* hand = Bone(lower, (n + "Hand").c_str(), {0, -0.3f, 0});
  Box(upper, n + "Shoulder", {0.26f, 0.2f, 0.26f}, c.accent, {0.03f * side, 0.02f, 0});
  Box(upper, n + "Bicep", {0.14f, 0.28f, 0.14f}, c.armour, {0, -0.16f, 0});
  Part(lower, n + "Elbow", Mesh::CreateSphere(0.08f, 10, 6), c.frame, {0, 0, 0});
  Box(lower, n + "Forearm", {0.16f, 0.26f, 0.17f}, c.armour, {0, -0.15f, 0});
  Box(hand, n + "Fist", {0.12f, 0.13f, 0.13f}, c.frame, {0, -0.06f, 0});
  LimbShape(upper, {0.15f, 0.32f, 0.15f}, {0, -0.16f, 0});
  LimbShape(lower, {0.15f, 0.3f, 0.15f}, {0, -0.15f, 0});
  // Reaches a little past the fist on all sides: the sphere spans y from -0.18 to 0.04, the fist
  // box from -0.125 to 0.005.
  Hitbox(hand, {0, -0.07f, 0}, 0.11f);
  (side < 0 ? s.leftHand : s.rightHand) = hand;
  s.upperArm[side < 0 ? 0 : 1] = upper;
  s.lowerArm[side < 0 ? 0 : 1] = lower;
  if (side < 0) Blaster(lower, s);
}

// Mirrored by side as in BuildArm. The sole ends 0.06 + 0.45 + 0.44 + 0.065 = 1.015 below the
// hips, so a change to the leg's lengths needs the same change in kRobotHipsHeight to keep the
// feet at the same level.
void BuildLeg(Transform* hips, float side, Skeleton& s) {
  const Palette& c = Colours();
  const std::string n = side < 0 ? "Left" : "Right";
  const Quaternion unbind = Quaternion::Inverse(RobotHipsBind());
  // The hips carry the bind turn, so both the offset and the rotation are multiplied by its
  // inverse. The two cancel out and the leg starts 0.15 to the side and 0.06 down in the body's
  // axes; the bones below it need no correction.
  Transform* upper = Bone(hips, (n + "UpperLeg").c_str(), unbind * Vector3(0.15f * side, -0.06f, 0), unbind);
  Transform* lower = Bone(upper, (n + "LowerLeg").c_str(), {0, -0.45f, 0});
  Transform* foot = Bone(lower, (n + "Foot").c_str(), {0, -0.44f, 0});
  Box(upper, n + "Thigh", {0.19f, 0.42f, 0.21f}, c.armour, {0, -0.22f, 0});
  Part(lower, n + "Knee", Mesh::CreateSphere(0.1f, 10, 6), c.accent, {0, 0, 0.04f});
  Box(lower, n + "Shin", {0.17f, 0.4f, 0.19f}, c.frame, {0, -0.22f, 0});
  Box(lower, n + "ShinGuard", {0.15f, 0.3f, 0.05f}, c.armour, {0, -0.2f, 0.1f});
  Box(foot, n + "Boot", {0.17f, 0.09f, 0.32f}, c.frame, {0, -0.02f, 0.06f});
  LimbShape(upper, {0.2f, 0.44f, 0.22f}, {0, -0.22f, 0});
  LimbShape(lower, {0.18f, 0.44f, 0.2f}, {0, -0.22f, 0});
  LimbShape(foot, {0.17f, 0.1f, 0.3f}, {0, -0.02f, 0.06f});
  // Set forward to the toes for kicks: it covers z from 0 to 0.24, and the boot ends at 0.22.
  Hitbox(foot, {0, 0, 0.12f}, 0.12f);
  if (side > 0) s.rightUpperLeg = upper;
  s.upperLeg[side < 0 ? 0 : 1] = upper;
  s.lowerLeg[side < 0 ? 0 : 1] = lower;
}

// Builds from the hips outward, since each bone needs its parent, and leaves the arms and legs for
// last because they hang from the chest and hips. Limb shapes start as triggers and no rigidbody
// is added here, so the result also suits a figure that never falls.
Skeleton BuildBody(Transform* root) {
  const Palette& c = Colours();
  Skeleton s{};
  s.hips = Bone(root, "Hips", {0, kRobotHipsHeight, 0}, RobotHipsBind());
  Transform* hipsParts = BodyFrame(s.hips);
  Box(hipsParts, "Pelvis", {0.42f, 0.2f, 0.26f}, c.frame, {0, 0, 0});
  Box(hipsParts, "Belt", {0.46f, 0.07f, 0.3f}, c.accent, {0, 0.08f, 0});
  const Quaternion unbind = Quaternion::Inverse(RobotHipsBind());
  // The second child of the turned hips, corrected in the same way as the legs. Chest, neck, head
  // and arms inherit the straightened axes from it.
  Transform* spine = Bone(s.hips, "Spine", unbind * Vector3(0, 0.12f, 0), unbind);
  s.spine = spine;
  s.chest = Bone(spine, "Chest", {0, 0.22f, 0});
  Transform* neck = Bone(s.chest, "Neck", {0, 0.34f, 0});
  s.head = Bone(neck, "head", {0, 0.1f, 0});
  Box(spine, "Abdomen", {0.3f, 0.22f, 0.22f}, c.frame, {0, 0.1f, 0});
  Box(s.chest, "Torso", {0.6f, 0.38f, 0.34f}, c.armour, {0, 0.16f, 0});
  Box(s.chest, "ChestPlate", {0.4f, 0.22f, 0.06f}, c.accent, {0, 0.2f, 0.18f});
  Box(s.chest, "Reactor", {0.12f, 0.12f, 0.03f}, c.visor, {0, 0.2f, 0.215f});
  Box(s.chest, "BackPack", {0.4f, 0.34f, 0.14f}, c.frame, {0, 0.16f, -0.23f});
  Part(neck, "NeckJoint", Mesh::CreateCylinder(0.07f, 0.12f, 10), c.frame, {0, 0.02f, 0});
  Box(s.head, "Helmet", {0.26f, 0.24f, 0.28f}, c.armour, {0, 0.1f, 0});
  Box(s.head, "Visor", {0.2f, 0.06f, 0.04f}, c.visor, {0, 0.12f, 0.14f});
  Box(s.head, "Crest", {0.04f, 0.08f, 0.22f}, c.accent, {0, 0.25f, 0});
  // Measured in the hips bone's own turned axes, unlike the Pelvis box under hipsParts. That is
  // why the pelvis's width of 0.42 stands on y here and on x there.
  LimbShape(s.hips, {0.22f, 0.42f, 0.26f}, {0, 0, 0});
  LimbShape(spine, {0.28f, 0.22f, 0.22f}, {0, 0.1f, 0});
  LimbShape(s.chest, {0.56f, 0.4f, 0.32f}, {0, 0.16f, 0});
  LimbShape(s.head, {0.24f, 0.24f, 0.26f}, {0, 0.1f, 0});
  BuildArm(s.chest, -1, s);
  BuildArm(s.chest, 1, s);
  BuildLeg(s.hips, -1, s);
  BuildLeg(s.hips, 1, s);
  return s;
}

GameObject* WeaponModel(Transform* parent, const char* name, Vector3 position, Vector3 euler) {
  GameObject* go = GameObject::Create(name, parent);
  go->layer = kRagdollLayer;
  go->transform()->SetLocalPositionAndRotation(position, Quaternion::Euler(euler));
  return go;
}

// Each weapon is modelled along its own +z (blade, barrel) with the grip at
// the origin.
void SwordParts(Transform* t, bool withHitbox) {
  const Palette& c = Colours();
  Box(t, "Blade", {0.07f, 0.02f, 0.9f}, c.steel, {0, 0, 0.55f});
  Box(t, "Guard", {0.24f, 0.04f, 0.05f}, c.accent, {0, 0, 0.08f});
  Box(t, "Grip", {0.04f, 0.04f, 0.16f}, c.frame, {0, 0, -0.02f});
  // The striking box belongs to the sword in the hand; the holstered copy is for show. It covers
  // the blade's length, z from 0.1 to 1.0, but is wider and thicker than the blade itself.
  if (withHitbox) {
    GameObject* hb = GameObject::Create("Hitbox", t);
    hb->layer = kRagdollLayer;
    hb->SetTag("Hitbox");
    hb->transform()->SetLocalPosition({0, 0, 0.55f});
    auto* box = hb->AddComponent<BoxCollider>();
    box->SetSize({0.12f, 0.08f, 0.9f});
    box->SetIsTrigger(true);
  }
}

void BowParts(Transform* t) {
  const Palette& c = Colours();
  Box(t, "BowGrip", {0.05f, 0.16f, 0.05f}, c.frame, {0, 0, 0});
  // The limbs lean back 15 degrees from the grip, which brings their tips to about z -0.125, close
  // to the string at -0.14.
  Box(t, "UpperLimb", {0.035f, 0.5f, 0.04f}, c.wood, {0, 0.3f, -0.06f}, {-15, 0, 0});
  Box(t, "LowerLimb", {0.035f, 0.5f, 0.04f}, c.wood, {0, -0.3f, -0.06f}, {15, 0, 0});
  Box(t, "String", {0.008f, 1.0f, 0.008f}, c.steel, {0, 0, -0.14f});
}

void RifleParts(Transform* t) {
  const Palette& c = Colours();
  Box(t, "Body", {0.08f, 0.12f, 0.5f}, c.frame, {0, 0.03f, 0.15f});
  Box(t, "Barrel", {0.04f, 0.04f, 0.42f}, c.steel, {0, 0.06f, 0.6f});
  Box(t, "Stock", {0.07f, 0.12f, 0.25f}, c.frame, {0, 0, -0.22f});
  Box(t, "Scope", {0.05f, 0.05f, 0.18f}, c.visor, {0, 0.12f, 0.15f});
  Box(t, "Magazine", {0.05f, 0.14f, 0.07f}, c.accent, {0, -0.08f, 0.12f});
  // Just beyond the barrel, which ends at 0.6 + 0.21 = 0.81. BuildRobot finds this transform by
  // its name directly under the model, so the name and its place in the tree must stay.
  Bone(t, "Muzzle", {0, 0.06f, 0.82f});
}

void PistolParts(Transform* t) {
  const Palette& c = Colours();
  Box(t, "Slide", {0.05f, 0.06f, 0.22f}, c.steel, {0, 0.06f, 0.07f});
  Box(t, "Handle", {0.045f, 0.13f, 0.06f}, c.frame, {0, -0.02f, 0}, {-15, 0, 0});
  // Found by name like the rifle's; the slide ends at 0.18.
  Bone(t, "Muzzle", {0, 0.06f, 0.19f});
}

// Switches the drawing and not the objects, so a hidden weapon stays active, keeps following the
// hand and keeps its colliders as they are. The argument true takes in inactive children too.
void ShowRenderers(GameObject* model, bool show) {
  for (Renderer* r : model->GetComponentsInChildren<Renderer>(true)) r->enabled = show;
}

// Makes each weapon twice and leaves the holstered one visible, so the robot starts with nothing
// drawn. Swapping is then a matter of switching renderers, with no reparenting. The models belong
// to the bones they hang from, so a caller may drop the returned references.
Weapons BuildWeapons(const Skeleton& s) {
  Weapons w;
  // In the hand the model points forward out of the fist; holsters sit on the back and the thigh.
  GameObject* swordHand = WeaponModel(s.rightHand, "sword_Hand", {0, -0.07f, 0.02f}, {0, 0, 0});
  SwordParts(swordHand->transform(), true);
  GameObject* swordHolster = WeaponModel(s.chest, "sword_Holster", {0.1f, 0.05f, -0.32f}, {-60, 0, 30});
  SwordParts(swordHolster->transform(), false);
  GameObject* bowHand = WeaponModel(s.leftHand, "bow_Hand", {0, -0.07f, 0}, {0, 0, 0});
  BowParts(bowHand->transform());
  GameObject* bowHolster = WeaponModel(s.chest, "bow_Holster", {0, 0.15f, -0.34f}, {0, 90, 35});
  BowParts(bowHolster->transform());
  GameObject* rifleHand = WeaponModel(s.rightHand, "rifle_Hand", {0, -0.08f, 0}, {0, 0, 0});
  RifleParts(rifleHand->transform());
  GameObject* rifleHolster = WeaponModel(s.chest, "rifle_Holster", {-0.05f, 0.15f, -0.36f}, {-70, 0, -25});
  RifleParts(rifleHolster->transform());
  GameObject* pistolHand = WeaponModel(s.rightHand, "pistol_Hand", {0, -0.08f, 0}, {0, 0, 0});
  PistolParts(pistolHand->transform());
  // On the thigh bone rather than the hips, so the pistol swings with the leg.
  GameObject* pistolHolster = WeaponModel(s.rightUpperLeg, "pistol_Holster", {0.13f, -0.2f, 0}, {100, 0, 0});
  PistolParts(pistolHolster->transform());
  for (GameObject* hand : {swordHand, bowHand, rifleHand, pistolHand}) ShowRenderers(hand, false);
  w.sword_Hand = swordHand;
  w.sword_Holster = swordHolster;
  w.bow_Hand = bowHand;
  w.bow_Holster = bowHolster;
  w.rifle_Hand = rifleHand;
  w.rifle_Holster = rifleHolster;
  w.pistol_Hand = pistolHand;
  w.pistol_Holster = pistolHolster;
  return w;
}

// Without sphere, the shape that AddBurst gave the system stays.
ParticleSystem* Sparks(GameObject* go, Color color, float speed, float lifetime, int count, bool sphere) {
  ParticleSystem* ps = AddBurst(go, color, speed, lifetime, 0.35f, count);
  if (sphere) ps->shape.shapeType = ParticleSystemShapeType::Sphere;
  return ps;
}

// An effect on the robot that an event shows and that goes by itself.
GameObject* ShownEffect(Transform* parent, const char* name, Vector3 at, Color color, float speed, float seconds) {
  GameObject* go = GameObject::Create(name, parent);
  go->layer = kRagdollLayer;
  go->transform()->SetLocalPosition(at);
  // The particles live for 0.8 of the time the object is shown, so they are gone before it hides:
  // for the aura, 0.96 s of 1.2 s.
  Sparks(go, color, speed, seconds * 0.8f, 40, true);
  go->AddComponent<TimedHide>()->lifetime = seconds;
  // Hidden until an event activates it, so nothing bursts when the robot is built.
  go->SetActive(false);
  return go;
}

// A template the events clone into the world; the clone removes itself.
GameObject* ClonedEffect(const char* name, Color color, float speed, int count, Vector3 euler) {
  GameObject* go = GameObject::CreateTemplate(name);
  go->transform()->SetEulerAngles(euler);
  // An effect without a turn has no direction and spreads as a sphere; one with a turn keeps the
  // burst's own shape. The shockwave is of the first kind, the sparks, turned -90 degrees about x
  // to face up, of the second.
  Sparks(go, color, speed, 0.7f, count, euler == Vector3());
  // Longer than the particles' 0.7 s, so the clone is not removed while they still show.
  go->AddComponent<TimedDestroy>()->lifetime = 1.5f;
  return go;
}

// The power moves' effects, shown by the events of their clips.
void PowerMoveEffects(GameObject* robot, const Skeleton& s) {
  auto* events = robot->AddComponent<Vexa_EffectEvent>();
  Transform* root = robot->transform();
  events->CharacterEffect = ShownEffect(root, "PowerAura", {0, 1.0f, 0}, Color(0.3f, 0.85f, 1.0f, 1), 2.5f, 1.2f);
  events->CharacterEffect2 = ShownEffect(s.rightHand, "FistGlow", {0, -0.08f, 0}, Color(1.0f, 0.6f, 0.15f, 1), 1.2f, 1.0f);
  events->AdditionalEffect = ShownEffect(root, "PowerDust", {0, 0.1f, 0}, Color(0.7f, 0.65f, 0.55f, 0.8f), 6.0f, 1.0f);
  GameObject* attach = GameObject::Create("PowerAttach", root);
  attach->transform()->SetLocalPosition({0, 0.1f, 0.9f});
  events->AttachPoint = attach->transform();
  events->Effect = ClonedEffect("PowerShockwave", Color(1.0f, 0.85f, 0.3f, 1), 14.0f, 90, {});
  events->FlyingEffectTemplate = ClonedEffect("PowerSparks", Color(0.5f, 0.9f, 1.0f, 1), 5.0f, 30, {-90, 0, 0});
  // The moves' damage window round the robot, on a layer of its own that
  // meets only the enemies' hit volumes: on the robot's own object it would
  // count as the robot's body for the water, the hints and the pick-ups.
  GameObject* window = GameObject::Create("PowerMoveWindow", root);
  window->layer = GameLayers::kPowerMove;
  window->transform()->SetLocalPosition({0, 1.0f, 0.5f});
  auto* sphere = window->AddComponent<SphereCollider>();
  // With its centre 0.5 ahead of the robot, the window reaches 3.0 in front and 2.0 behind.
  sphere->SetRadius(2.5f);
  sphere->SetIsTrigger(true);
  // Starts closed, so standing near an enemy does no damage. The effect events get this collider
  // below to work the window.
  sphere->SetEnabled(false);
  window->AddComponent<WindowDamage>();
  events->damageWindow = sphere;
}

// One body per limb, kinematic while the animation drives them, joined to the
// body above: the spine and the neck, shoulders and hips as ball-sockets,
// elbows and knees as hinges. The hips' body is the root bone's.
void RagdollJoints(const Skeleton& s, Rigidbody* hips) {
  // Bodies go on the same objects as the limb shapes. Hands and feet get none, so their colliders
  // move with the forearm and the shin.
  auto body = [](Transform* bone, float mass) {
    auto* rb = bone->gameObject()->AddComponent<Rigidbody>();
    rb->SetMass(mass);
    rb->SetIsKinematic(true);
    rb->angularDrag = 0.5f;
    return rb;
  };
  // The axis is the one the limb twists about and should run along the bone: up for chest and
  // head, down for arms and thighs, which hang along -y. Limits are in degrees.
  auto socket = [](Rigidbody* rb, Rigidbody* to, Vector3 axis, Vector3 swingAxis, float swing1, float swing2,
                   float twist) {
    auto* j = rb->gameObject()->AddComponent<BallSocketJoint>();
    j->connectedBody = to;
    j->axis = axis;
    j->SetSwingAxis(swingAxis);
    j->swingLimit1 = swing1;
    j->swingLimit2 = swing2;
    j->twistLimit = twist;
  };
  // Turns about the bone's x. A positive angle swings a hanging limb backward and a negative one
  // forward, which is why the elbow's range lies below zero and the knee's above it.
  auto hinge = [](Rigidbody* rb, Rigidbody* to, float lo, float hi) {
    auto* j = rb->gameObject()->AddComponent<HingeJoint>();
    j->connectedBody = to;
    j->axis = {1, 0, 0};
    j->useLimits = true;
    j->minAngle = lo;
    j->maxAngle = hi;
  };
  // Joined straight to the hips, passing over the spine bone, which has no body of its own.
  Rigidbody* chest = body(s.chest, 2.5f);
  // The spine bends where it leaves the hips; its shape rides with them.
  socket(chest, hips, {0, 1, 0}, {1, 0, 0}, 30, 25, 20);
  Rigidbody* head = body(s.head, 0.8f);
  socket(head, chest, {0, 1, 0}, {1, 0, 0}, 40, 30, 35);
  for (int side = 0; side < 2; ++side) {
    Rigidbody* upperArm = body(s.upperArm[side], 0.7f);
    socket(upperArm, chest, {0, -1, 0}, {1, 0, 0}, 80, 70, 40);
    Rigidbody* lowerArm = body(s.lowerArm[side], 0.6f);
    // The forearm folds forward up to a right angle and a half, never back.
    hinge(lowerArm, upperArm, -135, 0);
    Rigidbody* upperLeg = body(s.upperLeg[side], 1.2f);
    socket(upperLeg, hips, {0, -1, 0}, {1, 0, 0}, 70, 45, 30);
    Rigidbody* lowerLeg = body(s.lowerLeg[side], 0.9f);
    // The knee folds backward only.
    hinge(lowerLeg, upperLeg, 0, 135);
  }
}

}  // namespace

// Uses the same bones, avatar and base controller as the playable robot, so it moves alike, but
// has no rigidbodies, camera or controls. The weapons are built for their looks in the holsters,
// and their references are dropped.
GameObject* BuildRobotFigure(Transform* parent) {
  GameObject* figure = GameObject::Create("RobotFigure", parent);
  const Skeleton s = BuildBody(figure->transform());
  BuildWeapons(s);
  auto* animator = figure->AddComponent<Animator>();
  animator->SetAvatar(RobotAvatar());
  animator->SetRuntimeAnimatorController(GetRobotControllers().baseC);
  // Stands on the stage: the controller leaves the idle only for the air.
  animator->SetBool("Grounded", true);
  return figure;
}

// Gives null both for a null robot and for one without this behaviour, so callers need a single
// check.
RobotGunHand* RobotGunHand::On(GameObject* robot) { return robot ? robot->GetComponent<RobotGunHand>() : nullptr; }

// The index counts only for the blaster. With a rifle or pistol drawn, each index gives that gun's
// one muzzle, so two spawns meet there; with the blaster, 0 is the back barrel and 1 the front. An
// index outside the blaster's list gives null.
Transform* RobotGunHand::ActiveMuzzle(int i) const {
  // The gun the robot holds: its rifle or pistol when drawn, else the blaster.
  auto drawn = [](const Ref<GameObject>& model) {
    if (!model || !model->activeInHierarchy()) return false;
    // The first renderer speaks for the whole model, since ShowRenderers switches them together.
    // Being active is not enough, as hidden hand models stay active.
    const Renderer* r = model->GetComponentInChildren<Renderer>();
    return r && r->enabled;
  };
  // A drawn gun whose muzzle was not found is passed over, and the search goes on to the next one.
  if (drawn(rifle) && rifleMuzzle) return rifleMuzzle.get();
  if (drawn(pistol) && pistolMuzzle) return pistolMuzzle.get();
  if (i < 0 || static_cast<std::size_t>(i) >= blaster.size()) return nullptr;
  return blaster[static_cast<std::size_t>(i)].get();
}

// Asks for muzzle 0 and compares it with the first barrel, so it is false as soon as a rifle or
// pistol takes over, and also when no blaster was set.
bool RobotGunHand::blasterInUse() const {
  Transform* m = ActiveMuzzle(0);
  return m && !blaster.empty() && m == blaster.front().get();
}

void RobotGunHand::Update() {
  Animator* a = animator.get();
  if (!a || !a->enabled()) return;
  const int layer = a->GetLayerIndex(kLayer);
  // Layer 0 is the base layer, whose weight must not be faded; a lower index means the controller
  // has no such layer.
  if (layer <= 0) return;
  // The left arm comes up to aim the blaster while the trigger is held.
  const bool aiming = Input::GetButton("Fire") && blasterInUse();
  // The weight moves by 6 a second, so the arm takes about 0.17 s to come up and as long to go
  // down. Drawing a gun with the trigger held lowers it too, as the blaster is then no longer in
  // use.
  const float w = Mathf::MoveTowards(a->GetLayerWeight(layer), aiming ? 1.0f : 0.0f, Time::deltaTime * 6.0f);
  a->SetLayerWeight(layer, w);
}

// Works after the frame's updates, so shots leave from where the arm is now and not from its last
// pose. BuildRobot leaves spawns empty, and until they are set this does nothing. A spawn without
// a muzzle keeps its last place.
void RobotGunHand::LateUpdate() {
  for (std::size_t i = 0; i < spawns.size(); ++i) {
    Transform* spawn = spawns[i].get();
    Transform* muzzle = ActiveMuzzle(static_cast<int>(i));
    if (!spawn || !muzzle) continue;
    spawn->SetPositionAndRotation(muzzle->position(), muzzle->rotation());
  }
}

void RobotGunHand::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("blaster", blaster);
  d.Field("rifle", rifle);
  d.Field("rifleMuzzle", rifleMuzzle);
  d.Field("pistol", pistol);
  d.Field("pistolMuzzle", pistolMuzzle);
  d.Field("spawns", spawns);
  d.Field("animator", animator);
  d.Property("blasterInUse", &RobotGunHand::blasterInUse);
}

// Looks the sound up by name at each call and stays silent when there is no source.
void RobotSounds::WeaponSound(std::string clip) {
  if (AudioSource* s = gear.get()) s->PlayOneShot(AssetLibrary::FindSound(clip));
}

void RobotSounds::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("gear", gear);
  d.Operation("WeaponSound", &RobotSounds::WeaponSound);
}

// The position is where the feet stand. The camera is created under cameraRig, not under the
// robot, so it does not go away with it. The order matters: the skeleton comes first, then the
// hips' body, to which the joints attach, and the weapons before the gun hand and the shooter,
// which refer to them.
GameObject* BuildRobot(Scene& scene, const Vector3& position, WeaponState weapon, Transform* cameraRig) {
  (void)scene;
  GameObject* robot = GameObject::Create("Robot");
  // Built inactive, so the behaviours wake with every part and setting in place.
  robot->SetActive(false);
  robot->SetTag("Player");
  robot->layer = kPlayerLayer;
  robot->transform()->SetPosition(position);

  auto* body = robot->AddComponent<Rigidbody>();
  body->SetMass(3.0f);
  auto* capsule = robot->AddComponent<CapsuleCollider>();
  capsule->SetRadius(0.35f);
  capsule->SetHeight(1.9f);
  // Half the height of 1.9, so the capsule's bottom is at the object's origin.
  capsule->SetCenter({0, 0.95f, 0});

  const Skeleton s = BuildBody(robot->transform());
  auto* hipsBody = s.hips->gameObject()->AddComponent<Rigidbody>();
  hipsBody->SetMass(3.0f);
  // Follows the animation like the limbs do; otherwise the hips would fall away from the moving
  // root.
  hipsBody->SetIsKinematic(true);
  RagdollJoints(s, hipsBody);
  // The limbs never meet one another (the ragdoll's joints hold them apart).
  Physics::IgnoreLayerCollision(kRagdollLayer, kRagdollLayer, true);

  // Its own object, not a child: the form switch moves and shows it while the
  // robot is away.
  GameObject* camObject = GameObject::Create("RobotCamera", cameraRig);
  camObject->SetTag("MainCamera");
  // Set in world space, so the rig's own place does not shift it: 4.8 behind and 2.6 above the
  // robot, looking slightly down.
  camObject->transform()->SetPositionAndRotation(position + Vector3(0, 2.6f, -4.8f), Quaternion::Euler(8, 0, 0));
  auto* camera = camObject->AddComponent<Camera>();
  camera->fieldOfView = 70.0f;
  camera->farClipPlane = 600.0f;
  // Clears the minimap's bit, so markers on that layer stay out of the main view.
  camera->cullingMask &= ~(1 << Minimap::kLayer);

  const RobotControllers& controllers = GetRobotControllers();
  auto* animator = robot->AddComponent<Animator>();
  animator->SetAvatar(RobotAvatar());
  animator->SetRuntimeAnimatorController(controllers.baseC);
  animator->cullingMode = AnimatorCullingMode::CullUpdateTransforms;

  // IgnoreRaycastLayer is already a mask, while kRagdollLayer is an index and must be shifted: 1
  // << 8 = 256. Leaving the ragdoll layer out keeps the robot's own limbs and weapons from
  // counting as ground.
  const int32_t notOwnParts = ~(Physics::IgnoreRaycastLayer | (1 << kRagdollLayer));
  auto* heroCamera = robot->AddComponent<HeroCamera>();
  heroCamera->cam = camObject->transform();
  heroCamera->headBone = s.head;
  // Also drops the player layer, as the robot's capsule surrounds the point the camera follows and
  // would block it.
  heroCamera->collisionLayers = notOwnParts & ~(1 << kPlayerLayer);

  auto* ctrl = robot->AddComponent<HeroCtrl>();
  ctrl->animCtrl.baseC = controllers.baseC;
  ctrl->animCtrl.swim = controllers.swim;
  ctrl->animCtrl.fly = controllers.fly;
  ctrl->rootBone = s.hips;
  ctrl->weapons = BuildWeapons(s);
  ctrl->weaponState = weapon;
  ctrl->groundLayers = notOwnParts;
  ctrl->wallRunLayers = notOwnParts & ~(1 << kPlayerLayer);

  PowerMoveEffects(robot, s);
  auto* gunHand = robot->AddComponent<RobotGunHand>();
  // Back barrel first: the order decides which spawn gets which barrel, and blasterInUse compares
  // with the first entry.
  gunHand->blaster = {s.blaster[0], s.blaster[1]};
  gunHand->rifle = ctrl->weapons.rifle_Hand;
  // Null if the model has no child of that name; ActiveMuzzle then treats the rifle as not drawn.
  gunHand->rifleMuzzle = ctrl->weapons.rifle_Hand->transform()->Find("Muzzle");
  gunHand->pistol = ctrl->weapons.pistol_Hand;
  gunHand->pistolMuzzle = ctrl->weapons.pistol_Hand->transform()->Find("Muzzle");
  gunHand->animator = animator;
  GameObject* gear = GameObject::Create("Gear", robot->transform());
  gear->layer = kPlayerLayer;
  gear->transform()->SetLocalPosition({0, 1.2f, 0});
  auto* gearSource = gear->AddComponent<AudioSource>();
  gearSource->playOnAwake = false;
  // Fully placed in space, so weapon sounds come from the robot and not evenly from both sides.
  gearSource->spatialBlend = 1.0f;
  gearSource->minDistance = 8.0f;
  gearSource->maxDistance = 60.0f;
  gear->AddComponent<Volume>()->sound = true;
  robot->AddComponent<RobotSounds>()->gear = gearSource;
  robot->AddComponent<PlayerHealth>();
  auto* shooter = robot->AddComponent<Shooter>();
  // The rifle hangs from the right hand, so the left hand's target travels with it.
  shooter->leftHandTarget = ctrl->weapons.rifle_Hand->transform();

  // Wakes the behaviours, so whatever they read on waking has to be set above this.
  robot->SetActive(true);
  return robot;
}

}  // namespace ironshift
