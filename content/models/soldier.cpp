/*
 * Makes soldiers in code: their body parts, their animation clips, the skinned model and the
 * sounds they give off. BuildSoldierModel hangs shared parts on a fresh skeleton, merges them into
 * one renderer and adds two audio sources driven by SoldierSounds. The clips are built from key
 * poses and carry named events, and those for steps, shots, swings and falls bear the names of
 * SoldierSounds' operations. ApplySoldierClips puts the clips into an animator controller by state
 * name. A step's sound is chosen from the ground under the soldier, by its tag first and then by
 * its object's name.
 */
#include "content/models/soldier.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "content/assets/asset_library.h"
#include "content/city/city.h"
#include "content/models/model_kit.h"
#include "engine/audio/audio_source.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"

namespace ironshift {

namespace {

namespace mc = model_colors;

const Color kUniform{0.24f, 0.26f, 0.22f, 1.0f};
const Color kUniformDark{0.17f, 0.18f, 0.16f, 1.0f};
const Color kBoot{0.1f, 0.08f, 0.07f, 1.0f};
const Color kGlove{0.08f, 0.08f, 0.09f, 1.0f};
const Color kPack{0.2f, 0.22f, 0.17f, 1.0f};
// Layer 1 is tinted by the team colour; these shade it.
const Color kTeam = mc::kWhite;
const Color kTeamShade{0.78f, 0.78f, 0.78f, 1.0f};

std::shared_ptr<Material> TeamPaint(Color team) { return ModelTint("SoldierTeam", team); }

// The meshes of every part, made once and shared by every soldier.
struct SoldierMeshes {
  // Gathered into each soldier's one skinned mesh; the flash is its own.
  PartMesh pelvis, abdomen, torso, neck, head, upperArm[2], lowerArm, hand, thigh, shin, boot;
  // Modelled along +z from the grip at the origin, except the shield, which is placed straight on
  // the forearm.
  PartMesh rifle, baton, shield;
  std::shared_ptr<Mesh> flash;

  // Each part is laid out round its own bone's origin, limbs reaching down -y: the thigh is
  // centred at -0.21 and 0.42 long, so it runs from the joint to -0.42. Changing a limb's length
  // here does not move the next joint.
  SoldierMeshes() {
    pelvis = PartMesh()
                 .Box({0, 0, 0}, {0.34f, 0.18f, 0.22f}, kUniform)
                 .Box({0, 0.08f, 0}, {0.36f, 0.06f, 0.24f}, kUniformDark)
                 .Box({-0.12f, 0.07f, 0.12f}, {0.08f, 0.09f, 0.05f}, kPack)
                 .Box({0.12f, 0.07f, 0.12f}, {0.08f, 0.09f, 0.05f}, kPack);
    abdomen = PartMesh().Box({0, 0.1f, 0}, {0.3f, 0.22f, 0.2f}, kUniform);
    // The vest and the pack give the body its bulk against the sky.
    torso = PartMesh()
                .Box({0, 0.13f, 0}, {0.4f, 0.32f, 0.24f}, kUniform)
                .Taper({0, 0.14f, 0.01f}, {0.44f, 0.28f}, {0.48f, 0.3f}, 0.34f, kTeam, 0.0f, {}, PartMesh::kTinted)
                .Box({0, 0.12f, 0.16f}, {0.3f, 0.18f, 0.04f}, kTeamShade, {}, PartMesh::kTinted)
                .Box({-0.09f, 0.06f, 0.185f}, {0.08f, 0.08f, 0.03f}, kPack)
                .Box({0.09f, 0.06f, 0.185f}, {0.08f, 0.08f, 0.03f}, kPack)
                .Box({0, 0.14f, -0.21f}, {0.34f, 0.34f, 0.16f}, kPack)
                .Box({0, 0.33f, -0.2f}, {0.3f, 0.06f, 0.12f}, kUniformDark)
                .Box({0.12f, 0.5f, -0.24f}, {0.015f, 0.36f, 0.015f}, mc::kFrame)
                .Box({0, 0.3f, 0}, {0.26f, 0.06f, 0.22f}, kUniform);
    neck = PartMesh().Cylinder({0, 0.03f, 0}, 0.06f, 0.12f, 6, mc::kSkin);
    head = PartMesh()
               .Ball({0, 0.1f, 0.01f}, 0.11f, mc::kSkin)
               .Taper({0, 0.19f, -0.005f}, {0.27f, 0.3f}, {0.21f, 0.23f}, 0.13f, kTeam, 0.0f, {}, PartMesh::kTinted)
               .Box({0, 0.125f, 0}, {0.29f, 0.03f, 0.32f}, kTeamShade, {}, PartMesh::kTinted)
               .Box({0, 0.14f, 0.1f}, {0.2f, 0.045f, 0.05f}, mc::kGlass);
    // The shoulder piece sits 0.02 outward, so the upper arms differ by side; the other limb parts
    // are symmetrical and serve both.
    for (int s = 0; s < 2; ++s) {
      const float side = s == 0 ? -1.0f : 1.0f;
      upperArm[s] = PartMesh()
                        .Box({0.02f * side, 0.0f, 0}, {0.16f, 0.11f, 0.18f}, kTeamShade, {}, PartMesh::kTinted)
                        .Box({0, -0.14f, 0}, {0.12f, 0.28f, 0.13f}, kUniform);
    }
    lowerArm = PartMesh().Box({0, -0.12f, 0}, {0.11f, 0.25f, 0.12f}, kUniform);
    hand = PartMesh().Box({0, -0.05f, 0.01f}, {0.09f, 0.1f, 0.1f}, kGlove);
    thigh = PartMesh().Box({0, -0.21f, 0}, {0.17f, 0.42f, 0.19f}, kUniform);
    shin = PartMesh()
               .Box({0, -0.21f, 0}, {0.14f, 0.4f, 0.15f}, kUniform)
               .Box({0, -0.02f, 0.075f}, {0.13f, 0.12f, 0.05f}, kTeamShade, {}, PartMesh::kTinted)
               .Box({0, -0.36f, 0}, {0.15f, 0.1f, 0.16f}, kBoot);
    boot = PartMesh().Box({0, -0.015f, 0.05f}, {0.13f, 0.09f, 0.28f}, kBoot);
    // Along +z with the grip at the origin, a little large so it reads from afar.
    rifle = PartMesh()
                .Box({0, 0.05f, 0.12f}, {0.07f, 0.1f, 0.44f}, mc::kFrame)
                .Box({0, 0.06f, 0.42f}, {0.06f, 0.07f, 0.2f}, mc::kDarkSteel)
                .Cylinder({0, 0.065f, 0.62f}, 0.02f, 0.24f, 6, mc::kDarkSteel, {90, 0, 0})
                .Box({0, 0.03f, -0.19f}, {0.05f, 0.11f, 0.22f}, mc::kFrame)
                .Box({0, -0.07f, 0.16f}, {0.045f, 0.15f, 0.07f}, mc::kDarkSteel, {-12, 0, 0})
                .Box({0, -0.04f, 0.0f}, {0.04f, 0.1f, 0.05f}, mc::kFrame, {15, 0, 0})
                .Box({0, 0.12f, 0.1f}, {0.04f, 0.04f, 0.14f}, mc::kDarkSteel);
    baton = PartMesh()
                .Cylinder({0, 0, 0.0f}, 0.03f, 0.14f, 6, kGlove, {90, 0, 0})
                .Cylinder({0, 0, 0.32f}, 0.025f, 0.5f, 6, mc::kFrame, {90, 0, 0})
                .Box({0, 0, 0.08f}, {0.09f, 0.03f, 0.03f}, mc::kDarkSteel);
    // Held on the forearm, its face toward the front of the hand.
    shield = PartMesh()
                 .Box({0, 0, 0.05f}, {0.5f, 0.72f, 0.04f}, kTeam, {}, PartMesh::kTinted)
                 .Box({0, 0.17f, 0.075f}, {0.3f, 0.1f, 0.02f}, mc::kGlass)
                 .Box({0, -0.1f, 0.075f}, {0.46f, 0.04f, 0.02f}, kTeamShade, {}, PartMesh::kTinted);
    // Built as a mesh of its own, since it is switched on and off apart from the body. Its two
    // crossed boxes reach from z 0 to 0.16, starting at the muzzle.
    flash = PartMesh()
                .Box({0, 0, 0.08f}, {0.05f, 0.16f, 0.16f}, mc::kWhite)
                .Box({0, 0, 0.08f}, {0.16f, 0.05f, 0.16f}, mc::kWhite)
                .Build("MuzzleFlashStar");
  }
};

// Built on the first call and kept for the program's life; soldiers only read from it.
const SoldierMeshes& Meshes() {
  static const SoldierMeshes meshes;
  return meshes;
}

// ---- poses ------------------------------------------------------------------

// The rifle held low across the body, muzzle down and forward: at rest and
// on patrol. (Arm angles found by reaching the grip and the handguard.)
HumanPose LowReady() {
  return HumanPose()
      .R("RightUpperArm", 20, -20, 0)
      .R("RightLowerArm", -85)
      .R("LeftUpperArm", -30, -18, 35)
      .R("LeftLowerArm", -8)
      .R("head", 2);
}

// The rifle raised to the shoulder, level, pointing ahead; the body turned a
// little behind it.
HumanPose Aim() {
  // The head's -22 about y cancels the chest's 22, so the face stays on the target while the
  // shoulders turn.
  return HumanPose()
      .R("RightUpperArm", -4, -25, -20)
      .R("RightLowerArm", -95)
      .R("LeftUpperArm", 0, -48, 65)
      .R("LeftLowerArm", -50)
      .R("Chest", 0, 22, 0)
      .R("Spine", 4)
      .R("head", 4, -22, 0)
      .R("LeftUpperLeg", -14)
      .R("LeftLowerLeg", 12)
      .R("RightUpperLeg", 10)
      .R("RightLowerLeg", 8)
      .R("LeftFoot", 3)
      .Down(-0.03f);
}

HumanPose Recoil() {
  // Starts from Aim and adds small offsets, so a change to the aiming stance carries over and the
  // kick returns to the same place.
  HumanPose p = Aim();
  p.Add("RightUpperArm", -7).Add("LeftUpperArm", -5).Add("Chest", -4).Add("head", -3);
  return p;
}

// A walking or running cycle, the arms kept on the rifle.
std::shared_ptr<AnimationClip> Gait(const std::string& name, float period, float swing, float knee, float lean,
                                    float bob, const HumanPose& arms, float armBob) {
  // Both feet down, the legs at full stretch: s = 1 has the left leg in front. The walk (swing 26,
  // knee 42) then gives thighs of -26 and 26, a leading knee of 4 and a trailing one of 21. The
  // body is at its lowest here.
  auto contact = [&](float s) {
    HumanPose p = arms;
    p.Add("Spine", lean).Add("Chest", lean * 0.3f).Add("head", -lean * 0.5f);
    p.R("LeftUpperLeg", -swing * s).R("RightUpperLeg", swing * s);
    p.R("LeftLowerLeg", s > 0 ? 4 : knee * 0.5f).R("RightLowerLeg", s > 0 ? knee * 0.5f : 4);
    p.R("LeftFoot", s > 0 ? swing * 0.4f : -swing * 0.3f).R("RightFoot", s > 0 ? -swing * 0.3f : swing * 0.4f);
    p.Add("RightUpperArm", armBob * s).Add("LeftUpperArm", -armBob * s);
    p.Add("Hips", 0, 4 * s, 0);
    p.Down(-bob);
    return p;
  };
  // One leg swings past the other at the body's highest point: s = 1 bends the left knee fully
  // while the right one stands at 6.
  auto passing = [&](float s) {
    HumanPose p = arms;
    p.Add("Spine", lean).Add("Chest", lean * 0.3f).Add("head", -lean * 0.5f);
    p.R("LeftUpperLeg", s > 0 ? -swing * 0.15f : swing * 0.1f).R("RightUpperLeg", s > 0 ? swing * 0.1f : -swing * 0.15f);
    p.R("LeftLowerLeg", s > 0 ? knee : 6).R("RightLowerLeg", s > 0 ? 6 : knee);
    p.R("LeftFoot", s > 0 ? 10 : 0).R("RightFoot", s > 0 ? 0 : 10);
    p.Down(bob);
    return p;
  };
  // Left foot in front, right leg swinging through, right foot in front, left leg swinging
  // through, then the first pose again, so that the loop closes without a jump. Swapping the signs
  // of the passing poses would bend the standing leg.
  auto clip = MakeHumanClip(name, period, true,
                            {{0.0f, contact(1)},
                             {period * 0.25f, passing(-1)},
                             {period * 0.5f, contact(-1)},
                             {period * 0.75f, passing(1)},
                             {period, contact(1)}});
  // The foot that lands at each contact.
  clip->AddEvent(0.01f, "FootStep", Value(0));
  // Half a cycle after the left foot's event; in the 0.9 second walk they fall at 0.01 and 0.46.
  // The value reaches SoldierSounds::FootStep as the foot, 0 left and 1 right.
  clip->AddEvent(period * 0.5f + 0.01f, "FootStep", Value(1));
  return clip;
}

// Aimed, a kick at the shot, aimed again and held until the next: one shot a
// loop, so a loop as long as the gun's interval sounds each shot it fires.
std::shared_ptr<AnimationClip> ShootClip(float seconds) {
  // The last key is kept past 0.16 so the key times go on rising even for a fast gun. At 10 shots
  // a second it sits at 0.17 while the length set below is 0.1, so the loop still matches the gun.
  auto clip = MakeHumanClip("Shoot", seconds, true,
                            {{0, Aim()}, {0.04f, Recoil()}, {0.16f, Aim()}, {std::max(seconds, 0.17f), Aim()}});
  clip->SetLength(seconds);
  clip->AddEvent(0.005f, "Shot");
  return clip;
}

SoldierClips MakeClips() {
  SoldierClips c;
  // Two breaths' worth of poses and a glance aside; the clip begins and ends on breatheIn so it
  // loops smoothly.
  HumanPose breatheIn = LowReady(), breatheOut = LowReady(), look = LowReady();
  breatheIn.Add("Chest", 2).R("LeftUpperLeg", -3).R("RightUpperLeg", 3).R("RightLowerLeg", 4);
  breatheOut.Add("Chest", -1).R("LeftUpperLeg", -3).R("RightUpperLeg", 3).R("RightLowerLeg", 4).Down(-0.012f);
  // The glance starts from the breathed-out stance, so only the head and chest move on from it,
  // and holding it from 2.8 to 3.4 makes the soldier pause before turning back.
  look = breatheOut;
  look.Add("head", 0, 18, 0).Add("Chest", 0, 6, 0);
  c.idle = MakeHumanClip("Idle", 4.0f, true,
                         {{0, breatheIn}, {1.0f, breatheOut}, {2.0f, breatheIn}, {2.8f, look}, {3.4f, look}, {4.0f, breatheIn}});

  c.walk = Gait("Walk", 0.9f, 26, 42, 3, 0.025f, LowReady(), 4);
  HumanPose carry = LowReady();
  // Bends both elbows further than in the walk, drawing the rifle in for the run.
  carry.Add("RightLowerArm", -10).Add("LeftLowerArm", -15);
  c.run = Gait("Run", 0.62f, 44, 85, 12, 0.05f, carry, 8);

  HumanPose sway = Aim();
  sway.Add("Chest", 1, 2, 0);
  c.aim = MakeHumanClip("Aim", 2.0f, true, {{0, Aim()}, {1.0f, sway}, {2.0f, Aim()}});

  // A stock rate of three shots a second; SoldierShootClip makes loops for other rates.
  c.shoot = ShootClip(1.0f / 3.0f);

  // The baton raised high, the shield held before the body.
  HumanPose guard = HumanPose()
                        .R("RightUpperArm", -150, 0, 25)
                        .R("RightLowerArm", -45)
                        .R("LeftUpperArm", -50, 0, 15)
                        .R("LeftLowerArm", -100)
                        .R("Chest", 0, 15, 0)
                        .R("LeftUpperLeg", -16)
                        .R("LeftLowerLeg", 18)
                        .R("RightUpperLeg", 12)
                        .R("RightLowerLeg", 12)
                        .Down(-0.05f);
  HumanPose strike = guard;
  // Begins as a copy of guard, so the joints not named here, the shield arm among them, stay as
  // they were.
  strike.R("RightUpperArm", -35, 0, 5).R("RightLowerArm", -8).R("Chest", 8, -28, 0).R("Spine", 12);
  strike.R("LeftUpperLeg", -30).R("LeftLowerLeg", 30).R("RightUpperLeg", 18).Down(-0.1f);
  // A blow a second: the swing heard as the baton comes down, the strike
  // where it lands.
  c.melee = MakeHumanClip("Melee", 1.0f, true, {{0, guard}, {0.24f, strike}, {0.42f, strike}, {1.0f, guard}});
  c.melee->AddEvent(0.14f, "Swing");
  c.melee->AddEvent(0.24f, "Strike");

  HumanPose jolt = LowReady();
  jolt.R("Spine", -16).R("Chest", -10, -8, 0).R("head", -22, 10, 0);
  jolt.Add("RightUpperArm", 10, 0, 18).Add("LeftUpperArm", 10, 0, -18);
  jolt.R("LeftUpperLeg", 8).R("RightUpperLeg", -6).R("RightLowerLeg", 14).Down(-0.05f);
  // Starts and ends in LowReady, the stance that idle and walk are built on, with the jolt reached
  // quickly at 0.08 and let go slowly.
  c.hit = MakeHumanClip("Hit", 0.45f, false, {{0, LowReady()}, {0.08f, jolt}, {0.45f, LowReady()}});

  // Struck back, the knees go, the body falls on its back and lies still.
  HumanPose buckle = jolt;
  // Built on the jolt, so the spine, chest and head keep its backward bend while the legs fold.
  buckle.R("Hips", -25).R("LeftUpperLeg", -35).R("RightUpperLeg", -20).R("LeftLowerLeg", 75).R("RightLowerLeg", 60);
  buckle.R("RightUpperArm", -20, 0, 40).R("LeftUpperArm", -10, 0, -40).Down(-0.35f);
  HumanPose fallen = HumanPose()
                         .R("Hips", -88)
                         .R("Spine", -4)
                         .R("head", 12, 20, 0)
                         .R("LeftUpperLeg", -10, 0, -6)
                         .R("RightUpperLeg", -22, 0, 8)
                         .R("LeftLowerLeg", 8)
                         .R("RightLowerLeg", 30)
                         .R("LeftUpperArm", -20, 0, -70)
                         .R("RightUpperArm", -30, 0, 75)
                         .R("LeftLowerArm", -20)
                         .R("RightLowerArm", -35)
                         .Down(-0.86f);
  // Goes a little beyond the resting pose, hips at -95 against -88, so the body strikes the ground
  // at 0.82 and settles by 1.0. The BodyFall event shares that 0.82; move the two together.
  HumanPose landing = fallen;
  landing.R("Hips", -95).Down(-0.84f).Add("head", -12);
  c.die = MakeHumanClip("Die", 1.4f, false,
                        {{0, LowReady()}, {0.12f, jolt}, {0.45f, buckle}, {0.82f, landing}, {1.0f, fallen}, {1.4f, fallen}});
  c.die->AddEvent(0.82f, "BodyFall");
  return c;
}

}  // namespace

// One set shared by all callers, so editing a clip taken from here changes it for every soldier
// using it.
const SoldierClips& GetSoldierClips() {
  static const SoldierClips clips = MakeClips();
  return clips;
}

std::shared_ptr<AnimationClip> SoldierClipFor(std::string_view state, bool melee) {
  const SoldierClips& c = GetSoldierClips();
  if (state == "Idle") return c.idle;
  if (state == "Walk") return c.walk;
  if (state == "Run") return c.run;
  if (state == "Aim") return c.aim;
  // A melee soldier's controller can keep its Shoot state: the state plays the baton blow instead.
  // Aim has no such swap.
  if (state == "Shoot") return melee ? c.melee : c.shoot;
  if (state == "Melee") return c.melee;
  if (state == "Hit") return c.hit;
  if (state == "Die" || state == "Death") return c.die;
  // A state of another name yields null, which ApplyTo takes as a sign to leave that state's
  // motion alone.
  return nullptr;
}

std::shared_ptr<AnimationClip> SoldierShootClip(float shotsPerSecond) {
  static std::map<int, std::shared_ptr<AnimationClip>> made;
  // Rates are cached by interval in whole milliseconds: 3 shots a second gives 333, so nearby
  // rates share a clip. The floor of 0.01 turns a zero or negative rate into a 100 second loop
  // instead of a division by zero.
  const int key = static_cast<int>(std::lround(1000.0f / std::max(shotsPerSecond, 0.01f)));
  auto& clip = made[key];
  // Made from the rounded key, not from the rate passed in, so a clip does not depend on which
  // caller asked first.
  if (!clip) clip = ShootClip(static_cast<float>(key) / 1000.0f);
  return clip;
}

namespace {
// Counts the states it changed and goes down into nested state machines, so states inside groups
// are reached too.
int ApplyTo(AnimatorStateMachine& machine, bool melee) {
  int n = 0;
  for (const auto& state : machine.states())
    if (auto clip = SoldierClipFor(state->name(), melee)) {
      state->SetMotion(clip);
      ++n;
    }
  for (const auto& inner : machine.stateMachines()) n += ApplyTo(*inner, melee);
  return n;
}
}  // namespace

// Changes the controller itself, on all its layers. A result of 0 means no state had a name
// SoldierClipFor knows.
int ApplySoldierClips(AnimatorController& controller, bool melee) {
  int n = 0;
  for (int i = 0; i < controller.layerCount(); ++i) n += ApplyTo(controller.layer(i).stateMachine(), melee);
  return n;
}

SoldierModel BuildSoldierModel(GameObject* soldier, const SoldierLook& look) {
  const SoldierMeshes& m = Meshes();
  const auto team = TeamPaint(look.team);
  SoldierModel out;
  out.model = GameObject::Create("Model", soldier->transform());
  out.model->layer = soldier->layer;
  HumanoidBones& b = out.bones;
  b = BuildHumanoidSkeleton(out.model->transform());
  // One skinned mesh for the whole soldier: each part follows its bone.
  SkinnedParts skin;
  // The skeleton must not be posed before skin.Build below: where the bones stand then becomes the
  // bind pose. Index 0 is the left side and 1 the right.
  skin.Add(b.hipsFrame, m.pelvis);
  skin.Add(b.spine, m.abdomen);
  skin.Add(b.chest, m.torso);
  skin.Add(b.neck, m.neck);
  skin.Add(b.head, m.head);
  for (int s = 0; s < 2; ++s) {
    skin.Add(b.upperArm[s], m.upperArm[s]);
    skin.Add(b.lowerArm[s], m.lowerArm);
    skin.Add(b.hand[s], m.hand);
    skin.Add(b.upperLeg[s], m.thigh);
    skin.Add(b.lowerLeg[s], m.shin);
    skin.Add(b.foot[s], m.boot);
  }
  // Weapons run along the forearm's line out of the fist.
  Transform* grip = AddPivot(b.hand[1], look.melee ? "BatonGrip" : "RifleGrip", {0, -0.06f, 0.02f}, {90, 0, 0});
  if (look.melee) {
    // The grip is no part of the skeleton, but SkinnedParts takes any transform as a bone, so the
    // weapon joins the body's single mesh and still follows the hand.
    skin.Add(grip, m.baton);
    out.muzzle = AddPivot(grip, "BatonTip", {0, 0, 0.58f});
    // On the outside of the forearm, which faces the enemy when it is raised.
    skin.Add(b.lowerArm[0], m.shield, {0, -0.16f, -0.09f}, {0, 180, 0});
  } else {
    skin.Add(grip, m.rifle);
    // The barrel is centred at z 0.62 and 0.24 long, so it ends at 0.74 and the muzzle sits just
    // beyond it, at the barrel's height.
    out.muzzle = AddPivot(grip, "Muzzle", {0, 0.065f, 0.76f});
    out.muzzleFlash = AddSolid(out.muzzle, "MuzzleFlash", m.flash, ModelGlow("MuzzleFlash", Color(1.0f, 0.85f, 0.35f, 1.0f)));
    // Hidden until SoldierSounds::Shot shows it.
    out.muzzleFlash->SetActive(false);
  }
  // Round the hips, reaching the head, the feet and a raised baton.
  skin.Build(out.model, b.hips, look.melee ? "SoldierMelee" : "SoldierRifleman", team,
             Bounds({0, 0, 0}, {2.6f, 2.6f, 2.6f}));

  // Each on a child of its own, so each can carry the player's sound volume.
  auto source = [&](const char* name, float height, float minDistance, float maxDistance, AudioRolloffMode rolloff) {
    GameObject* go = GameObject::Create(name, soldier->transform());
    go->layer = soldier->layer;
    go->transform()->SetLocalPosition({0, height, 0});
    auto* s = go->AddComponent<AudioSource>();
    // Silent until an animation event plays something through it; spatialBlend 1 places the sound
    // fully in the world.
    s->playOnAwake = false;
    s->spatialBlend = 1.0f;
    s->minDistance = minDistance;
    s->maxDistance = maxDistance;
    s->rolloffMode = rolloff;
    return s;
  };
  out.sounds = soldier->AddComponent<SoldierSounds>();
  // Footsteps carry a street's width; shots across the district.
  out.sounds->steps = source("Steps", 0.1f, 3.0f, 30.0f, AudioRolloffMode::Linear);
  out.sounds->gear = source("Gear", 1.3f, 10.0f, 250.0f, AudioRolloffMode::Logarithmic);
  out.sounds->muzzleFlash = out.muzzleFlash;
  out.sounds->melee = look.melee;
  return out;
}

// ---- sounds -----------------------------------------------------------------

const char* FootstepSoundUnder(const Vector3& position) {
  // The ray starts 0.6 above the given point and is 2 long, so it reaches 1.4 below it and still
  // finds ground that the feet have sunk into slightly. Triggers count as ground here, and finding
  // nothing falls back to asphalt.
  RaycastHit hit;
  if (!Physics::Raycast(position + Vector3(0, 0.6f, 0), Vector3::down(), hit, 2.0f, Physics::AllLayers,
                        QueryTriggerInteraction::Collide) ||
      !hit.collider)
    return "footstep_asphalt";
  // The ground's tag where the city gives one, as the robot's sensors read it.
  if (const char* byTag = FootstepSoundForTag(hit.collider->gameObject()->tag(), hit.point.y)) return byTag;
  const std::string& name = hit.collider->gameObject()->name;
  // Order matters from here on: the first match wins, so a name holding both Water and Metal
  // sounds as water.
  if (name.find("Water") != std::string::npos || name == "CanalBed") return "footstep_water";
  if (name == "Tank" || name.find("Metal") != std::string::npos) return "footstep_metal";
  if (name == "Hedge") return "footstep_grass";
  if (name == "Slab") {
    // The park's block is lawn but for the two paths across it.
    const Vector3 park = CityPlan::BlockCenter(CityPlan::kParkI, CityPlan::kParkJ);
    const float dx = std::fabs(hit.point.x - park.x), dz = std::fabs(hit.point.z - park.z);
    const float half = CityPlan::kBlock / 2.0f;
    // Both distances must pass 1.5 for lawn, which leaves two strips 3 wide crossing at the
    // block's centre. A point 1 off in x and 10 off in z is on a path; 5 and 10 off is grass, if
    // within half a block.
    if (dx < half && dz < half && dx > 1.5f && dz > 1.5f) return "footstep_grass";
    return "footstep_concrete";
  }
  // rfind with position 0 tests only the start of the name, so Ground followed by anything
  // matches.
  if (name.rfind("Ground", 0) == 0) return "footstep_asphalt";
  return "footstep_concrete";
}

const char* FootstepSoundForTag(const std::string& tag, float height) {
  if (tag == "Road") return "footstep_asphalt";
  if (tag == "Street") return "footstep_concrete";
  if (tag == "Grass") return "footstep_grass";
  // The canal's bed under the water, or its steps out of it.
  if (tag == "Tarren") return height < CityPlan::kWaterLevel ? "footstep_water" : "footstep_concrete";
  // Null means the tag says nothing about the surface, and FootstepSoundUnder goes on to the
  // object's name.
  return nullptr;
}

void FootstepSurface::OnTriggerEnter(Collider* other) {
  if (!other) return;
  // No ray here: this object's own height stands in for the ground's in the water test.
  const char* name = FootstepSoundForTag(other->gameObject()->tag(), transform()->position().y);
  AudioSource* source = GetComponent<AudioSource>();
  if (!name || !source) return;
  // The clip is set only when the surface really changes, so passing from one Road collider to the
  // next leaves it in place. An unknown tag returned above keeps the last surface's sound.
  if (!source->clip() || source->clip()->name() != name) source->SetClip(AssetLibrary::FindSound(name));
}

void SoldierSounds::FootStep(int foot) {
  AudioSource* s = steps.get();
  if (!s) return;
  AudioClipPtr clip = AssetLibrary::FindSound(FootstepSoundUnder(transform()->position()));
  // Alternate feet land a little differently.
  s->SetPitch(stepPitch * (foot % 2 ? 1.04f : 0.97f));
  // The surface is looked up anew at each step, from the soldier's own position rather than the
  // foot's. Foot 1 plays at 1.04 of stepPitch and foot 0 at 0.97.
  s->PlayOneShot(clip, stepVolume);
}

void SoldierSounds::Shot() {
  if (AudioSource* s = gear.get()) s->PlayOneShot(AssetLibrary::FindSound("shot_enemy"));
  // Empty for a soldier with a baton, who has no flash. The turns run 0, 22.5, 45, 67.5 degrees
  // and repeat; the crossed star looks the same every 90, so these four all differ.
  if (GameObject* flash = muzzleFlash.get()) {
    // A different star each shot.
    flash->transform()->SetLocalRotation(Quaternion::Euler(0, 0, static_cast<float>(shots_++ % 4) * 22.5f));
    flash->SetActive(true);
    // A shot fired while the flash still shows starts the time afresh.
    flashLeft_ = 0.05f;
  }
}

void SoldierSounds::Swing() {
  if (AudioSource* s = gear.get()) s->PlayOneShot(AssetLibrary::FindSound("swing"), 0.8f);
}

void SoldierSounds::BodyFall() {
  if (AudioSource* s = gear.get()) s->PlayOneShot(AssetLibrary::FindSound("impact_body"));
}

void SoldierSounds::Update() {
  // Leaves at once when no flash is running. With frames of 0.02 seconds the 0.05 goes to 0.03,
  // 0.01 and then below zero, so the flash is hidden in the third frame.
  if (flashLeft_ <= 0.0f) return;
  flashLeft_ -= Time::deltaTime;
  if (flashLeft_ <= 0.0f)
    if (GameObject* flash = muzzleFlash.get()) flash->SetActive(false);
}

void SoldierSounds::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("steps", steps);
  d.Field("gear", gear);
  d.Field("muzzleFlash", muzzleFlash);
  d.Field("stepPitch", stepPitch);
  d.Field("stepVolume", stepVolume);
  d.Field("melee", melee);
  // These operation names are the ones the clips' events carry, so renaming one here means
  // renaming it in the clips as well. The melee clip's Strike event has no operation in this
  // class.
  d.Operation("FootStep", &SoldierSounds::FootStep);
  d.Operation("Shot", &SoldierSounds::Shot);
  d.Operation("Swing", &SoldierSounds::Swing);
  d.Operation("BodyFall", &SoldierSounds::BodyFall);
}

}  // namespace ironshift
