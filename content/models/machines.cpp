/*
 * Builds the helicopter, turret and car models out of simple boxes, tapers and cylinders, and runs
 * the small behaviours that go with them. Each builder hangs a "Model" object under what it is
 * given and returns a struct pointing at the parts other code has to move, light or fire from. The
 * helicopter's clips animate that "Model" object by name, so its turn and rise stay apart from the
 * parent's own movement. The turret's recoil, the brake lights and the engine sound are components
 * wired up by the builders, and work from shot counts, positions and speeds from then on. Wrecked,
 * burnt and parked variants go through the same builders with their working parts left out.
 */
#include "content/models/machines.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "content/assets/asset_library.h"
#include "content/models/model_kit.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"

namespace ironshift {

namespace {

namespace mc = model_colors;

// Scales the three colour channels and keeps alpha, so a k below 1 darkens without making the
// colour see-through. Nothing is clamped, so a k above 1 can push a channel past 1.
Color Shade(Color c, float k) { return Color(c.r * k, c.g * k, c.b * k, c.a); }

// The material is made on the first call and kept in a function static, so all helicopters share
// one instance and a change to it shows on each of them.
std::shared_ptr<Material> RotorBlur() {
  static const std::shared_ptr<Material> m = [] {
    auto mat = Material::Create("RotorBlur");
    mat->color = Color(0.1f, 0.1f, 0.12f, 0.22f);
    mat->SetTransparent(true);
    return mat;
  }();
  return m;
}

}  // namespace

// ---- helicopter ---------------------------------------------------------------

HelicopterModel BuildHelicopterModel(Transform* parent, Color team, bool wrecked) {
  // The wreck reuses the shapes below and swaps the palette here, so hull changes reach both
  // variants. Parent must not be null, as its layer is copied to the model.
  const Color hull = wrecked ? Color(0.1f, 0.1f, 0.1f, 1) : Color(0.3f, 0.33f, 0.3f, 1);
  const Color dark = wrecked ? Color(0.06f, 0.05f, 0.05f, 1) : mc::kFrame;
  const Color glass = wrecked ? Color(0.05f, 0.05f, 0.06f, 1) : mc::kGlass;
  const Color stripe = wrecked ? Color(0.2f, 0.12f, 0.08f, 1) : mc::kWhite;
  HelicopterModel out;
  // The name matters: HeliKey writes its tracks for "Model", so renaming this object would leave
  // the helicopter clips with nothing to move.
  out.model = GameObject::Create("Model", parent);
  out.model->layer = parent->gameObject()->layer;
  Transform* root = out.model->transform();
  const auto tint = ModelTint(wrecked ? "HeliBurnt" : "HeliTeam", wrecked ? Color(0.25f, 0.14f, 0.08f, 1) : team);

  PartMesh body;
  // The cabin and its nose, then the boom, fins, engine and skids.
  body.Taper({0, 1.15f, -0.1f}, {1.7f, 3.2f}, {1.4f, 2.6f}, 1.5f, hull);
  body.Taper({0, 1.05f, 1.85f}, {1.5f, 0.9f}, {1.1f, 0.5f}, 1.1f, hull, 0.05f);
  body.Taper({0, 1.35f, 1.55f}, {1.45f, 1.1f}, {1.0f, 0.5f}, 0.85f, glass, 0.15f);
  body.Box({0.87f, 1.3f, 0.3f}, {0.04f, 0.55f, 0.9f}, glass);
  body.Box({-0.87f, 1.3f, 0.3f}, {0.04f, 0.55f, 0.9f}, glass);
  body.Box({0, 0.85f, -0.1f}, {1.74f, 0.18f, 2.6f}, stripe, {}, PartMesh::kTinted);
  body.Taper({0, 1.45f, -3.4f}, {0.6f, 3.6f}, {0.35f, 3.6f}, 0.45f, hull, 0.0f, {-4, 0, 0});
  body.Box({0, 2.05f, -5.1f}, {0.1f, 1.2f, 0.8f}, hull, {-25, 0, 0});
  // Shares the fin's centre and tilt but is 0.12 thick against 0.1, so the stripe stands 0.01
  // proud on both faces instead of flickering in the same plane.
  body.Box({0, 2.05f, -5.1f}, {0.12f, 0.5f, 0.5f}, stripe, {-25, 0, 0}, PartMesh::kTinted);
  body.Box({0, 1.5f, -4.6f}, {1.5f, 0.06f, 0.45f}, hull);
  body.Box({0, 2.1f, -0.3f}, {0.95f, 0.5f, 1.7f}, dark);
  body.Cylinder({0.3f, 2.1f, -1.3f}, 0.14f, 0.4f, 6, dark, {90, 0, 0});
  body.Cylinder({-0.3f, 2.1f, -1.3f}, 0.14f, 0.4f, 6, dark, {90, 0, 0});
  body.Cylinder({0, 2.45f, -0.1f}, 0.1f, 0.4f, 6, mc::kDarkSteel);
  // One pass builds each side by multiplying x by side. The struts' roll is multiplied too, so
  // they lean as mirror images rather than both the same way.
  for (float side : {-1.0f, 1.0f}) {
    body.Cylinder({0.85f * side, 0.08f, 0.1f}, 0.06f, 3.2f, 6, dark, {90, 0, 0});
    body.Box({0.7f * side, 0.3f, 0.9f}, {0.06f, 0.5f, 0.08f}, dark, {0, 0, -20 * side});
    body.Box({0.7f * side, 0.3f, -0.8f}, {0.06f, 0.5f, 0.08f}, dark, {0, 0, -20 * side});
    // Stub wings with gun pods.
    body.Box({1.15f * side, 1.0f, 0.2f}, {0.8f, 0.08f, 0.5f}, hull);
    body.Cylinder({1.45f * side, 0.85f, 0.35f}, 0.13f, 1.1f, 6, dark, {90, 0, 0});
  }
  AddPart(root, "Hull", body.Build(wrecked ? "HeliWreckHull" : "HeliHull"), tint);
  // Lamps, spinning rotors, rotor sound and muzzle flash are for a flying helicopter only. For a
  // wreck tailRotor and muzzleFlash are not assigned here, while mainRotor and muzzle are set in
  // both cases.
  if (!wrecked) {
    AddSolid(root, "TailLight", PartMesh().Box({}, {0.1f, 0.1f, 0.1f}, mc::kWhite).Build("HeliLamp"),
             ModelGlow("HeliTailLight", Color(1.0f, 0.15f, 0.1f, 1)), {0, 2.68f, -5.35f});
    AddSolid(root, "Searchlight", PartMesh().Cylinder({}, 0.12f, 0.06f, 8, mc::kWhite).Build("HeliSearchlight"),
             ModelGlow("HeliSearchlight", Color(1.0f, 0.95f, 0.75f, 1)), {0, 0.52f, 2.0f});
  }

  // The main rotor: four blades over the cabin, and a faint disc where they blur.
  out.mainRotor = AddPivot(root, "MainRotor", {0, 2.62f, -0.1f});
  PartMesh rotor;
  rotor.Cylinder({}, 0.22f, 0.16f, 8, mc::kDarkSteel);
  const int blades = wrecked ? 2 : 4;
  for (int i = 0; i < blades; ++i) {
    // Spreads the blades evenly: four give yaws of 0, 90, 180 and 270 degrees, and the two stubs
    // of a wreck give 0 and 180.
    const float yaw = 360.0f * static_cast<float>(i) / static_cast<float>(blades);
    const float length = wrecked ? 1.6f : 4.0f;
    const Quaternion q = Quaternion::Euler(0, yaw, 0);
    // The centre is pushed out along the turned z axis, as the box itself is built around its
    // middle. At length 4 the centre is 2.1 out and the blade runs from 0.1, inside the hub, to
    // 4.1, which is the radius of the blur disc below. A wreck's blade ends at 1.7.
    rotor.Box(q * Vector3(0, 0, length * 0.5f + 0.1f), {0.32f, 0.04f, length}, dark, {wrecked ? 18.0f : 0.0f, yaw, 2});
  }
  AddPart(out.mainRotor, "Blades", rotor.Build(wrecked ? "HeliRotorBroken" : "HeliRotor"), tint);
  if (!wrecked) {
    // The disc hangs on the rotor pivot with the blades. Its shadow is turned off, or a faint blur
    // would lay a full round shadow over the cabin and the ground.
    AddSolid(out.mainRotor, "Blur", PartMesh().Cylinder({0, -0.02f, 0}, 4.1f, 0.01f, 16, mc::kWhite).Build("RotorDisc"),
             RotorBlur())
        ->GetComponent<MeshRenderer>()
        ->castShadows = false;
    auto* spin = out.mainRotor->gameObject()->AddComponent<PropSpin>();
    spin->axis = {0, 1, 0};
    spin->speed = 1100.0f;
    spin->spinUp = 2.0f;

    out.tailRotor = AddPivot(root, "TailRotor", {0.14f, 2.2f, -5.3f});
    PartMesh tail;
    tail.Cylinder({}, 0.08f, 0.12f, 6, mc::kDarkSteel, {0, 0, 90});
    // Two bars crossed through the hub, each 1.3 long, look like four blades.
    for (float a : {0.0f, 90.0f}) tail.Box({0, 0, 0}, {0.03f, 1.3f, 0.12f}, dark, {a, 0, 0});
    AddPart(out.tailRotor, "Blades", tail.Build("HeliTailRotor"), tint);
    auto* tailSpin = out.tailRotor->gameObject()->AddComponent<PropSpin>();
    tailSpin->axis = {1, 0, 0};
    tailSpin->speed = 2200.0f;
    tailSpin->spinUp = 2.0f;

    // The rotor's beat, heard across the district.
    GameObject* sound = GameObject::Create("RotorSound", out.mainRotor->parent());
    // Kept inactive while the source is set up and switched on last, so it comes alive with its
    // clip, loop and distances already in place. It hangs under the model, not the rotor pivot, so
    // it does not spin.
    sound->SetActive(false);
    sound->transform()->SetLocalPosition({0, 2.0f, 0});
    auto* source = sound->AddComponent<AudioSource>();
    source->SetClip(AssetLibrary::FindSound("heli_rotor"));
    source->SetLoop(true);
    source->spatialBlend = 1.0f;
    source->minDistance = 12.0f;
    source->maxDistance = 250.0f;
    sound->SetActive(true);
  }

  // The pivot sits close to the end of the barrel, and the gun is hung 0.35 behind it: the barrel
  // ends at 0.15 + 0.25 - 0.35 = 0.05 ahead of the pivot. Move the gun and this offset together,
  // or shots and flash will leave from the wrong place.
  out.muzzle = AddPivot(root, "Muzzle", {0, 0.6f, 2.4f});
  PartMesh gun;
  gun.Box({0, 0, -0.15f}, {0.25f, 0.25f, 0.35f}, dark);
  gun.Cylinder({0, 0, 0.15f}, 0.05f, 0.5f, 6, mc::kDarkSteel, {90, 0, 0});
  AddPart(out.muzzle, "NoseGun", gun.Build("HeliNoseGun"), tint, {0, 0, -0.35f});
  if (!wrecked) {
    out.muzzleFlash = AddSolid(out.muzzle, "MuzzleFlash",
                               PartMesh()
                                   .Box({0, 0, 0.35f}, {0.08f, 0.08f, 0.6f}, mc::kWhite)
                                   .Box({0, 0, 0.2f}, {0.4f, 0.06f, 0.06f}, mc::kWhite)
                                   .Box({0, 0, 0.2f}, {0.06f, 0.4f, 0.06f}, mc::kWhite)
                                   .Build("HeliMuzzleFlash"),
                               ModelGlow("HeliMuzzleFlash", Color(1.0f, 0.85f, 0.35f, 1)));
    // Starts hidden; whoever fires the gun shows and hides it through the returned pointer.
    out.muzzleFlash->SetActive(false);
  }
  return out;
}

namespace {

// The model's turn and rise at a time of a clip: pitch (nose down), roll, rise.
void HeliKey(AnimationClip& clip, float t, float pitch, float roll, float rise) {
  // Turn and rise are keyed at the same time so they stay in step. Yaw and the sideways and
  // forward offsets are held at zero, which leaves heading and travel to the objects above the
  // model.
  clip.Rotation("Model").Key(t, Quaternion::Euler(pitch, 0, roll));
  clip.Position("Model").Key(t, {0, rise, 0});
}

// A looped clip exactly one shot long, so replaying it gives the rate of fire. The first and last
// keys are the same pose, so the loop closes without a jump.
std::shared_ptr<AnimationClip> HeliShoot(float seconds) {
  auto clip = AnimationClip::Create("HeliShoot", seconds, true);
  clip->Rotation("Model").Smooth();
  clip->Position("Model").Smooth();
  // Nose down on the target below, kicked up a little by each burst.
  HeliKey(*clip, 0.0f, 6, 0, 0);
  // The kick and settle times shrink with short clips so the keys stay in rising order. At 1
  // second they fall at 0.06 and 0.3; at 0.1 seconds they fall at 0.03 and 0.06, still before the
  // end.
  HeliKey(*clip, std::min(0.06f, seconds * 0.3f), 4.5f, 0.6f, 0.02f);
  HeliKey(*clip, std::min(0.3f, seconds * 0.6f), 6, 0, 0);
  HeliKey(*clip, seconds, 6, 0, 0);
  // Placed just after the start, so the shot goes off as the kick begins, once in each pass of the
  // loop.
  clip->AddEvent(0.005f, "Shot");
  return clip;
}

}  // namespace

// The set is built on the first call and shared afterwards, so treat the clips as read-only: a
// change would reach every helicopter. The hover and cruise loops end on their opening pose to
// repeat without a jerk, while the hit plays once.
const HelicopterClips& GetHelicopterClips() {
  static const HelicopterClips clips = [] {
    HelicopterClips c;
    c.hover = AnimationClip::Create("HeliHover", 4.0f, true);
    c.hover->Rotation("Model").Smooth();
    c.hover->Position("Model").Smooth();
    // Pitch peaks at 0 and 2 seconds and roll at 1 and 3, a quarter of the loop apart, so the body
    // drifts round in a slow circle instead of rocking along one line.
    HeliKey(*c.hover, 0.0f, 1, 0, 0);
    HeliKey(*c.hover, 1.0f, 0, 2, 0.15f);
    HeliKey(*c.hover, 2.0f, -1, 0, 0);
    HeliKey(*c.hover, 3.0f, 0, -2, -0.1f);
    HeliKey(*c.hover, 4.0f, 1, 0, 0);
    c.cruise = AnimationClip::Create("HeliCruise", 3.0f, true);
    c.cruise->Rotation("Model").Smooth();
    c.cruise->Position("Model").Smooth();
    // The nose stays 10 to 11 degrees down throughout, dipping twice for each full sway from side
    // to side.
    HeliKey(*c.cruise, 0.0f, 10, 0, 0);
    HeliKey(*c.cruise, 0.75f, 11, 3, 0.1f);
    HeliKey(*c.cruise, 1.5f, 10, 0, 0);
    HeliKey(*c.cruise, 2.25f, 11, -3, -0.08f);
    HeliKey(*c.cruise, 3.0f, 10, 0, 0);
    c.hit = AnimationClip::Create("HeliHit", 0.6f, false);
    c.hit->Rotation("Model").Smooth();
    c.hit->Position("Model").Smooth();
    HeliKey(*c.hit, 0.0f, 4, 0, 0);
    HeliKey(*c.hit, 0.08f, -6, 12, 0.3f);
    HeliKey(*c.hit, 0.3f, 6, -5, -0.1f);
    HeliKey(*c.hit, 0.6f, 4, 0, 0);
    return c;
  }();
  return clips;
}

std::shared_ptr<AnimationClip> HelicopterShootClip(float shotsPerSecond) {
  static std::map<int, std::shared_ptr<AnimationClip>> made;
  // Clips are cached by shot interval in whole milliseconds, which makes a steady key out of a
  // float rate: 8 shots a second gives key 125 and a clip of 0.125 seconds. Rates that round to
  // the same millisecond share a clip. The floor of 0.01 keeps a zero or negative rate from
  // dividing badly and caps the interval at 100 seconds.
  const int key = static_cast<int>(std::lround(1000.0f / std::max(shotsPerSecond, 0.01f)));
  // Indexing adds an empty pointer for a new key, and the reference lets the next line fill that
  // same entry.
  auto& clip = made[key];
  if (!clip) clip = HeliShoot(static_cast<float>(key) / 1000.0f);
  return clip;
}

// ---- turret -------------------------------------------------------------------

void TurretRecoil::Fire() {
  const std::size_t n = barrels.size();
  // With no barrels there is nothing to kick, and the modulo below would divide by zero.
  if (n == 0) return;
  // Rest positions are measured on the first shot, or when the number of barrels has changed,
  // rather than when the component is made. The builder adds the component before its barrels, so
  // they could not be read any earlier.
  if (rest_.size() != n) {
    rest_.assign(n, 0.0f);
    left_.assign(n, 0.0f);
    for (std::size_t i = 0; i < n; ++i)
      if (Transform* b = barrels[i].get()) rest_[i] = b->localPosition().z;
  }
  // Barrels take turns: with two, shots 0, 1, 2 and 3 use barrels 0, 1, 0 and 1. The counter moves
  // on even if the chosen barrel is gone, so the rhythm holds.
  const std::size_t i = static_cast<std::size_t>(shots_++) % n;
  left_[i] = recover;
  if (Transform* b = barrels[i].get()) {
    Vector3 p = b->localPosition();
    // Set from the stored rest position, not from where the barrel is now, so firing again before
    // it has come home does not push it further back with each shot.
    p.z = rest_[i] - kick;
    b->SetLocalPosition(p);
  }
  if (i < flashes.size())
    if (GameObject* f = flashes[i].get()) f->SetActive(true);
}

void TurretRecoil::Update() {
  // left_ holds the seconds of recoil still to run for each barrel. It is empty until Fire has
  // run, so an idle turret does nothing here.
  for (std::size_t i = 0; i < left_.size(); ++i) {
    if (left_[i] <= 0.0f) continue;
    left_[i] = std::max(0.0f, left_[i] - Time::deltaTime);
    // Goes from 0 at the shot to 1 when the barrel is home. The offset is the kick times the
    // square of what remains: with recover at 0.2 and 0.1 seconds left, out is 0.5 and the barrel
    // is still back by a quarter of the kick. Clamping the time left at zero makes the last step
    // land exactly on the rest position.
    const float out = recover > 0.0f ? 1.0f - left_[i] / recover : 1.0f;
    if (Transform* b = barrels[i].get()) {
      Vector3 p = b->localPosition();
      // Out fast, then easing home.
      p.z = rest_[i] - kick * (1.0f - out) * (1.0f - out);
      b->SetLocalPosition(p);
    }
    // The flash goes out once less than 60 percent of the recovery is left: with recover at 0.2,
    // that is after 0.08 seconds, well before the barrel is home.
    if (i < flashes.size() && left_[i] < recover * 0.6f)
      if (GameObject* f = flashes[i].get()) f->SetActive(false);
  }
}

void TurretRecoil::Describe(Describer& d) {
  Behaviour::Describe(d);
  // Only the wiring and tuning are fields. The rest positions and timers are left out, as Fire
  // measures and fills them itself.
  d.Field("barrels", barrels);
  d.Field("flashes", flashes);
  d.Field("kick", kick);
  d.Field("recover", recover);
  d.Property("shots", &TurretRecoil::shots);
  d.Operation("Fire", &TurretRecoil::Fire);
}

namespace {

// A part that comes loose when the turret is destroyed.
GameObject* LoosePart(TurretModel& out, Transform* parent, const std::string& name, const PartMesh& shape,
                      const std::shared_ptr<Material>& tint, float mass, Vector3 position = {}) {
  // The part is built ready to fall but held still: the body is kinematic and the collider
  // disabled. Code that breaks up the turret has to change both, or the part will hang in the air
  // or pass through things.
  GameObject* go = AddPart(parent, name, shape.Build("Turret" + name), tint, position);
  auto* body = go->AddComponent<Rigidbody>();
  body->SetMass(mass);
  body->SetIsKinematic(true);
  auto* collider = go->AddComponent<MeshCollider>();
  // The collider uses the shape's hull, a mesh apart from the drawn one, and is marked convex to
  // match.
  collider->SetSharedMesh(shape.Hull());
  collider->SetConvex(true);
  collider->SetEnabled(false);
  // Body and collider are pushed together, so the same index in both lists means the same part.
  // Keep the two pushes paired.
  out.parts.push_back(body);
  out.partColliders.push_back(collider);
  return go;
}

}  // namespace

TurretModel BuildTurretModel(Transform* parent, Color accent) {
  const Color armour{0.42f, 0.45f, 0.48f, 1.0f};
  TurretModel out;
  out.model = GameObject::Create("Model", parent);
  out.model->layer = parent->gameObject()->layer;
  Transform* root = out.model->transform();
  const auto tint = ModelTint("TurretAccent", accent);

  PartMesh plinth;
  plinth.Cylinder({0, 0.2f, 0}, 1.05f, 0.4f, 8, mc::kDarkSteel);
  plinth.Taper({0, 0.55f, 0}, {1.5f, 1.5f}, {1.1f, 1.1f}, 0.3f, armour);
  for (int i = 0; i < 4; ++i) {
    // Four marks at yaws of 45, 135, 225 and 315 degrees. The same angle turns both the position
    // and the box, so each one faces outward; the first lands near x 0.67, z 0.67.
    const Quaternion q = Quaternion::Euler(0, 45.0f + 90.0f * static_cast<float>(i), 0);
    plinth.Box(q * Vector3(0, 0.3f, 0.95f), {0.3f, 0.2f, 0.12f}, mc::kWhite, {0, 45.0f + 90.0f * static_cast<float>(i), 0},
               PartMesh::kTinted);
  }
  LoosePart(out, root, "Base", plinth, tint, 400.0f);
  PartMesh pedestal;
  pedestal.Cylinder({0, 0.95f, 0}, 0.42f, 0.5f, 8, mc::kFrame);
  pedestal.Cylinder({0, 1.22f, 0}, 0.62f, 0.08f, 10, mc::kDarkSteel);
  LoosePart(out, root, "Pedestal", pedestal, tint, 150.0f);

  // Housing, eye, laser start and barrels all hang under this pivot, so turning it aims the lot
  // while base and pedestal stay put.
  out.head = AddPivot(root, "Head", {0, 1.5f, 0});
  PartMesh housing;
  housing.Taper({0, 0, -0.05f}, {1.2f, 1.3f}, {0.95f, 1.0f}, 0.75f, armour, 0.08f);
  housing.Box({0, 0.4f, -0.1f}, {0.7f, 0.1f, 0.7f}, mc::kWhite, {}, PartMesh::kTinted);
  housing.Box({0, -0.05f, -0.7f}, {0.9f, 0.5f, 0.3f}, mc::kDarkSteel);
  housing.Box({0, 0.22f, 0.62f}, {0.36f, 0.18f, 0.12f}, mc::kFrame);
  for (float side : {-1.0f, 1.0f}) housing.Box({0.62f * side, 0, 0}, {0.1f, 0.55f, 0.9f}, mc::kWhite, {}, PartMesh::kTinted);
  LoosePart(out, out.head, "Housing", housing, tint, 120.0f);
  // The sensor the laser leaves from.
  AddSolid(out.head, "Eye", PartMesh().Box({}, {0.16f, 0.08f, 0.04f}, mc::kWhite).Build("TurretEye"),
           ModelGlow("TurretEye", Color(1.0f, 0.12f, 0.08f, 1)), {0, 0.22f, 0.69f});
  out.laserStart = AddPivot(out.head, "LaserStart", {0, 0.22f, 0.72f});

  out.recoil = out.head->gameObject()->AddComponent<TurretRecoil>();
  for (int s = 0; s < 2; ++s) {
    const float side = s == 0 ? -1.0f : 1.0f;
    PartMesh barrel;
    barrel.Cylinder({0, 0, 0.55f}, 0.075f, 1.1f, 8, mc::kDarkSteel, {90, 0, 0});
    barrel.Cylinder({0, 0, 0.15f}, 0.12f, 0.4f, 8, mc::kFrame, {90, 0, 0});
    barrel.Cylinder({0, 0, 1.1f}, 0.1f, 0.14f, 8, mc::kFrame, {90, 0, 0});
    // The barrel is a child of the head and points along its z axis, the axis TurretRecoil slides
    // it on. The muzzle and flash below are children of the barrel in turn, so they ride back with
    // each kick.
    GameObject* b = LoosePart(out, out.head, s == 0 ? "BarrelLeft" : "BarrelRight", barrel, tint, 30.0f,
                              {0.32f * side, -0.08f, 0.55f});
    out.muzzles[s] = AddPivot(b->transform(), "Muzzle", {0, 0, 1.2f});
    GameObject* flash = AddSolid(out.muzzles[s], "Flash",
                                 PartMesh()
                                     .Box({0, 0, 0.1f}, {0.06f, 0.3f, 0.22f}, mc::kWhite)
                                     .Box({0, 0, 0.1f}, {0.3f, 0.06f, 0.22f}, mc::kWhite)
                                     .Build("TurretFlash"),
                                 ModelGlow("TurretFlash", Color(1.0f, 0.8f, 0.3f, 1)));
    flash->SetActive(false);
    // Barrels and flashes are added in the same order as muzzles, left then right, so the index
    // TurretRecoil picks from its shot count fits all three.
    out.recoil->barrels.emplace_back(b->transform());
    out.recoil->flashes.emplace_back(flash);
  }
  return out;
}

// ---- cars ---------------------------------------------------------------------

CarStyle TrafficCarStyle(int index, bool armed) {
  static const Color kPaints[] = {{0.72f, 0.08f, 0.07f, 1}, {0.12f, 0.3f, 0.7f, 1},  {0.9f, 0.9f, 0.88f, 1},
                                  {0.6f, 0.62f, 0.65f, 1},  {0.1f, 0.45f, 0.25f, 1}, {0.95f, 0.55f, 0.1f, 1},
                                  {0.15f, 0.15f, 0.17f, 1}, {0.45f, 0.2f, 0.55f, 1}};
  static const CarShape kShapes[] = {CarShape::Sedan, CarShape::Hatchback, CarShape::Van, CarShape::Sedan,
                                     CarShape::Pickup, CarShape::Taxi, CarShape::Hatchback, CarShape::Van};
  // Wraps any index into 0 to 7, negatives included. In C++ -3 % 8 is -3, so adding 8 and taking
  // the remainder again gives 5.
  const int i = ((index % 8) + 8) % 8;
  CarStyle s;
  s.shape = kShapes[i];
  // Stepping through the paints by three keeps them out of step with the shapes, and as 3 and 8
  // share no factor, the eight indices reach eight different paints. Index 3 is a sedan in paint 9
  // % 8 = 1. A taxi ignores the table and keeps its yellow.
  s.paint = s.shape == CarShape::Taxi ? Color(0.98f, 0.78f, 0.1f, 1) : kPaints[(i * 3) % 8];
  s.armed = armed;
  // Overrides both picks above. The raw index decides here: odd gives a pickup, negative odd
  // included as the remainder is then -1, and even gives a sedan.
  if (armed) {
    // Hostile cars are all dark, so they are known before their gun is seen.
    s.shape = index % 2 ? CarShape::Pickup : CarShape::Sedan;
    s.paint = Color(0.14f, 0.14f, 0.15f, 1);
  }
  return s;
}

void CarLights::Show(bool on) {
  // Remembered so Update can swap materials only when the state changes. Lamps that no longer
  // exist are passed over.
  braking_ = on;
  for (const Ref<MeshRenderer>& r : brakeLights)
    if (MeshRenderer* m = r.get()) m->sharedMaterials = {on ? lit : unlit, on ? lit : unlit};
}

void CarLights::Start() {
  // Takes the first position before any speed is measured, otherwise the distance from the origin
  // would read as a burst of speed. A car at rest counts as braking, so the lamps begin lit.
  last_ = transform()->position();
  started_ = true;
  Show(true);
}

void CarLights::Update() {
  const float dt = Time::deltaTime;
  // Without a start position or with time standing still there is no speed to measure, and
  // dividing by dt would fail.
  if (!started_ || dt <= 0.0f) return;
  const Vector3 now = transform()->position();
  const float speed = (now - last_).magnitude() / dt;
  last_ = now;
  // Compares the smoothed speed of earlier frames with this frame's raw speed, so it has to come
  // before the smoothing below. From 10 down to 9.8 in 0.02 seconds reads as a slowing of 10 per
  // second.
  const float decel = (speed_ - speed) / dt;
  // Smoothed a little, so a jittery frame does not flicker the lamps.
  speed_ = Mathf::Lerp(speed_, speed, std::min(1.0f, dt * 10.0f));
  // Lit while nearly standing as well as while slowing hard, so a car waiting in a queue keeps its
  // brake lights on.
  const bool on = speed_ < stopSpeed || decel > slowing;
  if (on != braking_) Show(on);
}

void CarLights::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("brakeLights", brakeLights);
  d.Field("stopSpeed", stopSpeed);
  d.Field("slowing", slowing);
  d.Property("braking", &CarLights::braking);
}

void EngineSound::OnEnable() {
  // Forgets the last position, so a car switched off, moved and switched on again does not rev up
  // from the jump. Pitch and volume go back to idle for the same fresh start.
  placed_ = false;
  speed_ = 0.0f;
  volumeScale_ = SavedSoundVolume();
  sinceVolume_ = 0.0f;
  if (AudioSource* s = source.get()) {
    s->SetPitch(idlePitch);
    s->SetVolume(idleVolume * volumeScale_);
  }
}

void EngineSound::Update() {
  const float dt = Time::deltaTime;
  const Vector3 now = transform()->position();
  float measured = 0.0f;
  // A freely simulated body gives its own velocity. A kinematic one, or a car with no body, is
  // measured by the distance it moved, from the second frame after enabling onward.
  Rigidbody* body = GetComponentInParent<Rigidbody>();
  if (body && !body->isKinematic())
    measured = body->velocity().magnitude();
  else if (placed_ && dt > 0.0f)
    measured = (now - last_).magnitude() / dt;
  // Stored whichever way the speed was measured, so a body that turns kinematic later is compared
  // with the previous frame and not with an old position.
  last_ = now;
  placed_ = true;
  // The revs rise and fall over a fraction of a second, not frame by frame.
  speed_ = Mathf::Lerp(speed_, measured, std::min(1.0f, dt * 6.0f));
  AudioSource* s = source.get();
  // Checked only after the speed is updated, so the speed property stays true even with no source
  // to play it.
  if (!s) return;
  // The player's sound volume, looked at again now and then (a settings panel may change it).
  if ((sinceVolume_ += dt) > 1.0f) {
    sinceVolume_ = 0.0f;
    volumeScale_ = SavedSoundVolume();
  }
  // The share of top speed from 0 to 1 drives pitch and volume together: at half of topSpeed both
  // are midway between idle and top. Anything faster holds the top values, and a topSpeed of zero
  // or less stays at idle.
  const float k = topSpeed > 0.0f ? std::clamp(speed_ / topSpeed, 0.0f, 1.0f) : 0.0f;
  s->SetPitch(Mathf::Lerp(idlePitch, topPitch, k));
  s->SetVolume(Mathf::Lerp(idleVolume, topVolume, k) * volumeScale_);
}

void EngineSound::Describe(Describer& d) {
  Behaviour::Describe(d);
  // The volume scale is not listed, as OnEnable reads it afresh from the saved setting.
  d.Field("source", source);
  d.Field("idlePitch", idlePitch);
  d.Field("topPitch", topPitch);
  d.Field("topSpeed", topSpeed);
  d.Field("idleVolume", idleVolume);
  d.Field("topVolume", topVolume);
  d.Property("speed", &EngineSound::speed);
}

EngineSound* AddEngineSound(GameObject* car, float minDistance, float maxDistance) {
  // On a child of its own, so the car's own object keeps one audio source at most.
  GameObject* go = GameObject::Create("Engine", car->transform());
  // Inactive until the clip, loop and source pointer are set. EngineSound::OnEnable sets the idle
  // pitch and volume through that pointer, so activating earlier would skip it.
  go->SetActive(false);
  go->transform()->SetLocalPosition({0, 0.6f, 1.2f});
  auto* source = go->AddComponent<AudioSource>();
  source->SetClip(AssetLibrary::FindSound("engine_loop"));
  source->SetLoop(true);
  source->playOnAwake = true;
  source->spatialBlend = 1.0f;
  source->minDistance = minDistance;
  source->maxDistance = maxDistance;
  source->rolloffMode = AudioRolloffMode::Linear;
  auto* engine = go->AddComponent<EngineSound>();
  engine->source = source;
  go->SetActive(true);
  return engine;
}

CarModel BuildCarModel(GameObject* car, const CarStyle& style) {
  CarModel out;
  out.model = GameObject::Create("Model", car->transform());
  out.model->layer = car->layer;
  Transform* root = out.model->transform();
  const auto paint =
      style.burnt ? ModelTint("CarBurnt", Color(0.13f, 0.11f, 0.1f, 1)) : ModelTint("CarPaint", style.paint);
  // Painted parts are white and marked kTinted, which leaves their hue to the paint material and
  // keeps the mesh the same for all paints. The belt line is a slightly darker white, so it reads
  // as a shade of the same paint.
  const Color body = mc::kWhite, lower = Shade(mc::kWhite, 0.82f);
  const Color glass = style.armed || style.burnt ? Color(0.05f, 0.05f, 0.05f, 1) : mc::kGlass;
  const Color trim = mc::kFrame;

  // Dimensions of each shape: length, cabin start and end along z, roof height.
  float length = 4.1f, cabinFront = 0.6f, cabinBack = -1.2f, roof = 1.45f, bed = 0.0f;
  switch (style.shape) {
    case CarShape::Sedan:
    case CarShape::Taxi:
      break;
    case CarShape::Hatchback:
      length = 3.7f, cabinFront = 0.55f, cabinBack = -1.6f, roof = 1.5f;
      break;
    case CarShape::Van:
      length = 4.3f, cabinFront = 1.3f, cabinBack = -2.1f, roof = 1.95f;
      break;
    case CarShape::Pickup:
      length = 4.3f, cabinFront = 0.9f, cabinBack = -0.3f, roof = 1.6f, bed = 1;
      break;
  }
  const float half = length / 2.0f;
  PartMesh m;
  // The lower body, a belt line, bumpers and the wheel arches.
  m.Box({0, 0.55f, 0}, {1.9f, 0.5f, length}, body, {}, PartMesh::kTinted);
  m.Box({0, 0.3f, 0}, {1.86f, 0.12f, length - 0.1f}, trim);
  m.Box({0, 0.42f, half - 0.02f}, {1.94f, 0.2f, 0.14f}, trim);
  m.Box({0, 0.42f, -half + 0.02f}, {1.94f, 0.2f, 0.14f}, trim);
  m.Box({0, 0.81f, 0}, {1.92f, 0.04f, length - 0.2f}, lower, {}, PartMesh::kTinted);
  // The cabin: glass all round, a painted roof.
  const float cabinLength = cabinFront - cabinBack;
  // The middle of the cabin along z, which lies behind the car's own middle for the shapes above:
  // for the sedan, (0.6 - 1.2) / 2 = -0.3.
  const float cabinZ = (cabinFront + cabinBack) / 2.0f;
  const float glassHeight = roof - 0.88f - 0.08f;
  m.Taper({0, 0.84f + glassHeight / 2, cabinZ}, {1.78f, cabinLength}, {1.5f, cabinLength - 0.7f}, glassHeight, glass,
          -0.05f);
  m.Taper({0, roof - 0.04f, cabinZ - 0.05f}, {1.52f, cabinLength - 0.68f}, {1.46f, cabinLength - 0.8f}, 0.08f, body, 0.0f,
          {}, PartMesh::kTinted);
  // Pillars between the windows keep the cabin's shape at a distance.
  for (float side : {-1.0f, 1.0f}) {
    m.Box({0.82f * side, 0.84f + glassHeight / 2, cabinZ}, {0.06f, glassHeight, 0.12f}, body, {}, PartMesh::kTinted);
    m.Box({0.86f * side, 0.66f, half - 0.9f}, {0.04f, 0.02f, 0.5f}, trim);
    m.Box({0.86f * side, 0.66f, cabinZ - 0.4f}, {0.04f, 0.02f, 0.5f}, trim);
  }
  if (style.shape == CarShape::Van) m.Box({0, 0.9f, cabinBack - 0.15f}, {1.8f, 0.2f, 0.3f}, body, {}, PartMesh::kTinted);
  if (bed > 0) {
    // The open load bed behind the cab.
    const float bedFront = cabinBack - 0.05f, bedBack = -half + 0.1f;
    const float bedZ = (bedFront + bedBack) / 2, bedLength = bedFront - bedBack;
    m.Box({0, 0.83f, bedZ}, {1.8f, 0.06f, bedLength}, trim);
    for (float side : {-1.0f, 1.0f}) m.Box({0.88f * side, 1.0f, bedZ}, {0.1f, 0.3f, bedLength}, body, {}, PartMesh::kTinted);
    m.Box({0, 1.0f, bedBack}, {1.86f, 0.3f, 0.1f}, body, {}, PartMesh::kTinted);
  }
  if (style.shape == CarShape::Taxi) {
    m.Box({0, roof + 0.08f, cabinZ}, {0.5f, 0.14f, 0.2f}, mc::kWhite);
    m.Box({0, 0.6f, 0}, {1.92f, 0.08f, 1.4f}, trim);
  }
  // Grille and mirrors.
  m.Box({0, 0.6f, half + 0.005f}, {1.0f, 0.18f, 0.04f}, trim);
  for (float side : {-1.0f, 1.0f}) m.Box({1.0f * side, 1.0f, cabinFront - 0.15f}, {0.14f, 0.1f, 0.18f}, trim);
  if (style.armed) {
    // Armour over the windows, a push bar and a red stripe: a hostile car.
    for (float side : {-1.0f, 1.0f})
      m.Box({0.9f * side, 0.84f + glassHeight / 2, cabinZ}, {0.05f, glassHeight * 0.7f, cabinLength * 0.8f}, mc::kDarkSteel);
    m.Box({0, 0.84f + glassHeight * 0.3f, cabinFront - 0.05f}, {1.5f, glassHeight * 0.45f, 0.06f}, mc::kDarkSteel, {25, 0, 0});
    m.Box({0, 0.5f, half + 0.25f}, {1.7f, 0.12f, 0.1f}, mc::kSteel);
    m.Box({0, 0.75f, half + 0.2f}, {1.5f, 0.1f, 0.1f}, mc::kSteel);
    for (float side : {-0.6f, 0.6f}) m.Box({side, 0.6f, half + 0.15f}, {0.1f, 0.4f, 0.2f}, mc::kSteel);
    for (float side : {-1.0f, 1.0f}) m.Box({0.965f * side, 0.62f, 0}, {0.02f, 0.12f, length - 0.4f}, Color(0.75f, 0.06f, 0.05f, 1));
  }
  // Wheels sit 0.85 in from each end, so the wheelbase follows the length: 1.2 either side of
  // centre for a sedan. Their height equals their radius of 0.35, which puts the tyres on the
  // ground at y 0.
  const float axle = half - 0.85f;
  const Vector3 wheelAt[4] = {
      {-0.85f, 0.35f, axle}, {0.85f, 0.35f, axle}, {-0.85f, 0.35f, -axle}, {0.85f, 0.35f, -axle}};
  if (style.parked) {
    // A parked car never moves a part: wheels and lamps in the body's one mesh.
    for (const Vector3& at : wheelAt) {
      m.Cylinder(at, 0.35f, 0.24f, 10, mc::kRubber, {0, 0, 90});
      // Only the outer face gets a hub cap, by the sign of x, as a parked wheel's inner face
      // hardly shows.
      m.Cylinder(at + Vector3(at.x > 0 ? 0.125f : -0.125f, 0, 0), 0.2f, 0.02f, 8, mc::kSteel, {0, 0, 90});
    }
    for (float side : {-1.0f, 1.0f}) {
      m.Box({0.62f * side, 0.68f, half + 0.02f}, {0.36f, 0.14f, 0.04f}, Color(0.8f, 0.8f, 0.74f, 1));
      m.Box({0.66f * side, 0.7f, -half - 0.02f}, {0.36f, 0.14f, 0.04f}, Color(0.45f, 0.06f, 0.05f, 1));
    }
    AddPart(root, "Body",
            m.Build(std::string("CarParked") + EnumNamesOf(style.shape)[static_cast<std::size_t>(style.shape)]), paint);
    // Leaves here with only the model filled in: no wheels, lights, engine, gun or muzzle. Callers
    // must not count on those for a parked car.
    return out;
  }
  // Shape, armour and burning all change the mesh, so all three go into its name; paint does not,
  // as it lives in the material.
  const std::string name = std::string("Car") + EnumNamesOf(style.shape)[static_cast<std::size_t>(style.shape)] +
                           (style.armed ? "Armed" : "") + (style.burnt ? "Burnt" : "");
  // The body, its wheels and its gun in one skinned mesh: the wheels turn and
  // the gun swings on their own bones.
  const bool running = !style.burnt;
  // A burnt car gets its dead lamps baked into the body in dark grey, since the glowing ones below
  // are made only for a running car. It keeps its wheels and any armour.
  if (!running)
    for (float side : {-1.0f, 1.0f}) {
      m.Box({0.62f * side, 0.68f, half + 0.02f}, {0.36f, 0.14f, 0.04f}, Color(0.08f, 0.08f, 0.08f, 1));
      m.Box({0.66f * side, 0.7f, -half - 0.02f}, {0.36f, 0.14f, 0.04f}, Color(0.08f, 0.08f, 0.08f, 1));
    }
  SkinnedParts skin;
  skin.Add(root, m);

  // Wheels: the axle along each wheel's own x.
  const PartMesh wheel = PartMesh()
                             .Cylinder({}, 0.35f, 0.24f, 10, mc::kRubber, {0, 0, 90})
                             .Cylinder({0.125f, 0, 0}, 0.2f, 0.02f, 8, mc::kSteel, {0, 0, 90})
                             .Cylinder({-0.125f, 0, 0}, 0.2f, 0.02f, 8, mc::kSteel, {0, 0, 90})
                             .Box({0.13f, 0, 0}, {0.03f, 0.36f, 0.06f}, mc::kDarkSteel);
  // The wheels come out as front left, front right, rear left, rear right. One wheel shape serves
  // both sides, which is why it has a cap on each face.
  for (const Vector3& at : wheelAt) {
    Transform* hub = AddPivot(root, "Wheel", at);
    skin.Add(hub, wheel);
    out.wheels.push_back(hub->gameObject());
  }

  // Lamps: unlit, so they read in the shade of a street; the brake lights on
  // their own, as they light up when the car slows.
  PartMesh lamps, brakes;
  for (float side : {-1.0f, 1.0f}) {
    lamps.Box({0.62f * side, 0.68f, half + 0.02f}, {0.36f, 0.14f, 0.04f}, Color(1.0f, 0.96f, 0.82f, 1));
    brakes.Box({0.66f * side, 0.7f, -half - 0.02f}, {0.36f, 0.14f, 0.04f}, mc::kWhite);
  }
  if (style.armed && running)
    lamps.Box({0, roof + 0.06f, cabinFront - 0.2f}, {0.9f, 0.1f, 0.16f}, Color(1.0f, 0.1f, 0.05f, 1));
  if (running) {
    AddSolid(root, "Lamps", lamps.Build("CarLamps"), ModelGlow("CarLamps", mc::kWhite));
    // Goes on the car itself, whose movement it measures. The two materials and the lamp must be
    // in place before CarLights::Start runs, as that shows the lamps lit at once.
    out.lights = car->AddComponent<CarLights>();
    out.engine = AddEngineSound(car, 4.0f, 60.0f);
    out.lights->lit = ModelGlow("BrakeLightOn", Color(1.0f, 0.12f, 0.08f, 1));
    out.lights->unlit = ModelGlow("BrakeLightOff", Color(0.42f, 0.04f, 0.04f, 1));
    GameObject* brake = AddSolid(root, "BrakeLights", brakes.Build("CarBrakeLights"), out.lights->unlit);
    out.lights->brakeLights.emplace_back(brake->GetComponent<MeshRenderer>());
  }

  if (style.armed && running) {
    // A ring mount on the roof or the bed, the gun along its forward.
    const float z = bed > 0 ? (cabinBack - half) / 2 : cabinZ - 0.2f;
    const float y = bed > 0 ? 0.9f : roof;
    out.gun = AddPivot(root, "Gun", {0, y + 0.35f, z});
    PartMesh gun;
    gun.Cylinder({0, -0.25f, 0}, 0.4f, 0.12f, 8, mc::kFrame);
    gun.Box({0, 0, -0.05f}, {0.34f, 0.26f, 0.5f}, mc::kDarkSteel);
    gun.Box({0, 0.05f, 0.05f}, {0.5f, 0.4f, 0.04f}, mc::kDarkSteel, {-10, 0, 0});
    for (float side : {-0.08f, 0.08f}) gun.Cylinder({side, 0.02f, 0.55f}, 0.04f, 0.8f, 6, mc::kFrame, {90, 0, 0});
    skin.Add(out.gun, gun);
    // Midway between the two barrels, and just past their ends at 0.55 + 0.4 = 0.95. It hangs
    // under the gun, so it follows the aim.
    out.muzzle = AddPivot(out.gun, "Muzzle", {0, 0.02f, 1.0f});
  }
  // Comes last because wheels and gun must already be added to be part of the one mesh. The bounds
  // are fixed and roomier than the body, to leave space for the push bar and the moving gun.
  skin.Build(out.model, root, name, paint, Bounds({0, 1.0f, 0}, {2.6f, 2.6f, length + 0.6f}));
  return out;
}

}  // namespace ironshift
