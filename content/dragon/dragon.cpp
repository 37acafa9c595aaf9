/*
 * Builds the playable dragon from scaled boxes and animates it with clips written in code.
 * BuildDragon makes the bones, colliders, animator, sounds and controller, then calls
 * BuildDragonCamera for the rig that follows it. DragonAnimatorController assembles the clips from
 * Gait, Flight and Strike into one state machine. Bones, clip tracks, animator parameters and clip
 * events are tied together by name alone, so renaming one side breaks the link. At run time the
 * clips' events reach DragonSounds, while DragonWings keeps the animator in its air states during
 * flight.
 */
#include "content/dragon/dragon.h"

#include <string>

#include "content/frontend/skins/robot_roster.h"
#include "content/assets/asset_library.h"
#include "content/models/soldier.h"
#include "game/audio/sound_manager.h"

#include "engine/animation/animation_clip.h"
#include "engine/animation/animator.h"
#include "engine/math/quaternion.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "game/camera/camera_manager_anim.h"
#include "game/creatures/deer_controllers.h"
#include "game/layers.h"

namespace ironshift {
namespace {

// Each name has one material, made on first use and shared from then on. The colour counts only at
// that first call, and a name that matches none of the three tested gets the horn slot.
std::shared_ptr<Material> DragonMaterial(const char* name, Color color) {
  static std::shared_ptr<Material> scales, wing, belly, horn;
  std::shared_ptr<Material>* slot = std::string(name) == "DragonScales" ? &scales
                                    : std::string(name) == "DragonWing" ? &wing
                                    : std::string(name) == "DragonBelly" ? &belly
                                                                         : &horn;
  if (!*slot) {
    *slot = Material::Create(name);
    (*slot)->color = color;
  }
  return *slot;
}

// The chosen robot's skin.
std::shared_ptr<Material> Scales() { return SkinMaterial(SkinSet::Dragon); }
std::shared_ptr<Material> Wing() { return DragonMaterial("DragonWing", {0.55f, 0.16f, 0.12f, 1}); }
std::shared_ptr<Material> Belly() { return DragonMaterial("DragonBelly", {0.85f, 0.72f, 0.42f, 1}); }
std::shared_ptr<Material> Horn() { return DragonMaterial("DragonHorn", {0.92f, 0.9f, 0.82f, 1}); }

// One mesh serves every box; the size comes from each box's own scale.
std::shared_ptr<Mesh> Cube() {
  static std::shared_ptr<Mesh> cube = Mesh::CreateCube();
  return cube;
}

// A bone with a box of the given size hung on it as its visible part.
Transform* Bone(const char* name, Transform* parent, Vector3 localPosition, Vector3 boxSize, Vector3 boxOffset,
                std::shared_ptr<Material> material) {
  GameObject* bone = GameObject::Create(name, parent);
  bone->transform()->SetLocalPosition(localPosition);
  // A zero size gives a bare joint with nothing to draw.
  if (boxSize != Vector3::zero()) {
    GameObject* mesh = GameObject::Create(std::string(name) + "Mesh", bone->transform());
    mesh->transform()->SetLocalPosition(boxOffset);
    // The scale sits on the box's own object and not on the bone, or it would stretch every bone
    // hung further down.
    mesh->transform()->SetLocalScale(boxSize);
    mesh->AddComponent<MeshFilter>()->sharedMesh = Cube();
    mesh->AddComponent<MeshRenderer>()->SetSharedMaterial(std::move(material));
  }
  return bone->transform();
}

Quaternion Pitch(float degrees) { return Quaternion::Euler(degrees, 0, 0); }
Quaternion Roll(float degrees) { return Quaternion::Euler(0, 0, degrees); }

// Legs swing in diagonal pairs; the stride and the body's bob grow with speed.
std::shared_ptr<AnimationClip> Gait(const char* name, float length, float stride, float bob) {
  // First and last keys are equal, so the loop closes without a jump. Bones are found by name, and
  // the hips' keys are whole positions, so they repeat the 1.2 rest height that BuildDragon gives
  // that bone.
  auto clip = AnimationClip::Create(name, length, true);
  const float h = length / 2;
  for (const char* leg : {"LegFL", "LegBR"})
    clip->Rotation(leg).Smooth().Key(0, Pitch(stride)).Key(h, Pitch(-stride)).Key(length, Pitch(stride));
  for (const char* leg : {"LegFR", "LegBL"})
    clip->Rotation(leg).Smooth().Key(0, Pitch(-stride)).Key(h, Pitch(stride)).Key(length, Pitch(-stride));
  // The body rises twice a cycle, once for each diagonal pair. The run, 0.55 long with a bob of
  // 0.12, peaks at 1.32 about 0.14 and 0.41 seconds in.
  clip->Position("Hips").Smooth().Key(0, {0, 1.2f, 0}).Key(h / 2, {0, 1.2f + bob, 0}).Key(h, {0, 1.2f, 0})
      .Key(h * 1.5f, {0, 1.2f + bob, 0}).Key(length, {0, 1.2f, 0});
  clip->Rotation("Tail1").Smooth().Key(0, Quaternion::Euler(0, 8, 0)).Key(h, Quaternion::Euler(0, -8, 0))
      .Key(length, Quaternion::Euler(0, 8, 0));
  // A single key holds the wings still for the whole clip; opposite signs mirror the two sides.
  clip->Rotation("WingL").Key(0, Roll(-10));
  clip->Rotation("WingR").Key(0, Roll(10));
  // Each pair of feet comes down once a cycle.
  clip->AddEvent(0.01f, "FootStep", Value(0));
  // The number tells the pairs apart, and DragonSounds::FootStep gives each its own pitch. A
  // one-second walk steps at 0.01 and 0.51.
  clip->AddEvent(h + 0.01f, "FootStep", Value(1));
  return clip;
}

// Wings beating at a rate, held wide for a glide when the beat is small.
std::shared_ptr<AnimationClip> Flight(const char* name, float length, float beat, float legsTucked) {
  // The wings swing between plus and minus the beat angle, with signs mirrored so that both move
  // up or down together. The hover, with a beat of 45, sends WingBeat about 0.1 seconds into each
  // 0.6-second loop; the glide's 6 is under the limit and stays silent.
  auto clip = AnimationClip::Create(name, length, true);
  const float h = length / 2;
  clip->Rotation("WingL").Smooth().Key(0, Roll(beat)).Key(h, Roll(-beat)).Key(length, Roll(beat));
  clip->Rotation("WingR").Smooth().Key(0, Roll(-beat)).Key(h, Roll(beat)).Key(length, Roll(-beat));
  for (const char* leg : {"LegFL", "LegFR", "LegBL", "LegBR"}) clip->Rotation(leg).Key(0, Pitch(legsTucked));
  clip->Rotation("Tail1").Smooth().Key(0, Pitch(-5)).Key(h, Pitch(5)).Key(length, Pitch(-5));
  // The beat is heard on the downstroke; a glide's wings hardly move.
  if (beat >= 15.0f) clip->AddEvent(h * 0.35f, "WingBeat");
  return clip;
}

// One blow of 0.8 seconds on a single bone: drawn back until 0.25, through to the hit at 0.4, then
// back to rest. The hit box is called for at 0.3, during the forward swing, so the wind-up itself
// does no harm.
std::shared_ptr<AnimationClip> Strike(const char* name, const char* bone, Quaternion wound, Quaternion hit,
                                      const char* part) {
  auto clip = AnimationClip::Create(name, 0.8f, false);
  clip->Rotation(bone).Smooth().Key(0, Quaternion::identity()).Key(0.25f, wound).Key(0.4f, hit).Key(0.8f,
                                                                                                     Quaternion::identity());
  // Event names are matched as text, so this spelling has to stay the same as the receiver's.
  clip->AddEvent(0.0f, "DeactiveateButtons");
  clip->AddEvent(0.22f, "Swipe");
  clip->AddEvent(0.3f, "ColliderEnable", Value(std::string(part)));
  return clip;
}

}  // namespace

std::shared_ptr<AnimatorController> DragonAnimatorController() {
  // Built on the first call and shared by every dragon after that, so a change to the returned
  // controller reaches all of them.
  static std::shared_ptr<AnimatorController> controller = [] {
    auto c = AnimatorController::Create("Dragon");
    c->AddFloat("vertical").AddFloat("horizontal").AddBool("onAir").AddBool("Fire");
    c->AddTrigger("Attack1").AddTrigger("Attack2").AddTrigger("Creep").AddTrigger("Jump").AddTrigger("Died");

    auto idle = AnimationClip::Create("DragonIdle", 2.0f, true);
    idle->Position("Hips").Smooth().Key(0, {0, 1.2f, 0}).Key(1, {0, 1.17f, 0}).Key(2, {0, 1.2f, 0});
    idle->Rotation("Neck").Smooth().Key(0, Pitch(0)).Key(1, Pitch(-4)).Key(2, Pitch(0));
    auto walk = Gait("DragonWalk", 1.0f, 22, 0.05f);
    auto run = Gait("DragonRun", 0.55f, 38, 0.12f);
    auto turnL = Gait("DragonTurnLeft", 1.0f, 15, 0.03f);
    // The turns are a short-stepped gait with one extra key that holds the spine bent 12 degrees
    // to the side.
    turnL->Rotation("Spine").Key(0, Quaternion::Euler(0, -12, 0));
    auto turnR = Gait("DragonTurnRight", 1.0f, 15, 0.03f);
    turnR->Rotation("Spine").Key(0, Quaternion::Euler(0, 12, 0));

    auto& base = c->AddLayer("Base Layer").stateMachine();
    auto move = BlendTree::Create2D("horizontal", "vertical");
    // Each point is {horizontal, vertical}. Walking sits at 0.5 and running at 2, so a vertical of
    // 1.25 lies midway between the two.
    move->AddChild(idle, Vector2{0, 0})
        .AddChild(walk, Vector2{0, 0.5f})
        .AddChild(run, Vector2{0, 2})
        .AddChild(turnL, Vector2{-1, 0.5f})
        .AddChild(turnR, Vector2{1, 0.5f});
    auto& locomotion = base.AddState("Locomotion", move).SetTag("Ground");

    auto& air = base.AddStateMachine("Air");
    auto& hover = air.AddState("Hover", Flight("DragonHover", 0.6f, 45, 30)).SetTag("Air");
    auto& glide = air.AddState("Glide", Flight("DragonGlide", 2.0f, 6, 60)).SetTag("Air");
    // The two limits differ on purpose: at a vertical of 0.95 neither transition fires, so a speed
    // wavering near 1 doesn't flip between hover and glide.
    hover.AddTransition(glide).WhenGreater("vertical", 1.0f).Duration(0.4f);
    glide.AddTransition(hover).WhenLess("vertical", 0.9f).Duration(0.3f);
    locomotion.AddTransition(air).When("onAir").Duration(0.2f);
    // Both air states need their own way out, since either may be playing when onAir drops.
    hover.AddExitTransition().WhenNot("onAir").Duration(0.2f);
    glide.AddExitTransition().WhenNot("onAir").Duration(0.2f);

    auto& attack1 = base.AddState("Attack1", Strike("DragonBite", "Neck", Pitch(-30), Pitch(35), "Head"))
                        .SetTag("Attack");
    auto& attack2 = base.AddState("Attack2", Strike("DragonClaw", "LegFR", Pitch(-70), Pitch(40), "Leg"))
                        .SetTag("Attack");
    auto creepClip = AnimationClip::Create("DragonCreep", 1.2f, false);
    creepClip->Position("Hips").Smooth().Key(0, {0, 1.2f, 0}).Key(0.4f, {0, 0.75f, 0}).Key(0.8f, {0, 0.75f, 0})
        .Key(1.2f, {0, 1.2f, 0});
    // Falls within the hold at the lowest point, 0.4 to 0.8, and asks for both hit boxes at once.
    creepClip->AddEvent(0.7f, "ColliderEnable", Value(std::string("Both")));
    auto& creep = base.AddState("Creep", creepClip).SetTag("Attack");
    // A dip to 0.9, then a peak of 2.2 at half a second. Only the hips bone moves; the collider
    // sits on the root and isn't lifted by this clip.
    auto jumpClip = AnimationClip::Create("DragonJump", 0.9f, false);
    jumpClip->Position("Hips").Smooth().Key(0, {0, 1.2f, 0}).Key(0.2f, {0, 0.9f, 0}).Key(0.5f, {0, 2.2f, 0})
        .Key(0.9f, {0, 1.2f, 0});
    jumpClip->Rotation("WingL").Smooth().Key(0, Roll(0)).Key(0.5f, Roll(50)).Key(0.9f, Roll(0));
    jumpClip->Rotation("WingR").Smooth().Key(0, Roll(0)).Key(0.5f, Roll(-50)).Key(0.9f, Roll(0));
    auto& jump = base.AddState("Jump", jumpClip);
    // These four start from Locomotion alone, so none of them can cut into another or begin in the
    // air. Each returns at 95 percent of its clip: 0.76 seconds for a strike, 1.14 for the creep.
    for (auto [state, trigger] : {std::pair{&attack1, "Attack1"}, {&attack2, "Attack2"}, {&creep, "Creep"},
                                  {&jump, "Jump"}}) {
      locomotion.AddTransition(*state).When(trigger).Duration(0.1f);
      state->AddTransition(locomotion).ExitTime(0.95f).Duration(0.15f);
    }

    auto dieClip = AnimationClip::Create("DragonDie", 1.5f, false);
    dieClip->Position("Hips").Smooth().Key(0, {0, 1.2f, 0}).Key(1.5f, {0, 0.5f, 0});
    dieClip->Rotation("Hips").Smooth().Key(0, Quaternion::identity()).Key(1.5f, Roll(80));
    // No transition leads out of this state and the clip doesn't loop, so the dragon stays lying
    // on its side.
    auto& dead = base.AddState("Dead", dieClip).SetTag("Dead");
    base.AddAnyStateTransition(dead).When("Died").Duration(0.2f);
    return c;
  }();
  return controller;
}

void DragonSounds::WingBeat() {
  if (AudioSource* s = source.get()) s->PlayOneShot(AssetLibrary::FindSound("wing_flap"));
}

// Even and odd feet differ slightly in pitch, 0.58 and 0.62, so the tread doesn't sound like one
// repeated sample. The ground sound is chosen at the dragon's root, not at the foot that lands.
void DragonSounds::FootStep(int foot) {
  AudioSource* s = source.get();
  if (!s) return;
  s->SetPitch(foot % 2 ? 0.62f : 0.58f);
  s->PlayOneShot(AssetLibrary::FindSound(FootstepSoundUnder(transform()->position())), 0.9f);
}

void DragonSounds::Swipe() {
  if (AudioSource* s = source.get()) {
    s->SetPitch(0.7f);
    s->PlayOneShot(AssetLibrary::FindSound("swing"));
  }
}

// The names given to Operation are the ones the clips send as events; a renamed operation leaves
// its sound mute.
void DragonSounds::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("source", source);
  d.Operation("WingBeat", &DragonSounds::WingBeat);
  d.Operation("FootStep", &DragonSounds::FootStep);
  d.Operation("Swipe", &DragonSounds::Swipe);
}

void DragonWings::Update() {
  DeerControllers* d = deer.get();
  Animator* a = animator.get();
  // This only ever raises the flag. Lowering it on landing is left to others, and a dead dragon is
  // left alone.
  if (d && a && !d->isDead && d->curState == DeerState::flying) a->SetBool("onAir", true);
}

void DragonWings::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("deer", deer);
  d.Field("animator", animator);
}

GameObject* BuildDragonCamera(Scene& scene, Vector3 position) {
  (void)scene;
  GameObject* holder = GameObject::Create("DragonCamera");
  holder->transform()->SetPosition(position);
  GameObject* pivot = GameObject::Create("Pivot", holder->transform());
  // The pivot's height, the arm's distance and the field of view below equal those of the "Normal"
  // state, so the view starts where that state puts it.
  pivot->transform()->SetLocalPosition({0, 3.3f, 0});
  GameObject* arm = GameObject::Create("CameraArm", pivot->transform());
  arm->transform()->SetLocalPosition({0, 0, -9.0f});
  GameObject* cameraObject = GameObject::Create("Main Camera", arm->transform());
  cameraObject->SetTag("MainCamera");
  auto* camera = cameraObject->AddComponent<Camera>();
  camera->fieldOfView = 60.0f;
  camera->farClipPlane = 1200.0f;
  // Takes the minimap layer out of what this camera draws and leaves the other layers as they
  // were.
  camera->cullingMask &= ~GameLayers::Bit(GameLayers::kMinimap);

  auto* cam = holder->AddComponent<CameraManagerAnim>();
  cam->isSmoothFollow = true;
  // The player's forms (the dragon itself, the robot and its limbs) never
  // pull the camera in: only the city does.
  cam->ignoreLayers = GameLayers::kNotPlayer;
  // Shortens the table below. Angles are in degrees and z is negative because the camera sits
  // behind its pivot.
  auto state = [](const char* id, Vector3 pivotPosition, float z, float fov, float minAngle, float maxAngle) {
    CameraState1 s;
    s.id = id;
    s.pivotPosition = pivotPosition;
    s.cameraZ = z;
    s.cameraFov = fov;
    s.minAngle = minAngle;
    s.maxAngle = maxAngle;
    return s;
  };
  // About nine units behind and four above, the whole dragon in the lower middle;
  // pulled all the way in, the camera is still above its back.
  cam->cameraStates = {state("Normal", {0, 3.3f, 0}, -9.0f, 60.0f, -5.0f, 50.0f),
                       state("Flying", {0, 3.6f, 0}, -9.5f, 66.0f, 10.0f, 60.0f),
                       state("Close", {0, 3.0f, 0}, -6.0f, 55.0f, -5.0f, 35.0f)};
  return holder;
}

GameObject* BuildDragon(Scene& scene, Vector3 position) {
  GameObject* dragon = GameObject::Create("Dragon");
  dragon->SetTag("Player");
  // With the robot on the player's layer, which the follow camera's rays pass.
  dragon->layer = GameLayers::kPlayer;
  dragon->transform()->SetPosition(position);

  // The body floats a little above the feet, so only the ground probe holds it down.
  auto* body = dragon->AddComponent<CapsuleCollider>();
  // Direction 2 lays the capsule along z, nose to tail. It reaches 1.7 units each way, and its
  // underside is at 1.15 - 0.8 = 0.35 above the root.
  body->SetDirection(2);
  body->SetRadius(0.8f);
  body->SetHeight(3.4f);
  body->SetCenter({0, 1.15f, 0});
  auto* rb = dragon->AddComponent<Rigidbody>();
  rb->SetMass(80.0f);
  // Keeps collisions from tipping or spinning the body.
  rb->SetConstraints(kFreezeRotation);

  Transform* root = dragon->transform();
  // The clips drive these bones by name and assume this 1.2 height, so change the two together.
  Transform* hips = Bone("Hips", root, {0, 1.2f, 0}, {1.2f, 0.9f, 1.4f}, {0, 0, 0}, Scales());
  Bone("Belly", hips, {0, -0.35f, 0.1f}, {1.0f, 0.3f, 1.6f}, {0, 0, 0}, Belly());
  Transform* spine = Bone("Spine", hips, {0, 0.1f, 0.75f}, {1.1f, 0.85f, 1.0f}, {0, 0, 0.2f}, Scales());
  Transform* neck = Bone("Neck", spine, {0, 0.35f, 0.6f}, {0.45f, 0.45f, 0.9f}, {0, 0.15f, 0.35f}, Scales());
  Transform* head = Bone("Head", neck, {0, 0.45f, 0.75f}, {0.6f, 0.5f, 0.8f}, {0, 0, 0.25f}, Scales());
  Bone("Jaw", head, {0, -0.2f, 0.35f}, {0.5f, 0.15f, 0.6f}, {0, 0, 0.1f}, Belly());
  Bone("HornL", head, {-0.2f, 0.3f, -0.1f}, {0.1f, 0.1f, 0.45f}, {0, 0.05f, -0.15f}, Horn());
  Bone("HornR", head, {0.2f, 0.3f, -0.1f}, {0.1f, 0.1f, 0.45f}, {0, 0.05f, -0.15f}, Horn());
  Transform* tail1 = Bone("Tail1", hips, {0, 0, -0.8f}, {0.6f, 0.5f, 1.0f}, {0, 0, -0.4f}, Scales());
  Transform* tail2 = Bone("Tail2", tail1, {0, 0, -0.95f}, {0.4f, 0.35f, 1.0f}, {0, 0, -0.45f}, Scales());
  Bone("Tail3", tail2, {0, 0, -0.95f}, {0.2f, 0.2f, 0.9f}, {0, 0, -0.4f}, Wing());
  // The bone is the shoulder joint. Shifting the 2.6-wide box by half its width puts its inner
  // edge there, so the wing swings from the body and not about its middle.
  Bone("WingL", spine, {-0.5f, 0.4f, 0}, {2.6f, 0.08f, 1.3f}, {-1.3f, 0, -0.2f}, Wing());
  Bone("WingR", spine, {0.5f, 0.4f, 0}, {2.6f, 0.08f, 1.3f}, {1.3f, 0, -0.2f}, Wing());
  // Builds an upper leg with a foot at its lower end and returns the foot. Only the front right
  // one is kept, because the claw strike swings that leg and its hit box hangs there.
  auto leg = [&](const char* name, const char* foot, Transform* parent, Vector3 at) {
    Transform* upper = Bone(name, parent, at, {0.3f, 0.75f, 0.3f}, {0, -0.35f, 0}, Scales());
    return Bone(foot, upper, {0, -0.75f, 0.05f}, {0.35f, 0.12f, 0.45f}, {0, 0.0f, 0.1f}, Horn());
  };
  leg("LegFL", "FootFL", spine, {-0.45f, -0.3f, 0.2f});
  Transform* clawFR = leg("LegFR", "FootFR", spine, {0.45f, -0.3f, 0.2f});
  leg("LegBL", "FootBL", hips, {-0.45f, -0.3f, -0.3f});
  leg("LegBR", "FootBR", hips, {0.45f, -0.3f, -0.3f});

  // Hit boxes of the attacks, off until an attack clip turns them on.
  auto hitbox = [](const char* name, Transform* on, Vector3 center, Vector3 size) {
    GameObject* go = GameObject::Create(name, on);
    go->SetTag("Hitbox");
    go->layer = 2;  // Ignore Raycast: the camera's and the ground probe's rays pass through
    auto* box = go->AddComponent<BoxCollider>();
    // A trigger reports what it overlaps without pushing it away.
    box->SetIsTrigger(true);
    box->SetCenter(center);
    box->SetSize(size);
    box->SetEnabled(false);
    return go;
  };
  // Hung on the head, so it travels with the neck's swing in the bite.
  GameObject* headHit = hitbox("HeadHitbox", head, {0, 0, 0.4f}, {0.9f, 0.8f, 1.3f});
  GameObject* legHit = hitbox("LegHitbox", clawFR, {0, 0, 0.2f}, {0.8f, 0.6f, 1.0f});

  auto* animator = dragon->AddComponent<Animator>();
  animator->SetRuntimeAnimatorController(DragonAnimatorController());
  GameObject* voice = GameObject::Create("Sounds", dragon->transform());
  voice->transform()->SetLocalPosition({0, 1.5f, 0});
  auto* source = voice->AddComponent<AudioSource>();
  source->playOnAwake = false;
  source->spatialBlend = 1.0f;
  // A little more than the roughly 9.2 units between this object and the camera in its "Normal"
  // state.
  source->minDistance = 10.0f;
  voice->AddComponent<Volume>()->sound = true;
  // Sits on the root and not on the voice object, so the position FootStep looks under is the
  // dragon's own.
  dragon->AddComponent<DragonSounds>()->source = source;

  auto* deer = dragon->AddComponent<DeerControllers>();
  deer->moveSpeed = 6.0f;
  deer->rotateSpeed = 6.0f;
  deer->lionRotateSpeed = 90.0f;
  deer->head = headHit;
  deer->leg = legHit;
  // Counted from the clips' ColliderEnable events, a strike's window would run from 0.3 to 0.65 of
  // its 0.8 seconds, and the creep's from 0.7 to 1.2, the end of its clip.
  deer->headColliderTime = 0.35f;
  deer->legColliderTime = 0.35f;
  deer->bothColliderTime = 0.5f;
  auto* wings = dragon->AddComponent<DragonWings>();
  wings->deer = deer;
  wings->animator = animator;

  // The rig is a root of its own, so the dragon's turns don't swing the camera, and destroying the
  // dragon doesn't take the rig along.
  GameObject* rig = BuildDragonCamera(scene, position);
  deer->camHolder = rig->GetComponent<CameraManagerAnim>();
  return dragon;
}

}  // namespace ironshift
