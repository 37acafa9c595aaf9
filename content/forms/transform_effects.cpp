/*
 * Builds the two effects that cover a change of form: eight plates fly from one outline to another
 * round a glowing core, with a ring, sparks, a light, sounds and a camera. Build makes the objects
 * and leaves them inactive; Fold makes a clip for each direction, and both are returned for the
 * caller to choose from. Clips reach the parts by name, so Plate1 to Plate8, Core and Ring must
 * match in both. Activating the object runs TransformBurst, which starts the sparks and the
 * whoosh, and the clip's event calls Clank near the end.
 */
#include "content/forms/transform_effects.h"

#include <array>
#include <cmath>
#include <string>

#include "content/assets/asset_library.h"
#include "engine/animation/animation_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/packages/minimap.h"
#include "engine/render/camera.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "engine/particles/particle_system.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"

namespace ironshift {

namespace {

constexpr float kLength = 2.5f;
constexpr int kPlates = 8;

// Where each armour plate sits, and its size, when it outlines a form.
struct Outline {
  std::array<Vector3, kPlates> at;
  std::array<Vector3, kPlates> size;
};

// An index stands for the same plate in the three tables. Index 2, for instance, is a slim upright
// piece at x -0.55 here, a thin slab 2.6 wide at x -1.6 in kDragon and a low block at x -0.9 in
// kCar.
const Outline kRobot{{{{0, 1.3f, 0}, {0, 2.0f, 0}, {-0.55f, 1.3f, 0}, {0.55f, 1.3f, 0}, {-0.2f, 0.5f, 0},
                       {0.2f, 0.5f, 0}, {0, 1.35f, -0.3f}, {0, 1.05f, 0.25f}}},
                     {{{0.7f, 0.8f, 0.4f}, {0.4f, 0.4f, 0.4f}, {0.22f, 0.8f, 0.22f}, {0.22f, 0.8f, 0.22f},
                       {0.25f, 0.9f, 0.25f}, {0.25f, 0.9f, 0.25f}, {0.6f, 0.6f, 0.12f}, {0.5f, 0.3f, 0.12f}}}};
const Outline kDragon{{{{0, 1.2f, 0}, {0, 1.6f, 0.9f}, {-1.6f, 1.7f, 0}, {1.6f, 1.7f, 0}, {0, 1.1f, -1.0f},
                        {0, 1.0f, -1.9f}, {0, 1.9f, 1.6f}, {0, 0.8f, 0.2f}}},
                      {{{1.2f, 0.9f, 1.4f}, {0.45f, 0.45f, 0.9f}, {2.6f, 0.08f, 1.3f}, {2.6f, 0.08f, 1.3f},
                        {0.6f, 0.5f, 1.0f}, {0.35f, 0.3f, 0.9f}, {0.6f, 0.5f, 0.8f}, {1.0f, 0.3f, 1.6f}}}};
const Outline kCar{{{{0, 0.7f, 0}, {0, 1.25f, -0.3f}, {-0.9f, 0.35f, 1.3f}, {0.9f, 0.35f, 1.3f},
                     {-0.9f, 0.35f, -1.3f}, {0.9f, 0.35f, -1.3f}, {0, 0.9f, 1.5f}, {0, 0.9f, -1.7f}}},
                   {{{1.8f, 0.6f, 3.0f}, {1.6f, 0.55f, 2.0f}, {0.3f, 0.7f, 0.7f}, {0.3f, 0.7f, 0.7f},
                     {0.3f, 0.7f, 0.7f}, {0.3f, 0.7f, 0.7f}, {1.7f, 0.15f, 0.9f}, {1.7f, 0.15f, 0.6f}}}};

std::string PlateName(int i) { return "Plate" + std::to_string(i + 1); }

// Points on or near the vertical axis have no usable direction, so they get forward; the robot's
// first two plates, both at x and z 0, take that path.
Vector3 Outward(const Vector3& p) {
  const Vector3 flat(p.x, 0, p.z);
  return flat.magnitude() > 0.05f ? flat.normalized() : Vector3(0, 0, 1);
}

// The plates spring off the old outline, whirl round the glowing core and
// fold in as the new one; the core swells while the form is hidden in it.
std::shared_ptr<AnimatorController> Fold(const std::string& name, const Outline& from, const Outline& to) {
  auto clip = AnimationClip::Create(name, kLength, false);
  for (int i = 0; i < kPlates; ++i) {
    const float around = 360.0f * static_cast<float>(i) / kPlates;
    const Vector3 orbit = Quaternion::Euler(0, around, 0) * Vector3(0, 0, 2.2f) + Vector3(0, 1.4f, 0);
    // Index 2 from robot to dragon starts at (-0.55, 1.3, 0), springs to (-1.75, 2.1, 0), circles,
    // comes in over (-2.4, 2.2, 0) and lands at (-1.6, 1.7, 0). The repeated last key holds it
    // there for the final 0.15 seconds.
    clip->Position(PlateName(i))
        .Smooth()
        .Key(0, from.at[i])
        .Key(0.6f, from.at[i] + Outward(from.at[i]) * 1.2f + Vector3(0, 0.8f, 0))
        .Key(1.25f, orbit)
        .Key(1.9f, to.at[i] + Outward(to.at[i]) * 0.8f + Vector3(0, 0.5f, 0))
        .Key(2.35f, to.at[i])
        .Key(kLength, to.at[i]);
    const float tumble = i % 2 == 0 ? 90.0f : -90.0f;
    // Both ends are unrotated because the outlines give sizes along the root's axes.
    clip->Rotation(PlateName(i))
        .Smooth()
        .Key(0, Quaternion::identity())
        .Key(0.6f, Quaternion::Euler(tumble, around, 0))
        .Key(1.25f, Quaternion::Euler(2 * tumble, around + 90.0f, 0))
        .Key(1.9f, Quaternion::Euler(tumble, around + 180.0f, tumble))
        .Key(2.35f, Quaternion::identity())
        .Key(kLength, Quaternion::identity());
    // Plates shrink to the same small cube in mid-flight, so two very different sizes blend
    // through one common shape.
    clip->Scale(PlateName(i))
        .Smooth()
        .Key(0, from.size[i])
        .Key(1.25f, Vector3(0.35f, 0.35f, 0.35f))
        .Key(2.35f, to.size[i])
        .Key(kLength, to.size[i]);
  }
  clip->Scale("Core").Smooth().Key(0, Vector3(0.1f, 0.1f, 0.1f)).Key(0.3f, Vector3(0.4f, 0.4f, 0.4f))
      .Key(1.25f, Vector3(1.9f, 1.9f, 1.9f)).Key(2.2f, Vector3(0.3f, 0.3f, 0.3f)).Key(kLength, Vector3(0, 0, 0));
  clip->Scale("Ring").Smooth().Key(0, Vector3(0, 0.02f, 0)).Key(1.25f, Vector3(3.4f, 0.02f, 3.4f))
      .Key(kLength, Vector3(0, 0.02f, 0));
  Curve<Quaternion>& spin = clip->Rotation("Ring").Linear();
  // Eleven keys 72 degrees apart make two full turns. Keys at 0 and 720 degrees alone would be the
  // same rotation, and the ring would stand still.
  for (int k = 0; k <= 10; ++k) spin.Key(kLength * k / 10.0f, Quaternion::Euler(0, 72.0f * k, 0));
  // The plates lock home with a clank.
  clip->AddEvent(2.3f, "Clank");

  auto controller = AnimatorController::Create(name);
  controller->AddLayer("Base Layer").stateMachine().AddState(name, clip);
  return controller;
}

std::shared_ptr<Material> Glow(const char* name, Color color) {
  auto m = Material::Create(name, "Unlit");
  m->color = color;
  return m;
}

GameObject* Part(const std::string& name, Transform* parent, const std::shared_ptr<Mesh>& mesh,
                 const std::shared_ptr<Material>& material, Vector3 at, Vector3 scale) {
  GameObject* go = GameObject::Create(name, parent);
  go->transform()->SetLocalPosition(at);
  go->transform()->SetLocalScale(scale);
  go->AddComponent<MeshFilter>()->sharedMesh = mesh;
  go->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
  return go;
}

void AddSparks(Transform* parent, Color color) {
  GameObject* go = GameObject::Create("Sparks", parent);
  go->transform()->SetLocalPosition({0, 1.3f, 0});
  auto* sparks = go->AddComponent<ParticleSystem>();
  sparks->main.duration = kLength;
  sparks->main.looping = false;
  sparks->main.startLifetime = 0.7f;
  sparks->main.startSpeed = 7.0f;
  sparks->main.startSize = 0.15f;
  sparks->main.startColor = color;
  sparks->main.gravityModifier = 0.6f;
  sparks->main.maxParticles = 400;
  sparks->emission.rateOverTime = 40.0f;
  // Bursts fall on the spring-off, the core's peak and the clank. They add up to 290, and the
  // steady rate adds about 100 in 2.5 seconds, which stays under maxParticles.
  sparks->emission.bursts = {{0.0f, 80}, {1.25f, 150}, {2.3f, 60}};
  sparks->shape.shapeType = ParticleSystemShapeType::Sphere;
  sparks->shape.radius = 0.8f;
  sparks->colorOverLifetime.enabled = true;
  sparks->colorOverLifetime.keys = {{0.0f, Color::white()}, {0.5f, color}, {1.0f, Color(color.r, color.g, color.b, 0)}};
}

// The effect's own camera: behind and to the side of the form's place, a
// little above, looking at the glowing core; it shows while the effect does.
void AddCamera(Transform* root) {
  GameObject* go = GameObject::Create("EffectCamera", root);
  go->transform()->SetLocalPosition({2.6f, 3.0f, -6.8f});
  // LookAt is given a world point; the camera is a child, so the aim holds when the root is moved
  // later.
  go->transform()->LookAt(root->TransformPoint({0, 1.3f, 0}));
  auto* camera = go->AddComponent<Camera>();
  camera->fieldOfView = 55.0f;
  camera->farClipPlane = 600.0f;
  // Over the gameplay cameras, which may still be on while it plays.
  camera->depth = 10.0f;
  camera->cullingMask &= ~(1 << Minimap::kLayer);
  go->AddComponent<AudioListener>();
}

TransformEffect Build(const char* name, const Outline& other, const char* forwardName, const char* backName,
                      Color tint) {
  static const std::shared_ptr<Mesh> cube = Mesh::CreateCube();
  static const std::shared_ptr<Mesh> sphere = Mesh::CreateSphere(0.5f, 20, 12);
  static const std::shared_ptr<Mesh> disc = Mesh::CreateCylinder(0.5f, 1.0f, 32);

  TransformEffect e;
  e.object = GameObject::Create(name);
  // Inactive before any part is added, so nothing plays until the effect is first shown.
  e.object->SetActive(false);
  Transform* root = e.object->transform();
  auto armour = Material::Create(std::string(name) + "Armour");
  armour->color = Color(0.55f, 0.6f, 0.68f, 1.0f);
  // Plates start in the robot's outline, matching the first key of the forward clip.
  for (int i = 0; i < kPlates; ++i) Part(PlateName(i), root, cube, armour, kRobot.at[i], kRobot.size[i]);
  GameObject* core = Part("Core", root, sphere, Glow("TransformCore", tint), {0, 1.3f, 0}, {0.1f, 0.1f, 0.1f});
  auto* light = core->AddComponent<Light>();
  light->type = LightType::Point;
  light->color = tint;
  light->intensity = 3.0f;
  light->range = 9.0f;
  Part("Ring", root, disc, Glow("TransformRing", Color(tint.r, tint.g, tint.b, 0.6f)), {0, 0.1f, 0},
       {0, 0.02f, 0});
  AddSparks(root, tint);
  AddCamera(root);
  auto* whoosh = e.object->AddComponent<AudioSource>();
  whoosh->SetClip(AssetLibrary::FindSound("transform_whoosh"));
  // TransformBurst starts the whoosh at each activation, so the source must not start it as well.
  whoosh->playOnAwake = false;
  e.object->AddComponent<TransformBurst>();

  e.forward = Fold(forwardName, kRobot, other);
  e.back = Fold(backName, other, kRobot);
  e.animator = e.object->AddComponent<Animator>();
  // The forward clip is in place at first; for the way back the animator needs e.back set on it.
  e.animator->SetRuntimeAnimatorController(e.forward);
  return e;
}

}  // namespace

void TransformBurst::OnEnable() {
  for (ParticleSystem* sparks : GetComponentsInChildren<ParticleSystem>()) {
    // Clears sparks left over from an earlier showing before the new ones start.
    sparks->Clear();
    sparks->Play();
  }
  if (auto* whoosh = GetComponent<AudioSource>()) whoosh->Play();
}

void TransformBurst::Clank() {
  if (auto* source = GetComponent<AudioSource>()) source->PlayOneShot(AssetLibrary::FindSound("transform_clank"));
}

void TransformBurst::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Operation("Clank", &TransformBurst::Clank);
}

TransformEffect BuildDragonTransformer() {
  return Build("Transformer", kDragon, "RobotToDragon", "DragonToRobot", Color(0.35f, 0.8f, 1.0f, 1.0f));
}

TransformEffect BuildCarTransformer() {
  return Build("TransformerCar", kCar, "RobotToCar", "CarToRobot", Color(1.0f, 0.65f, 0.2f, 1.0f));
}

}  // namespace ironshift
