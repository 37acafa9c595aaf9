/*
 * Makes the city's people: a look picked from colour tables by index, a body of simple solids hung
 * on the shared humanoid skeleton, and four looping clips to move it. The look's colours go into
 * the part meshes, which are gathered into one skinned mesh. The clips belong to no single body:
 * they are keyed by bone name, built once and shared, so they fit any model on that skeleton.
 */
#include "content/models/civilian.h"

#include "content/models/model_kit.h"

namespace ironshift {

namespace {

const Color kShoe{0.12f, 0.1f, 0.09f, 1.0f};

// Moves each channel the fraction t from a to b; t is not clamped, and the result is always
// opaque. The cuff uses 0.2 towards black, so a shirt channel of 0.85 becomes 0.68.
Color Mix(Color a, Color b, float t) {
  return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.0f);
}

// A walking or running cycle with the arms free, swinging against the legs.
std::shared_ptr<AnimationClip> Stride(const char* name, float period, float swing, float knee, float arm, float elbow,
                                      float lean, float bob) {
  // Both feet at full stretch: s = 1 puts the left leg forward, s = -1 the right. A negative pitch
  // swings a hanging limb forward, so the arms take the opposite sign to their legs. The rear knee
  // and the forward elbow bend more, and the chest turns against the hips.
  auto contact = [&](float s) {
    HumanPose p;
    p.R("Spine", lean).R("Chest", lean * 0.3f).R("head", -lean * 0.5f);
    p.R("LeftUpperLeg", -swing * s).R("RightUpperLeg", swing * s);
    p.R("LeftLowerLeg", s > 0 ? 4 : knee * 0.5f).R("RightLowerLeg", s > 0 ? knee * 0.5f : 4);
    p.R("LeftFoot", s > 0 ? swing * 0.4f : -swing * 0.3f).R("RightFoot", s > 0 ? -swing * 0.3f : swing * 0.4f);
    p.R("LeftUpperArm", arm * s, 0, -6).R("RightUpperArm", -arm * s, 0, 6);
    p.R("LeftLowerArm", -elbow - (s < 0 ? elbow * 0.5f : 0)).R("RightLowerArm", -elbow - (s > 0 ? elbow * 0.5f : 0));
    p.Add("Hips", 0, 5 * s, 0).Add("Chest", 0, -7 * s, 0);
    p.Down(-bob);
    return p;
  };
  // One leg carries the body while the other swings through with its knee bent: the left for s =
  // 1, the right for s = -1. The bob has the opposite sign to the contact pose, which makes the
  // body rise and sink twice in a cycle.
  auto passing = [&](float s) {
    HumanPose p;
    p.R("Spine", lean).R("Chest", lean * 0.3f).R("head", -lean * 0.5f);
    p.R("LeftUpperLeg", s > 0 ? -swing * 0.15f : swing * 0.1f)
        .R("RightUpperLeg", s > 0 ? swing * 0.1f : -swing * 0.15f);
    p.R("LeftLowerLeg", s > 0 ? knee : 6).R("RightLowerLeg", s > 0 ? 6 : knee);
    p.R("LeftFoot", s > 0 ? 10 : 0).R("RightFoot", s > 0 ? 0 : 10);
    p.R("LeftUpperArm", 0, 0, -6).R("RightUpperArm", 0, 0, 6);
    p.R("LeftLowerArm", -elbow).R("RightLowerArm", -elbow);
    p.Down(bob);
    return p;
  };
  // After contact(1) the right leg is behind, so passing(-1) must come next to bring it forward.
  // The last key repeats the first, so the loop closes without a jump. For the walk the keys fall
  // at 0, 0.2625, 0.525, 0.7875 and 1.05 seconds.
  return MakeHumanClip(name, period, true,
                       {{0.0f, contact(1)},
                        {period * 0.25f, passing(-1)},
                        {period * 0.5f, contact(-1)},
                        {period * 0.75f, passing(1)},
                        {period, contact(1)}});
}

CivilianClips MakeClips() {
  CivilianClips c;
  HumanPose stand = HumanPose()
                        .R("LeftUpperArm", 2, 0, -5)
                        .R("RightUpperArm", 2, 0, 5)
                        .R("LeftLowerArm", -10)
                        .R("RightLowerArm", -10);
  HumanPose shift = stand;
  shift.R("LeftUpperLeg", -4).R("RightUpperLeg", 3).R("RightLowerLeg", 6).Add("Hips", 0, 0, 3).Add("head", 0, 15, 0);
  // The shifted stance is keyed twice, at 2.0 and 3.4 seconds, so the weight rests there before it
  // comes back.
  c.idle = MakeHumanClip("CivilianIdle", 5.0f, true, {{0, stand}, {2.0f, shift}, {3.4f, shift}, {5.0f, stand}});
  c.walk = Stride("CivilianWalk", 1.05f, 24, 38, 18, 12, 2, 0.02f);
  c.run = Stride("CivilianRun", 0.6f, 46, 90, 45, 70, 14, 0.05f);
  // Down on the haunches, the forearms over the head.
  HumanPose cower = HumanPose()
                        .R("Spine", 35)
                        .R("Chest", 15)
                        .R("head", 20)
                        .R("LeftUpperLeg", -80)
                        .R("RightUpperLeg", -70)
                        .R("LeftLowerLeg", 120)
                        .R("RightLowerLeg", 110)
                        .R("LeftFoot", -30)
                        .R("RightFoot", -30)
                        .R("LeftUpperArm", -150, 0, 20)
                        .R("RightUpperArm", -150, 0, -20)
                        .R("LeftLowerArm", -110)
                        .R("RightLowerArm", -110)
                        .Down(-0.42f);
  // Starts from the crouch and adds small turns, so the chest's pitch goes from 15 to 17 and the
  // head's from 20 to 23; the rest of the body holds still.
  HumanPose shiver = cower;
  shiver.Add("Chest", 2, 4, 0).Add("head", 3, -6, 0);
  c.cower = MakeHumanClip("CivilianCower", 1.2f, true, {{0, cower}, {0.6f, shiver}, {1.2f, cower}});
  return c;
}

}  // namespace

CivilianLook CivilianLookFor(int index) {
  static const Color shirts[] = {{0.85f, 0.85f, 0.82f, 1}, {0.2f, 0.42f, 0.72f, 1}, {0.75f, 0.3f, 0.25f, 1},
                                 {0.3f, 0.55f, 0.35f, 1},  {0.9f, 0.72f, 0.25f, 1}, {0.45f, 0.3f, 0.55f, 1},
                                 {0.25f, 0.25f, 0.28f, 1}};
  static const Color trousers[] = {
      {0.18f, 0.2f, 0.3f, 1}, {0.35f, 0.3f, 0.24f, 1}, {0.12f, 0.12f, 0.13f, 1}, {0.5f, 0.48f, 0.42f, 1}};
  static const Color skins[] = {
      {0.86f, 0.68f, 0.55f, 1}, {0.62f, 0.44f, 0.32f, 1}, {0.42f, 0.28f, 0.2f, 1}, {0.78f, 0.58f, 0.45f, 1}};
  static const Color hairs[] = {{0.12f, 0.08f, 0.06f, 1},
                                {0.45f, 0.3f, 0.15f, 1},
                                {0.05f, 0.05f, 0.05f, 1},
                                {0.7f, 0.62f, 0.45f, 1},
                                {0.55f, 0.55f, 0.55f, 1}};
  // The multipliers share no factor with their table sizes, so every entry gets used. Index 5
  // takes shirt 5, trousers 0, skin 3 and hair 1, and whole looks repeat after 140 people. The
  // divisors must follow the tables' lengths. A negative index gives the same look as its
  // positive.
  const int i = index < 0 ? -index : index;
  return {shirts[i % 7], trousers[(i * 3 + 1) % 4], skins[(i * 5 + 2) % 4], hairs[(i * 2 + 1) % 5]};
}

HumanoidBones BuildCivilianModel(GameObject* person, const CivilianLook& l) {
  GameObject* model = GameObject::Create("Model", person->transform());
  // Set before the skeleton is built, because each bone copies its parent's layer as it is
  // created.
  model->layer = person->layer;
  HumanoidBones b = BuildHumanoidSkeleton(model->transform());
  const Color cuff = Mix(l.shirt, Color(0, 0, 0, 1), 0.2f);
  // The whole person in one skinned mesh.
  SkinnedParts skin;
  // A part follows a single bone. The name is only a label for the reader; the lambda ignores it.
  auto part = [&](Transform* bone, const char*, const PartMesh& mesh) { skin.Add(bone, mesh); };
  part(b.hipsFrame, "Pelvis", PartMesh().Box({0, 0, 0}, {0.31f, 0.2f, 0.2f}, l.trousers));
  part(b.spine, "Torso",
       PartMesh()
           .Box({0, 0.2f, 0}, {0.34f, 0.44f, 0.2f}, l.shirt)
           .Taper({0, 0.46f, 0}, {0.38f, 0.21f}, {0.3f, 0.18f}, 0.08f, l.shirt)
           .Box({0, -0.03f, 0}, {0.33f, 0.05f, 0.21f}, cuff));
  part(b.head, "Head",
       PartMesh()
           .Cylinder({0, -0.07f, 0}, 0.05f, 0.12f, 6, l.skin)
           .Ball({0, 0.1f, 0.01f}, 0.11f, l.skin)
           .Taper({0, 0.17f, -0.02f}, {0.23f, 0.25f}, {0.19f, 0.2f}, 0.09f, l.hair)
           .Box({0, 0.1f, -0.1f}, {0.2f, 0.14f, 0.05f}, l.hair));
  for (int s = 0; s < 2; ++s) {
    part(b.upperArm[s], s ? "SleeveR" : "SleeveL", PartMesh().Box({0, -0.13f, 0}, {0.11f, 0.29f, 0.12f}, l.shirt));
    part(b.lowerArm[s], s ? "ForearmR" : "ForearmL",
         PartMesh()
             .Box({0, -0.12f, 0}, {0.085f, 0.25f, 0.09f}, l.skin)
             .Box({0, -0.3f, 0.005f}, {0.075f, 0.1f, 0.05f}, l.skin));
    part(b.upperLeg[s], s ? "ThighR" : "ThighL", PartMesh().Box({0, -0.22f, 0}, {0.15f, 0.46f, 0.16f}, l.trousers));
    // The shoe rides on the shin as the hand rides on the forearm, so the foot angles in the clips
    // do not show on this body.
    part(b.lowerLeg[s], s ? "ShinR" : "ShinL",
         PartMesh()
             .Box({0, -0.21f, 0}, {0.12f, 0.43f, 0.13f}, l.trousers)
             .Box({0, -0.45f, 0.05f}, {0.11f, 0.08f, 0.24f}, kShoe));
  }
  skin.Build(model, b.hips, "Civilian", nullptr, Bounds({0, 0, 0}, {2.4f, 2.4f, 2.4f}));
  return b;
}

const CivilianClips& GetCivilianClips() {
  // Built on the first call and then shared, so a change to a clip would reach everyone who plays
  // it.
  static const CivilianClips clips = MakeClips();
  return clips;
}

}  // namespace ironshift
