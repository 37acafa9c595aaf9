/*
 * Builds the robot's animation in code: poses written as Euler angles per bone become keyed clips,
 * and the clips become states in three controllers, for the ground, for swimming and for flight.
 * Data runs one way, from the pose helpers through MakeClip into the builders, which wire states
 * together with parameters, exit times and sound or effect events. All three controllers declare
 * one common parameter set, and the ground controller adds its power-move triggers. The order of
 * calls matters: earlier transitions win over later ones, and layers get their index from the
 * order they are added. Everything is built on first request and then shared by all callers.
 */
#include "content/robot/robot_animation.h"

#include <map>
#include <string>
#include <vector>

#include "content/robot/robot_skeleton.h"
#include "engine/animation/animation_clip.h"
#include "game/effects/effect_events.h"

namespace ironshift {

namespace {

// A pose in the body's frame: Euler angles per bone (degrees; a positive x
// swings a hanging limb backward), the hips' height offset and lean.
struct Pose {
  // A bone left out of the map is not left alone: MakeClip keys it with a zero rotation, so a pose
  // always describes the whole body.
  std::map<std::string, Vector3> rot;
  float dy = 0.0f;
  // Replaces the bone's whole entry, so omitted angles fall back to 0 instead of keeping what a
  // copied pose had. That is why bankLeft below repeats the glide's 55 when it adds a roll of 25
  // to the hips.
  Pose& R(const std::string& bone, float x, float y = 0.0f, float z = 0.0f) {
    rot[bone] = {x, y, z};
    return *this;
  }
  // Sets the offset as given, without adding to an earlier one, and a negative value is what
  // lowers the hips: Down(-0.25f) puts them 0.25 below kRobotHipsHeight, Down(0.08f) lifts them.
  Pose& Down(float d) {
    dy = d;
    return *this;
  }
};

// A pose at a time in seconds from the clip's start. Keys are listed in rising time, with the last
// one at the clip's length.
struct Key {
  float t;
  Pose pose;
};

// rfind with position 0 tests only the start of the name, so "LeftFoot" gives "RightFoot" while
// centre bones such as "Hips" or "Chest" come back unchanged.
std::string Mirrored(const std::string& bone) {
  if (bone.rfind("Left", 0) == 0) return "Right" + bone.substr(4);
  if (bone.rfind("Right", 0) == 0) return "Left" + bone.substr(5);
  return bone;
}

// The same pose for the other side of the body.
Pose Mirror(const Pose& p) {
  Pose m;
  m.dy = p.dy;
  // A reflection between left and right keeps the forward swing (x) and flips turn and sideways
  // tilt (y, z): a left arm at (-20, 0, -45) becomes a right arm at (-20, 0, 45). Centre bones
  // keep their name but are flipped too, so hips turned by 40 turn by -40.
  for (const auto& [bone, e] : p.rot) m.rot[Mirrored(bone)] = {e.x, -e.y, -e.z};
  return m;
}

// Turns a body-frame rotation into the bone's own frame. The hips carry a bind rotation B, which
// the spine and both upper legs would otherwise inherit; their inverse cancels it, since (qHips *
// B) * (inverse(B) * q) leaves qHips * q. Bones further down need no correction.
Quaternion LocalRotation(const std::string& bone, const Vector3& e) {
  const Quaternion q = Quaternion::Euler(e);
  if (bone == "Hips") return q * RobotHipsBind();
  if (bone == "Spine" || bone == "LeftUpperLeg" || bone == "RightUpperLeg") return Quaternion::Inverse(RobotHipsBind()) * q;
  return q;
}

// Every bone is keyed at every key time, so clips blend without stale bones.
std::shared_ptr<AnimationClip> MakeClip(const std::string& name, float length, bool loop, const std::vector<Key>& keys,
                                        Vector3 travel = {}) {
  auto clip = AnimationClip::Create(name, length, loop);
  for (const Key& k : keys) {
    for (const char* bone : kRobotBones) {
      auto it = k.pose.rot.find(bone);
      // A bone the pose doesn't mention is keyed at zero, which is its hanging rest position in
      // the body's frame.
      const Vector3 e = it == k.pose.rot.end() ? Vector3() : it->second;
      clip->Rotation(bone).Smooth().Key(k.t, LocalRotation(bone, e));
    }
    // The hips only ever move up and down here. Forward or sideways way goes into the root motion
    // instead, so it moves the whole robot and not just the mesh within it.
    clip->Position("Hips").Smooth().Key(k.t, Vector3(0.0f, kRobotHipsHeight + k.pose.dy, 0.0f));
  }
  // Linear keys give a constant speed over the clip. With no travel the root curve stays empty,
  // which lets the vault put its own keys on it later.
  if (travel != Vector3()) clip->rootMotion.position.Linear().Key(0.0f, Vector3()).Key(length, travel);
  return clip;
}

// The fighting stance that strikes start from and return to, so that one punch or kick blends into
// the next without a jump in the pose.
Pose Guard() {
  return Pose()
      .R("LeftUpperArm", -35, 0, -10)
      .R("LeftLowerArm", -100)
      .R("RightUpperArm", -35, 0, 10)
      .R("RightLowerArm", -100);
}

// A walking or running cycle: legs swing by `swing`, knees bend by `knee` on
// the passing leg, arms swing opposite. `travel` is the root's way over one
// cycle, chosen with the hero's root-motion factor so the feet stay planted.
std::shared_ptr<AnimationClip> Gait(const std::string& name, float period, float swing, float knee, float arm,
                                    float lean, float bob, Vector3 travel, float roll = 0.0f) {
  // The moment both feet touch. With s = 1 the left leg is forward, as negative x swings a limb
  // forward, and the left arm is back. For Walk (swing 24, knee 40) that is left leg -24 with the
  // knee at 5, right leg 24 with the knee at 24, and the hips lowered by bob.
  auto contact = [&](float s) {
    Pose p;
    // The roll stays constant over the whole cycle; only the wall runs pass one, to tilt the body
    // to one side.
    p.R("Hips", 0, 0, roll).R("Spine", lean).R("Chest", lean * 0.5f);
    p.R("LeftUpperLeg", -swing * s).R("RightUpperLeg", swing * s);
    p.R("LeftLowerLeg", s > 0 ? 5 : knee * 0.6f).R("RightLowerLeg", s > 0 ? knee * 0.6f : 5);
    p.R("LeftFoot", s > 0 ? swing * 0.5f : -swing * 0.3f).R("RightFoot", s > 0 ? -swing * 0.3f : swing * 0.5f);
    p.R("LeftUpperArm", arm * s, 0, -6).R("RightUpperArm", -arm * s, 0, 6);
    p.R("LeftLowerArm", -20 - arm * 0.5f).R("RightLowerArm", -20 - arm * 0.5f);
    p.Down(-bob);
    return p;
  };
  // The moment one leg carries the body and the other swings past it: s > 0 bends the left knee by
  // the full amount, otherwise the right one. The hips are at their highest here, raised by bob.
  auto passing = [&](float s) {
    Pose p;
    p.R("Hips", 0, 0, roll).R("Spine", lean).R("Chest", lean * 0.5f);
    p.R("LeftUpperLeg", s > 0 ? -swing * 0.1f : 0).R("RightUpperLeg", s > 0 ? 0 : -swing * 0.1f);
    p.R("LeftLowerLeg", s > 0 ? knee : 3).R("RightLowerLeg", s > 0 ? 3 : knee);
    p.R("LeftUpperArm", 0, 0, -6).R("RightUpperArm", 0, 0, 6);
    p.R("LeftLowerArm", -20 - arm * 0.5f).R("RightLowerArm", -20 - arm * 0.5f);
    p.Down(bob);
    return p;
  };
  // After the left foot lands (contact 1) it is the right leg that has to pass, hence passing(-1),
  // and then the reverse. The last key repeats the first, so the loop closes without a jerk.
  return MakeClip(name, period, true,
                  {{0.0f, contact(1)},
                   {period * 0.25f, passing(-1)},
                   {period * 0.5f, contact(-1)},
                   {period * 0.75f, passing(1)},
                   {period, contact(1)}},
                  travel);
}

// side only decides which way the legs tilt, while travel alone moves the root, so callers must
// give both the same sign: StrafeLeft passes -1 and a negative x.
std::shared_ptr<AnimationClip> Strafe(const std::string& name, float side, float period, Vector3 travel) {
  auto step = [&](float s) {
    Pose p;
    p.R("LeftUpperLeg", 0, 0, -14 * s * side).R("RightUpperLeg", 0, 0, -14 * s * side);
    p.R("LeftLowerLeg", s > 0 ? 12 : 2).R("RightLowerLeg", s > 0 ? 2 : 12);
    p.R("LeftUpperArm", 0, 0, -10).R("RightUpperArm", 0, 0, 10).R("Spine", 4);
    p.Down(s > 0 ? -0.03f : 0.0f);
    return p;
  };
  return MakeClip(name, period, true, {{0, step(1)}, {period * 0.5f, step(-1)}, {period, step(1)}}, travel);
}

std::shared_ptr<AnimationClip> Idle(const std::string& name, const Pose& base) {
  Pose in = base, out = base;
  // Breathing: the chest tips 2 degrees forward and then 1 back from the base pose. Where the base
  // has no chest entry, as with Relaxed(), operator[] creates a zero one to add to.
  in.rot["Chest"] = in.rot["Chest"] + Vector3(2, 0, 0);
  out.rot["Chest"] = out.rot["Chest"] + Vector3(-1, 0, 0);
  out.dy = base.dy - 0.015f;
  return MakeClip(name, 2.4f, true, {{0, in}, {1.2f, out}, {2.4f, in}});
}

// Landing, vaulting and standing up end in this pose because it is also the base of Idle, so the
// blend back into the movement tree hardly shows at rest.
Pose Relaxed() {
  return Pose().R("LeftUpperArm", 0, 0, -8).R("RightUpperArm", 0, 0, 8).R("LeftLowerArm", -12).R("RightLowerArm", -12);
}

// A strike: wind-up, hit, recover, travelling `reach` forward.
std::shared_ptr<AnimationClip> Strike(const std::string& name, float length, const Pose& windUp, const Pose& hit,
                                      float reach) {
  auto clip =
      MakeClip(name, length, false, {{0, Guard()}, {length * 0.25f, windUp}, {length * 0.5f, hit}, {length, Guard()}},
               Vector3(0, 0, reach));
  // The sound falls between wind-up and hit: in a 0.45 s punch the arm is drawn back at 0.11 s,
  // the event comes at 0.17 s and the hit at 0.225 s.
  clip->AddEvent(length * 0.38f, "WeaponSound", Value(std::string("swing")));
  return clip;
}

// Sword work: the sword sits in the right hand.
Pose SwordReady() {
  return Pose().R("RightUpperArm", -40, 0, 20).R("RightLowerArm", -60).R("LeftUpperArm", -20, 0, -15).R("LeftLowerArm", -70);
}

std::shared_ptr<AnimationClip> Slash(const std::string& name, float length, Vector3 fromArm, Vector3 toArm,
                                     float twist, float reach) {
  // Both poses start from the ready stance, so only the bones named below differ from it. The
  // chest turns from -twist to +twist, so a twist of 35 gives a swing of 70 degrees, and a
  // negative one cuts the other way.
  Pose wind = SwordReady(), cut = SwordReady();
  wind.R("RightUpperArm", fromArm.x, fromArm.y, fromArm.z).R("Chest", 0, -twist, 0);
  // The elbow opens from -60 to -10 during the cut, which carries the blade outward; the wind-up
  // keeps it bent.
  cut.R("RightUpperArm", toArm.x, toArm.y, toArm.z).R("RightLowerArm", -10).R("Chest", 10, twist, 0);
  cut.R("LeftUpperLeg", -25).R("RightUpperLeg", 15).R("LeftLowerLeg", 25).Down(-0.08f);
  auto clip = MakeClip(name, length, false,
                       {{0, SwordReady()}, {length * 0.3f, wind}, {length * 0.55f, cut}, {length, SwordReady()}},
                       Vector3(0, 0, reach));
  // Timed inside the swing, between the wind-up at 30 % and the cut at 55 %: for a 0.55 s slash
  // that is 0.22 s, between 0.165 s and 0.30 s.
  clip->AddEvent(length * 0.4f, "WeaponSound", Value(std::string("sword_swing")));
  return clip;
}

// Root-motion factor of the hero: clip travel is divided by it.
constexpr float kRootFactor = 1.5f;

// Goes over as soon as the parameter has the wanted value; no exit time is set, so the state being
// left is cut off wherever it is in its clip.
void BoolTransition(AnimatorState& from, AnimatorState& to, const char* param, bool on, float duration = 0.15f) {
  auto& t = from.AddTransition(to);
  on ? t.When(param) : t.WhenNot(param);
  t.Duration(duration);
}

// Called by all three builders, so each name here exists whichever controller the animator runs.
// Swimming tests only AxisY and WaterLevel, but a write to any other name still finds its
// parameter.
void DeclareParameters(AnimatorController& c) {
  for (const char* f : {"AxisX", "AxisY", "MouseX", "WaterLevel"}) c.AddFloat(f);
  for (const char* b : {"Grounded", "Jump", "Walking", "Sprinting", "Attack1", "Attack2", "CanLand", "Balancing",
                        "StandUp", "WallRunL", "WallRunR", "WallRunUp", "WallLow", "WallHigh", "Sword", "Bow",
                        "Rifle", "Pistol"})
    c.AddBool(b);
  // The two stand-up transitions test for 0 and 1, so with RandomM at 3 StandUp alone starts
  // neither of them.
  c.AddInt("RandomM", 3);
  for (const char* t : {"DogAttack1", "DogAttack2", "Creep"}) c.AddTrigger(t);
}

// Empty layers whose only work is their IK pass: 1 the feet, 2 the aim.
void AddIKLayers(AnimatorController& c) {
  // The mask and the clipless state mean this layer adds no motion of its own. It has to be added
  // straight after the base layer to get index 1, with the aim layer following as 2.
  auto& feet = c.AddLayer("Feet");
  feet.SetIKPass(true).SetDefaultWeight(1.0f).SetMask(AvatarMask().Add("LeftFoot").Add("RightFoot"));
  feet.stateMachine().AddState("FeetIK");
  auto& aim = c.AddLayer("Aim");
  aim.SetIKPass(true).SetDefaultWeight(1.0f).SetMask(AvatarMask().Add("Neck").Add("head"));
  aim.stateMachine().AddState("AimIK");
}

// Over the rest of the body, the left arm raised to aim the blaster on its
// forearm; its weight is the gun hand's.
void AddGunArmLayer(AnimatorController& c) {
  // The name must match RobotGunHand::kLayer. At its starting weight of 0 the layer changes
  // nothing. MakeClip keys the whole skeleton, so the mask is what keeps these poses off
  // everything but the left arm.
  auto& arm = c.AddLayer("GunArm");
  arm.SetDefaultWeight(0.0f).SetMask(AvatarMask().Add("LeftUpperArm").Add("LeftLowerArm").Add("LeftHand"));
  Pose aim = Pose().R("LeftUpperArm", -88, 8, 6).R("LeftLowerArm", -4).R("LeftHand", 0, 0, 0);
  Pose kick = aim;
  kick.R("LeftUpperArm", -92, 8, 6);
  // A quick shudder while aiming: the arm rises from -88 to -92 within 0.05 s and sinks back by
  // 0.2 s, over and over for as long as the layer has weight.
  arm.stateMachine().AddState("GunAim", MakeClip("GunAim", 0.2f, true, {{0, aim}, {0.05f, kick}, {0.2f, aim}}));
}

std::shared_ptr<AnimatorController> BuildBase() {
  auto c = AnimatorController::Create("RobotBase");
  DeclareParameters(*c);
  auto& sm = c->AddLayer("Base Layer").stateMachine();

  auto idle = Idle("Idle", Relaxed());
  // The factor the hero multiplies root motion by is divided out here, so the first number is the
  // real way per cycle: Walk covers 1.45 in 1 s, and Run below 2.2 in 0.7 s, about 3.1 per second.
  auto walk = Gait("Walk", 1.0f, 24, 40, 22, 3, 0.03f, Vector3(0, 0, 1.45f / kRootFactor));
  auto run = Gait("Run", 0.7f, 38, 75, 40, 10, 0.05f, Vector3(0, 0, 2.2f / kRootFactor));
  // The negative swing starts the left leg behind instead of in front, so each passing leg reaches
  // backward and matches the negative travel.
  auto back = Gait("WalkBack", 1.0f, -20, 35, 18, -2, 0.03f, Vector3(0, 0, -1.1f / kRootFactor));
  auto left = Strafe("StrafeLeft", 0.8f, -1, Vector3(-0.8f / kRootFactor, 0, 0));
  auto right = Strafe("StrafeRight", 0.8f, 1, Vector3(0.8f / kRootFactor, 0, 0));
  auto slowWalk = Gait("SlowWalk", 1.3f, 16, 28, 12, 1, 0.02f, Vector3(0, 0, 0.9f / kRootFactor));
  auto sprint = Gait("Sprint", 0.55f, 50, 95, 55, 18, 0.06f, Vector3(0, 0, 2.9f / kRootFactor));

  auto moveTree = BlendTree::Create2D("AxisX", "AxisY");
  moveTree->AddChild(idle, Vector2(0, 0))
      .AddChild(walk, Vector2(0, 0.5f))
      .AddChild(run, Vector2(0, 1))
      .AddChild(back, Vector2(0, -1))
      .AddChild(left, Vector2(-1, 0))
      .AddChild(right, Vector2(1, 0));
  // The references AddState returns are used as transition sources and targets down to the end of
  // this function, so adding more states must not move those already made.
  auto& move = sm.AddState("MoveTree", moveTree).SetTag("MoveTree");

  auto walkTree = BlendTree::Create1D("AxisY");
  // The same stick axis as in the normal tree, but full forward reaches only the slow walk: 0.9
  // per 1.3 s cycle instead of the run's 2.2 per 0.7 s.
  walkTree->AddChild(back, -1.0f).AddChild(idle, 0.0f).AddChild(slowWalk, 1.0f);
  auto& treeW = sm.AddStateMachine("WalkTree").AddState("TreeW", walkTree).SetTag("WalkTree");
  auto sprintTree = BlendTree::Create1D("AxisY");
  // There is no child below 0, so sprinting has no backward clip of its own, and half forward is
  // already the ordinary run.
  sprintTree->AddChild(idle, 0.0f).AddChild(run, 0.5f).AddChild(sprint, 1.0f);
  auto& treeS = sm.AddStateMachine("SprintTree").AddState("TreeS", sprintTree).SetTag("SprintTree");

  BoolTransition(move, treeW, "Walking", true, 0.25f);
  BoolTransition(treeW, move, "Walking", false, 0.25f);
  BoolTransition(move, treeS, "Sprinting", true, 0.25f);
  BoolTransition(treeS, move, "Sprinting", false, 0.25f);
  BoolTransition(treeW, treeS, "Sprinting", true, 0.25f);
  BoolTransition(treeS, treeW, "Walking", true, 0.25f);

  // Jumping, falling and landing.
  Pose crouch = Pose().R("LeftUpperLeg", -40).R("RightUpperLeg", -40).R("LeftLowerLeg", 70).R("RightLowerLeg", 70)
                    .R("LeftFoot", -30).R("RightFoot", -30).R("Spine", 20).R("LeftUpperArm", 30).R("RightUpperArm", 30)
                    .Down(-0.25f);
  Pose leap = Pose().R("LeftUpperLeg", -10).R("RightUpperLeg", 10).R("LeftLowerLeg", 20).R("RightLowerLeg", 10)
                  .R("LeftUpperArm", -150, 0, -10).R("RightUpperArm", -150, 0, 10).R("Spine", -5);
  Pose air = Pose().R("LeftUpperLeg", -35).R("RightUpperLeg", -10).R("LeftLowerLeg", 60).R("RightLowerLeg", 40)
                 .R("LeftUpperArm", -20, 0, -45).R("RightUpperArm", -20, 0, 45).R("LeftLowerArm", -30).R("RightLowerArm", -30);
  Pose air2 = air;
  air2.R("LeftUpperArm", -30, 0, -55).R("RightUpperArm", -30, 0, 55);
  // No travel is given, so this clip only poses the body from crouch to leap; it does not lift the
  // root.
  auto jumpClip = MakeClip("Jump", 0.35f, false, {{0, crouch}, {0.35f, leap}});
  // The length of this loop also sets when a drop becomes a Fall: that transition's exit time
  // counts loops, and 3.5 times 0.6 s is 2.1 s. Changing the length here shifts that moment.
  auto airClip = MakeClip("InAir", 0.6f, true, {{0, air}, {0.3f, air2}, {0.6f, air}});
  // Starts from the air pose so it takes over from InAir smoothly, sinks into the crouch at 0.12 s
  // to absorb the landing, and rises to the relaxed stance.
  auto landClip = MakeClip("Land", 0.4f, false, {{0, air}, {0.12f, crouch}, {0.4f, Relaxed()}});
  Pose flail = air, flail2 = air;
  flail.R("LeftUpperArm", -160, 0, -30).R("RightUpperArm", -40, 0, 60).R("Spine", -20).R("head", -20);
  flail2.R("LeftUpperArm", -40, 0, -60).R("RightUpperArm", -160, 0, 30).R("Spine", -25).R("head", -25);
  auto fallClip = MakeClip("Fall", 1.0f, true, {{0, flail}, {0.5f, flail2}, {1.0f, flail}});

  auto& jump = sm.AddState("Jump", jumpClip).SetTag("Jump");
  auto& inAir = sm.AddState("InAir", airClip);
  auto& land = sm.AddState("Land", landClip).SetTag("Land");
  auto& fall = sm.AddState("Fall", fallClip).SetTag("Fall");
  // Vaulting a low wall: a hop on the hands, carried by root motion.
  Pose plant = Pose().R("LeftUpperArm", -70, 0, -10).R("RightUpperArm", -70, 0, 10).R("Spine", 30)
                   .R("LeftUpperLeg", -60, 0, -20).R("RightUpperLeg", -80, 0, -30).R("LeftLowerLeg", 90).R("RightLowerLeg", 100);
  Pose over = plant;
  over.R("LeftUpperArm", -20, 0, -10).R("RightUpperArm", -20, 0, 10).R("LeftUpperLeg", -85, 0, -45).R("RightUpperLeg", -85, 0, -45).Down(0.1f);
  auto vault = MakeClip("Vault", 0.8f, false, {{0, crouch}, {0.3f, plant}, {0.55f, over}, {0.8f, Relaxed()}});
  // The way is keyed by hand because it isn't a straight line: up first, 0.8 in the first 0.3 s,
  // then mostly forward, to 0.85 up and 1.5 ahead. These are real distances, divided by the root
  // factor like the other clips' travel.
  vault->rootMotion.position.Smooth()
      .Key(0, Vector3())
      .Key(0.3f, Vector3(0, 0.8f, 0.3f) / kRootFactor)
      .Key(0.55f, Vector3(0, 0.85f, 1.0f) / kRootFactor)
      .Key(0.8f, Vector3(0, 0.85f, 1.5f) / kRootFactor);
  auto& ledge = sm.AddState("LedgeJump", vault).SetTag("LedgeJump");
  // Added before the plain jump, so a low wall ahead turns the jump into a vault.
  for (AnimatorState* s : {&move, &treeW, &treeS}) {
    auto& t = s->AddTransition(ledge);
    // Both conditions must hold: a low wall ahead without a jump does nothing.
    t.When("WallLow").When("Jump").Duration(0.1f);
  }
  // The jump comes before the plain loss of ground, so when both hold in one step the robot plays
  // the jump. Walking off an edge without jumping goes straight to InAir.
  for (AnimatorState* s : {&move, &treeW, &treeS}) {
    BoolTransition(*s, jump, "Jump", true, 0.08f);
    auto& off = s->AddTransition(inAir);
    off.WhenNot("Grounded").Duration(0.2f);
  }
  // Leaves by time alone, after about 0.33 s, and doesn't look at Grounded. The ground still being
  // felt during lift-off therefore can't cut the jump short.
  jump.AddTransition(inAir).ExitTime(0.95f).Duration(0.1f);
  inAir.AddTransition(land).When("Grounded").When("CanLand").Duration(0.08f);
  // Touching ground without CanLand skips the landing crouch and goes straight back to moving.
  // CanLand splits the two cases, so only one of these transitions can hold at a time.
  inAir.AddTransition(move).When("Grounded").WhenNot("CanLand").Duration(0.15f);
  // A long drop with no ground in sight ends in the tumble that starts the
  // ragdoll: after about two seconds in the air, so the hop of a landing
  // from flight just over the street (up and down again) is not one.
  inAir.AddTransition(fall).WhenNot("Grounded").ExitTime(3.5f).Duration(0.3f);
  // Unlike InAir, the tumble needs no CanLand: any ground ends it in a landing.
  fall.AddTransition(land).When("Grounded").Duration(0.1f);
  land.AddTransition(move).ExitTime(0.9f).Duration(0.15f);

  // Goes to InAir and not to the movement tree because the vault ends 0.85 higher than it began.
  // From there Grounded decides whether the robot lands, moves on or drops.
  ledge.AddTransition(inAir).ExitTime(0.95f).Duration(0.1f);

  // Standing up from the ragdoll, from the back (RandomM 0) or the belly (1).
  Pose onBack = Pose().R("Hips", -90).R("LeftUpperArm", 10, 0, -30).R("RightUpperArm", 10, 0, 30).Down(-0.8f);
  Pose sitUp = Pose().R("Hips", -30).R("Spine", 30).R("LeftUpperLeg", -80).R("RightUpperLeg", -90).R("LeftLowerLeg", 120)
                   .R("RightLowerLeg", 110).R("LeftUpperArm", 40).R("RightUpperArm", 40).Down(-0.6f);
  Pose kneel = Pose().R("Spine", 20).R("LeftUpperLeg", -90).R("LeftLowerLeg", 90).R("RightUpperLeg", 10)
                   .R("RightLowerLeg", 90).R("RightFoot", 30).Down(-0.45f);
  Pose onFront = Pose().R("Hips", 90).R("LeftUpperArm", -170, 0, -20).R("RightUpperArm", -170, 0, 20).Down(-0.8f);
  Pose pushUp = Pose().R("Hips", 60).R("LeftUpperArm", -90).R("RightUpperArm", -90).R("LeftUpperLeg", -60)
                    .R("RightUpperLeg", -40).R("LeftLowerLeg", 100).R("RightLowerLeg", 90).Down(-0.6f);
  // The two clips differ only in how they leave the ground: hips at -90 lie on the back, at 90 on
  // the belly. Both reach the same kneel at 1.0 s and are upright at 1.6 s.
  auto upBack = MakeClip("StandUpBack", 1.6f, false, {{0, onBack}, {0.5f, sitUp}, {1.0f, kneel}, {1.6f, Relaxed()}});
  auto upFront = MakeClip("StandUpFront", 1.6f, false, {{0, onFront}, {0.5f, pushUp}, {1.0f, kneel}, {1.6f, Relaxed()}});
  auto& standBack = sm.AddState("StandUpBack", upBack).SetTag("StandUp");
  auto& standFront = sm.AddState("StandUpFront", upFront).SetTag("StandUp");
  // Zero duration makes the lying pose appear at once. A blend would mix in whichever state the
  // animator was in before, most likely an upright one.
  sm.AddAnyStateTransition(standBack).When("StandUp").WhenEquals("RandomM", 0).Duration(0.0f);
  sm.AddAnyStateTransition(standFront).When("StandUp").WhenEquals("RandomM", 1).Duration(0.0f);
  standBack.AddTransition(move).ExitTime(0.95f).Duration(0.2f);
  standFront.AddTransition(move).ExitTime(0.95f).Duration(0.2f);

  // Wall runs.
  auto& wallRun = sm.AddStateMachine("WallRun");
  // Neither wall gait has travel, so the clips give legs and tilt only and the way along the wall
  // has to come from elsewhere. The roll of -22 or 22 leans the body to the side in question.
  auto runL = Gait("WallRunLeft", 0.6f, 40, 80, 35, 8, 0.03f, Vector3(), -22);
  auto runR = Gait("WallRunRight", 0.6f, 40, 80, 35, 8, 0.03f, Vector3(), 22);
  Pose climb1 = Pose().R("LeftUpperLeg", -70).R("LeftLowerLeg", 80).R("RightUpperLeg", -10).R("RightLowerLeg", 20)
                    .R("LeftUpperArm", -160).R("RightUpperArm", -60).R("Spine", -10);
  // One climbing pose is enough: its mirror swaps the raised arm and leg for the second half of
  // the cycle.
  auto runUpClip = MakeClip("WallRunUp", 0.6f, true, {{0, climb1}, {0.3f, Mirror(climb1)}, {0.6f, climb1}});
  auto& wrL = wallRun.AddState("RunL", runL).SetTag("WallRun");
  auto& wrR = wallRun.AddState("RunR", runR).SetTag("WallRun");
  auto& wrU = wallRun.AddState("RunUp", runUpClip).SetTag("WallRun");
  // Reachable from any state, but only off the ground, so a wall flag set while standing beside a
  // wall starts nothing.
  sm.AddAnyStateTransition(wrL).When("WallRunL").WhenNot("Grounded").Duration(0.1f);
  sm.AddAnyStateTransition(wrR).When("WallRunR").WhenNot("Grounded").Duration(0.1f);
  sm.AddAnyStateTransition(wrU).When("WallRunUp").WhenNot("Grounded").Duration(0.1f);
  // When the wall ends the robot is simply in the air again, and InAir's own transitions sort out
  // landing or falling.
  BoolTransition(wrL, inAir, "WallRunL", false, 0.15f);
  BoolTransition(wrR, inAir, "WallRunR", false, 0.15f);
  BoolTransition(wrU, inAir, "WallRunUp", false, 0.15f);
  for (AnimatorState* s : {&wrL, &wrR, &wrU}) BoolTransition(*s, jump, "Jump", true, 0.05f);

  // Punches: held "Fire" chains them; the fifth always ends the chain.
  auto& punch = sm.AddStateMachine("PunchCombo");
  // Each pose is a copy of the guard, so a hit only names the bones it moves; the rest, such as
  // the arm not striking, stay up in defence.
  Pose jabL = Guard(), crossR = Guard(), hookL = Guard(), upperR = Guard(), slam = Guard();
  jabL.R("LeftUpperArm", -90).R("LeftLowerArm", -5).R("Chest", 0, 15).R("LeftUpperLeg", -15).Down(-0.04f);
  crossR.R("RightUpperArm", -90).R("RightLowerArm", -5).R("Chest", 5, -25).R("RightUpperLeg", 10).R("LeftUpperLeg", -20);
  hookL.R("LeftUpperArm", -85, 0, -70).R("LeftLowerArm", -80, 40).R("Chest", 0, -35).R("Spine", 0, -10);
  upperR.R("RightUpperArm", -150).R("RightLowerArm", -70).R("Chest", -15, 15).Down(0.05f);
  slam.R("LeftUpperArm", -170).R("RightUpperArm", -170).R("LeftLowerArm", -10).R("RightLowerArm", -10).R("Spine", -15);
  Pose slamDown = Guard();
  slamDown.R("LeftUpperArm", -60).R("RightUpperArm", -60).R("Spine", 45).R("LeftUpperLeg", -50).R("RightUpperLeg", -50)
      .R("LeftLowerLeg", 80).R("RightLowerLeg", 80).Down(-0.35f);
  // Each wind-up turns the chest against the hit it is paired with. windL goes to -15 for the jab
  // and uppercut, which end at 15; windR goes to 15 for the cross at -25 and the hook at -35, a
  // turn of 50 degrees.
  Pose windL = Guard(), windR = Guard();
  windL.R("Chest", 0, -15).R("LeftUpperArm", -20);
  windR.R("Chest", 0, 15).R("RightUpperArm", -20);
  std::vector<AnimatorState*> punches{
      &punch.AddState("Punch1", Strike("Punch1", 0.45f, windL, jabL, 0.35f / kRootFactor)),
      &punch.AddState("Punch2", Strike("Punch2", 0.45f, windR, crossR, 0.35f / kRootFactor)),
      &punch.AddState("Punch3", Strike("Punch3", 0.5f, windR, hookL, 0.3f / kRootFactor)),
      &punch.AddState("Punch4", Strike("Punch4", 0.5f, windL, upperR, 0.3f / kRootFactor)),
      &punch.AddState("Punch5", MakeClip("Punch5", 0.85f, false,
                                         {{0, Guard()}, {0.3f, slam}, {0.5f, slamDown}, {0.85f, Guard()}},
                                         Vector3(0, 0, 0.6f / kRootFactor)))};
  // Bare fists only: with a weapon drawn "Attack1" belongs to that weapon's
  // own chain or shot (below), which the combat step clears.
  auto& toPunch = move.AddTransition(*punches[0]).When("Attack1");
  // Conditions on one transition must all hold, so every one of the four weapon flags has to be
  // clear.
  for (const char* weapon : {"Sword", "Bow", "Rifle", "Pistol"}) toPunch.WhenNot(weapon);
  toPunch.Duration(0.08f);
  for (std::size_t i = 0; i < punches.size(); ++i) {
    // With Attack1 still set at 75 % the next punch takes over, ahead of the return at 95 %: for a
    // 0.45 s punch, 0.34 s against 0.43 s. The last punch has no successor, so it returns to the
    // movement tree, from where a held Attack1 starts again at the first.
    if (i + 1 < punches.size()) punches[i]->AddTransition(*punches[i + 1]).When("Attack1").ExitTime(0.75f).Duration(0.08f);
    punches[i]->AddTransition(move).ExitTime(0.95f).Duration(0.15f);
  }

  auto& kick = sm.AddStateMachine("KickCombo");
  Pose chamber = Guard(), frontKick = Guard(), spinChamber = Guard(), roundKick = Guard();
  chamber.R("RightUpperLeg", -80).R("RightLowerLeg", 100).R("Spine", -5);
  frontKick.R("RightUpperLeg", -95).R("RightLowerLeg", 5).R("RightFoot", -20).R("Spine", -15);
  // Turning the hips to -60 before the kick turns them to 40 gives the round kick a sweep of 100
  // degrees.
  spinChamber.R("Hips", 0, -60).R("LeftUpperLeg", -70, 0, -30).R("LeftLowerLeg", 90);
  roundKick.R("Hips", 0, 40).R("LeftUpperLeg", -60, 0, -85).R("LeftLowerLeg", 5).R("Spine", 0, 0, 20);
  auto& kick1 = kick.AddState("Kick1", Strike("Kick1", 0.6f, chamber, frontKick, 0.3f / kRootFactor));
  auto& kick2 = kick.AddState("Kick2", Strike("Kick2", 0.8f, spinChamber, roundKick, 0.4f / kRootFactor));
  // The sword's right chain takes "Attack2" while it is drawn. With a bow,
  // rifle or pistol drawn the kicks still play, and since the combat step only
  // clears "Attack2" in sword states, the end of the chain clears it.
  move.AddTransition(kick1).When("Attack2").WhenNot("Sword").Duration(0.08f);
  kick1.AddTransition(kick2).When("Attack2").ExitTime(0.75f).Duration(0.08f);
  kick1.AddTransition(move).ExitTime(0.95f).Duration(0.15f);
  kick2.AddTransition(move).ExitTime(0.95f).Duration(0.15f);
  // Only the second kick needs this. If Attack2 is still set at 75 % of the first kick, that one
  // leads on to the second before its own return at 95 %, so a flag that stays set ends up here.
  auto& endOfKicks = kick2.AddStateMachineBehaviour<ChangeBoolASB>();
  endOfKicks.parameter = "Attack2";
  endOfKicks.state = false;

  // Sword chains: "Fire" drives the left chain, "Fire1" the right one.
  auto& swordL = sm.AddStateMachine("SwordCombo_L");
  auto& swordR = sm.AddStateMachine("SwordCombo_R");
  // The arm angles shape the cuts: slash2 holds x at -90 and moves z from 80 to -40, a level
  // sweep, while slash2.5 has no sideways part or twist and drops x from -170 to -20, a straight
  // chop from overhead.
  std::vector<AnimatorState*> left3{
      &swordL.AddState("slash1", Slash("slash1", 0.55f, {-160, 0, 30}, {-40, 0, -20}, 20, 0.3f / kRootFactor)).SetTag("Attack1"),
      &swordL.AddState("slash2", Slash("slash2", 0.55f, {-90, 0, 80}, {-90, 0, -40}, 35, 0.3f / kRootFactor)).SetTag("Attack1"),
      &swordL.AddState("slash2.5", Slash("slash2.5", 0.7f, {-170, 0, 0}, {-20, 0, 0}, 0, 0.5f / kRootFactor)).SetTag("Attack1")};
  // The right chain mirrors the idea with other angles; slash4 runs upward, its arm going from -30
  // to -170. The tag on each state names the chain's parameter, so the two chains can be told
  // apart by tag.
  std::vector<AnimatorState*> right3{
      &swordR.AddState("slash3", Slash("slash3", 0.55f, {-90, 0, -30}, {-90, 0, 90}, -35, 0.3f / kRootFactor)).SetTag("Attack2"),
      &swordR.AddState("slash4", Slash("slash4", 0.55f, {-30, 0, 10}, {-170, 0, 20}, -20, 0.3f / kRootFactor)).SetTag("Attack2"),
      &swordR.AddState("slash5", Slash("slash5", 0.8f, {-120, 0, 90}, {-60, 0, -60}, 60, 0.6f / kRootFactor)).SetTag("Attack2")};
  for (auto* chain : {&left3, &right3}) {
    const char* param = chain == &left3 ? "Attack1" : "Attack2";
    auto& in = move.AddTransition(*(*chain)[0]);
    // The sword flag is what separates this entry from the punches and kicks, which start from the
    // same parameters but require the sword to be away.
    in.When(param).When("Sword").Duration(0.08f);
    for (std::size_t i = 0; i < chain->size(); ++i) {
      // The next slash may begin at 60 %, just after the cut pose at 55 %, so the blade always
      // finishes its path first: 0.33 s against 0.30 s in a 0.55 s slash.
      if (i + 1 < chain->size()) (*chain)[i]->AddTransition(*(*chain)[i + 1]).When(param).ExitTime(0.6f).Duration(0.08f);
      (*chain)[i]->AddTransition(move).ExitTime(0.95f).Duration(0.15f);
    }
  }

  // Aim and fire with the ranged weapons, held while "Fire" is.
  Pose bowAim = Pose().R("LeftUpperArm", -90, 0, -10).R("LeftLowerArm", 0).R("RightUpperArm", -90, 0, 50)
                    .R("RightLowerArm", -120, 40).R("Chest", 0, 60).R("head", 0, -55);
  // The head turns back against the chest so the robot keeps looking ahead: here 20 and -15 leave
  // 5, just as the bow's 60 and -55 do.
  Pose rifleAim = Pose().R("RightUpperArm", -60, 0, 25).R("RightLowerArm", -50).R("LeftUpperArm", -80, 0, -25)
                      .R("LeftLowerArm", -30).R("Chest", 0, 20).R("head", 0, -15);
  Pose pistolAim = Pose().R("RightUpperArm", -90).R("RightLowerArm", 0).R("LeftUpperArm", 0, 0, -8).R("Chest", 0, -10);
  for (auto [weapon, pose] : {std::pair{"Bow", bowAim}, {"Rifle", rifleAim}, {"Pistol", pistolAim}}) {
    Pose recoil = pose;
    // Added to the entry rather than set with R, because R would drop the aiming turn: the bow's
    // chest goes from (0, 60, 0) to (-4, 60, 0).
    recoil.rot["Chest"] = recoil.rot["Chest"] + Vector3(-4, 0, 0);
    // The clip loops while the button is held, so the recoil and the sound event below come once
    // every 0.5 s, two per second.
    auto clip = MakeClip(std::string(weapon) + "Shoot", 0.5f, true, {{0, pose}, {0.1f, recoil}, {0.5f, pose}});
    // weapon is a plain character pointer, so it is wrapped in a string for the comparison; == on
    // the pointer itself would compare addresses and not text.
    const std::string sound = std::string(weapon) == "Bow"     ? "bow_release"
                              : std::string(weapon) == "Rifle" ? "shot_rifle"
                                                               : "shot_pistol";
    clip->AddEvent(0.02f, "WeaponSound", Value(sound));
    auto& shoot = sm.AddState(std::string(weapon) + "Shoot", clip).SetTag("Shoot");
    move.AddTransition(shoot).When("Attack1").When(weapon).Duration(0.1f);
    // No exit time, so letting go of the button lowers the weapon at once, even in the middle of
    // the recoil.
    shoot.AddTransition(move).WhenNot("Attack1").Duration(0.15f);
  }

  // Special moves fired from buttons or events.
  Pose crouchLow = Pose().R("LeftUpperLeg", -70).R("RightUpperLeg", -70).R("LeftLowerLeg", 110).R("RightLowerLeg", 110)
                       .R("LeftFoot", -40).R("RightFoot", -40).R("Spine", 30).R("LeftUpperArm", -40).R("RightUpperArm", -40)
                       .Down(-0.4f);
  auto dog1 = MakeClip("DogAttack1", 1.0f, false,
                       {{0, Guard()}, {0.35f, leap}, {0.6f, slamDown}, {1.0f, Guard()}}, Vector3(0, 0, 0.8f / kRootFactor));
  Pose spin1 = roundKick, spin2 = Mirror(roundKick);
  // A full turn is split over three keys because a rotation blends along the shorter way: 0 to
  // 120, 120 to 240 and 240 back to the guard's 0 are steps of 120 each. A single step above 180
  // would spin the robot backward. These calls also replace the 40 or -40 taken from the round
  // kick.
  spin1.R("Hips", 0, 120);
  spin2.R("Hips", 0, 240);
  auto dog2 = MakeClip("DogAttack2", 1.0f, false, {{0, Guard()}, {0.3f, spin1}, {0.6f, spin2}, {1.0f, Guard()}},
                       Vector3(0, 0, 0.4f / kRootFactor));
  // Mirroring the low crouch at half time gives the same symmetrical pose, so the creep holds
  // still in shape while root motion carries it 0.8 forward.
  auto creepClip = MakeClip("Creep", 1.6f, false, {{0, crouchLow}, {0.8f, Mirror(crouchLow)}, {1.6f, crouchLow}},
                            Vector3(0, 0, 0.8f / kRootFactor));
  for (auto [name, clip] : {std::pair{"DogAttack1", dog1}, {"DogAttack2", dog2}, {"Creep", creepClip}}) {
    auto& s = sm.AddState(name, clip).SetTag("Attack1");
    // Triggers from any state, so these moves also interrupt a punch, a jump or a swing already
    // running.
    sm.AddAnyStateTransition(s).When(name).Duration(0.1f);
    s.AddTransition(move).ExitTime(0.95f).Duration(0.2f);
  }

  // The three power moves of the on-screen buttons. Their clips show the
  // move's effects (the robot's effect events) and call the power moves'
  // impact at the moment of the hit and their end.
  Pose windBack = Guard();
  windBack.R("LeftUpperArm", 40, 0, -20).R("RightUpperArm", 40, 0, 20).R("Spine", -15).Down(-0.1f);
  struct PowerMove {
    const char* trigger;
    const char* impact;
    float length;
    // Times here are in seconds, whereas the effects below use fractions, so a change of length
    // moves the effects but not the poses.
    std::vector<Key> keys;
    Vector3 travel;
    std::vector<std::pair<float, const char*>> effects;  // fractions of the length
  };
  // Each length is tied to its hit pose, as the impact always comes at 45 %: 1.6 s gives 0.72 s
  // and 1.4 s gives 0.63 s, the first slamDown keys, and 1.2 s gives 0.54 s, the spin2 key.
  // Whoever changes a length must move that key with it.
  const PowerMove moves[] = {
      {"JumpAttack", "ActiveJumpEffect", 1.6f,
       {{0, Guard()}, {0.3f, crouchLow}, {0.55f, leap}, {0.72f, slamDown}, {1.1f, slamDown}, {1.6f, Guard()}},
       Vector3(0, 0, 1.0f / kRootFactor),
       {{0.05f, "ActivateCharacterEffect"}, {0.3f, "ActivateFlyingEffect"}, {0.45f, "ActivateEffect"},
        {0.45f, "ActivateAdditionalEffect"}}},
      {"StandAttack", "ActiveStandAttackEffect", 1.4f,
       {{0, Guard()}, {0.45f, windBack}, {0.63f, slamDown}, {1.0f, slamDown}, {1.4f, Guard()}}, Vector3(),
       {{0.05f, "ActivateCharacterEffect2"}, {0.45f, "ActivateEffect"}}},
      {"RotateKick", "ActiveRotateKickEffect", 1.2f,
       {{0, Guard()}, {0.35f, spin1}, {0.54f, spin2}, {0.9f, roundKick}, {1.2f, Guard()}}, Vector3(),
       {{0.05f, "ActivateCharacterEffect"}, {0.45f, "ActivateEffect"}, {0.45f, "ActivateAdditionalEffect"}}},
  };
  for (const PowerMove& m : moves) {
    // Declared here and not with the common parameters, so only the ground controller knows the
    // power-move triggers.
    c->AddTrigger(m.trigger);
    auto clip = MakeClip(m.trigger, m.length, false, m.keys, m.travel);
    clip->AddEvent(m.length * 0.45f, m.impact);
    // Must come before the state's exit at 97 %, so that the end is reported while the clip is
    // still the one playing: 1.52 s against 1.55 s for the jump attack.
    clip->AddEvent(m.length * 0.95f, "EndAnimation");
    for (const auto& [at, effect] : m.effects) clip->AddEvent(m.length * at, effect);
    auto& s = sm.AddState(m.trigger, clip).SetTag("PowerMove");
    sm.AddAnyStateTransition(s).When(m.trigger).Duration(0.1f);
    s.AddTransition(move).ExitTime(0.97f).Duration(0.15f);
  }

  sm.SetDefaultState(move);
  // The order fixes the layer indices: feet 1, aim 2, gun arm 3.
  AddIKLayers(*c);
  AddGunArmLayer(*c);
  return c;
}

std::shared_ptr<AnimatorController> BuildSwim() {
  auto c = AnimatorController::Create("RobotSwim");
  DeclareParameters(*c);
  auto& sm = c->AddLayer("Base Layer").stateMachine();
  Pose tread1 = Pose().R("LeftUpperLeg", -30).R("LeftLowerLeg", 60).R("RightUpperLeg", 10).R("RightLowerLeg", 20)
                    .R("LeftUpperArm", -30, 0, -60).R("RightUpperArm", -30, 0, 60).R("LeftLowerArm", -40).R("RightLowerArm", -40);
  Pose tread2 = Mirror(tread1);
  // The mirror swaps the legs for the pedalling, but the arms are then set alike on both sides, so
  // they scull together instead of in turn.
  tread2.R("LeftUpperArm", -50, 0, -40).R("RightUpperArm", -50, 0, 40);
  auto tread = MakeClip("Tread", 1.2f, true, {{0, tread1}, {0.6f, tread2}, {1.2f, tread1}});
  Pose stroke1 = Pose().R("Spine", 15).R("LeftUpperArm", -170).R("RightUpperArm", -20).R("LeftUpperLeg", -15).R("RightUpperLeg", 15);
  auto crawl = MakeClip("Crawl", 1.0f, true, {{0, stroke1}, {0.5f, Mirror(stroke1)}, {1.0f, stroke1}});
  Pose glide = Pose().R("LeftUpperArm", -175).R("RightUpperArm", -175).R("Spine", 10);
  Pose kick = glide;
  kick.R("LeftUpperArm", -60, 0, -60).R("RightUpperArm", -60, 0, 60).R("LeftUpperLeg", -40, 0, -20)
      .R("RightUpperLeg", -40, 0, 20).R("LeftLowerLeg", 90).R("RightLowerLeg", 90);
  // A breaststroke: the arms sweep from ahead to the sides while the knees draw up at 0.7 s, then
  // all stretches out again. Like the other swimming clips it has no travel, so it doesn't move
  // the root.
  auto dive = MakeClip("DiveStroke", 1.4f, true, {{0, glide}, {0.7f, kick}, {1.4f, glide}});
  auto surface = BlendTree::Create1D("AxisY");
  surface->AddChild(tread, 0.0f).AddChild(crawl, 1.0f);
  auto under = BlendTree::Create1D("AxisY");
  // Both trees rest on the same treading clip at 0, so going under or coming up without swimming
  // forward shows no change of pose.
  under->AddChild(tread, 0.0f).AddChild(dive, 1.0f);
  auto& atSurface = sm.AddState("Surface", surface);
  auto& below = sm.AddState("Dive", under);
  // Diving starts above 1.8 and surfacing below 1.7. The gap keeps waves from flipping the state
  // back and forth: at 1.75 the robot stays in whichever state it is in.
  atSurface.AddTransition(below).WhenGreater("WaterLevel", 1.8f).Duration(0.4f);
  below.AddTransition(atSurface).WhenLess("WaterLevel", 1.7f).Duration(0.4f);
  return c;
}

std::shared_ptr<AnimatorController> BuildFly() {
  auto c = AnimatorController::Create("RobotFly");
  DeclareParameters(*c);
  auto& sm = c->AddLayer("Base Layer").stateMachine();
  // Hovering reads as flight, not as standing on air: the knees drawn up a
  // little, the toes pointing down, the arms low and back; it bobs.
  Pose hover = Pose().R("Spine", 8).R("head", -8).R("LeftUpperArm", 20, 0, -20).R("RightUpperArm", 20, 0, 20)
                   .R("LeftLowerArm", -25).R("RightLowerArm", -25).R("LeftUpperLeg", -22).R("RightUpperLeg", 8)
                   .R("LeftLowerLeg", 50).R("RightLowerLeg", 30).R("LeftFoot", 35).R("RightFoot", 40);
  Pose hover2 = hover;
  hover2.R("LeftUpperArm", 26, 0, -26).R("RightUpperArm", 26, 0, 26).R("LeftLowerLeg", 56).R("RightLowerLeg", 36)
      .Down(0.08f);
  // Flying forward: the body laid out along the way, head up, arms swept
  // back beside it, the legs trailing with the toes pointed.
  Pose glide = Pose().R("Hips", 55).R("Spine", 8).R("head", -50).R("LeftUpperArm", 35, 0, -18)
                   .R("RightUpperArm", 35, 0, 18).R("LeftLowerArm", -10).R("RightLowerArm", -10).R("LeftUpperLeg", 6)
                   .R("RightUpperLeg", 14).R("LeftLowerLeg", 10).R("RightLowerLeg", 22).R("LeftFoot", 45)
                   .R("RightFoot", 45);
  Pose glide2 = glide;
  // Swaps the angles of the two legs, which makes them flutter slowly while the rest of the body
  // holds still.
  glide2.R("LeftUpperLeg", 14).R("RightUpperLeg", 6).R("LeftLowerLeg", 22).R("RightLowerLeg", 10);
  Pose bankLeft = glide;
  bankLeft.R("Hips", 55, 0, 25).R("LeftUpperArm", 30, 0, -45).R("RightUpperArm", 35, 0, 10);
  auto hoverClip = MakeClip("Hover", 1.6f, true, {{0, hover}, {0.8f, hover2}, {1.6f, hover}});
  auto glideClip = MakeClip("Glide", 2.0f, true, {{0, glide}, {1.0f, glide2}, {2.0f, glide}});
  // Two equal keys hold the pose steady through the turn. The right bank is its mirror, which
  // flips the roll of 25 and exchanges the arms but keeps the forward pitch of 55.
  auto bankL = MakeClip("BankLeft", 2.0f, true, {{0, bankLeft}, {2.0f, bankLeft}});
  auto bankR = MakeClip("BankRight", 2.0f, true, {{0, Mirror(bankLeft)}, {2.0f, Mirror(bankLeft)}});
  Pose launch = Pose().R("LeftUpperArm", -170).R("RightUpperArm", -170).R("LeftUpperLeg", 10).R("RightUpperLeg", 10)
                    .R("LeftFoot", 40).R("RightFoot", 40);
  // Begins and ends in the hover pose, so it runs straight into the flight tree at rest; the arms
  // shoot up in the 0.2 s between.
  auto takeOffClip = MakeClip("TakeOff", 0.5f, false, {{0, hover}, {0.2f, launch}, {0.5f, hover}});
  auto tree = BlendTree::Create2D("AxisX", "AxisY");
  // The banks sit at half forward, so a turn blends with the glide when flying fast. Hover is
  // placed a second time at full back, since there is no clip for flying backward.
  tree->AddChild(hoverClip, Vector2(0, 0)).AddChild(glideClip, Vector2(0, 1)).AddChild(bankL, Vector2(-1, 0.5f))
      .AddChild(bankR, Vector2(1, 0.5f)).AddChild(hoverClip, Vector2(0, -1));
  // Carries the same tag as the ground controller's jump, so code that checks for a jump by tag
  // treats the take-off as one.
  auto& takeOff = sm.AddState("TakeOff", takeOffClip).SetTag("Jump");
  auto& flight = sm.AddState("FlyTree", tree);
  takeOff.AddTransition(flight).ExitTime(0.9f).Duration(0.3f);
  sm.SetDefaultState(takeOff);
  // Without the IK layers the gun arm is layer 1 here, not 3 as on the ground, so it has to be
  // found by name and not by a fixed index.
  AddGunArmLayer(*c);
  return c;
}

}  // namespace

// Built once on the first call and then shared. Only the head is mapped, to the skeleton's
// lower-case "head"; the other human bones have no entry.
std::shared_ptr<const Avatar> RobotAvatar() {
  static const std::shared_ptr<const Avatar> avatar = [] {
    auto av = std::make_shared<Avatar>();
    av->SetBone(HumanBodyBones::Head, "head");
    return std::shared_ptr<const Avatar>(av);
  }();
  return avatar;
}

const RobotControllers& GetRobotControllers() {
  // Built on the first call and kept until the program ends, so the reference stays valid. All
  // three have the same type, so the order in the braces must follow the struct's fields: the
  // compiler would not notice a swap.
  static const RobotControllers controllers{BuildBase(), BuildSwim(), BuildFly()};
  return controllers;
}

}  // namespace ironshift
