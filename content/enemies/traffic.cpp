// Traffic: cars on loops over every street, their wrecks, parked cars.

#include <algorithm>
#include <cmath>
#include <string>

#include "content/city/city.h"
#include "content/effects/effects.h"
#include "content/enemies/enemies.h"
#include "content/enemies/enemy_kit.h"
#include "content/models/machines.h"
#include "content/weapons/weapons.h"
#include "engine/packages/minimap.h"
#include "engine/packages/spline.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/enemies/health.h"
#include "game/enemies/patrol.h"
#include "game/enemies/traffic_turrets.h"
#include "game/weapons/auto_aim.h"

namespace ironshift {

namespace {

// From a street's centre line to the middle of its lanes, and to a car
// parked at its kerb (the roadway is 12 wide: a lane car and a parked car
// pass each other with room to spare).
constexpr float kLane = 2.8f;
constexpr float kKerbSide = 5.0f;
constexpr float kTrafficSpeed = 8.0f;

Vector3 At(int i, int j) { return {CityPlan::StreetLine(i), 0.0f, CityPlan::StreetLine(j)}; }

// The lane a car drives round a loop of street corners: kLane to the right of
// each centre line, with points every few units so the smooth path stays
// straight along the streets and turns inside each crossing.
std::vector<Vector3> LanePoints(const std::vector<Vector3>& corners) {
  constexpr float kTurn = 4.0f, kSpacing = 12.0f;
  auto right = [](Vector3 d) { return Vector3{d.z, 0.0f, -d.x}; };
  std::vector<Vector3> points;
  const std::size_t n = corners.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Vector3 a = corners[i], b = corners[(i + 1) % n], next = corners[(i + 2) % n];
    const Vector3 d = (b - a).normalized(), dNext = (next - b).normalized();
    const Vector3 prevD = (a - corners[(i + n - 1) % n]).normalized();
    const Vector3 start = a + (right(prevD) + right(d)) * kLane;
    const Vector3 end = b + (right(d) + right(dNext)) * kLane;
    const float length = Vector3::Distance(start, end) - 2.0f * kTurn;
    const int steps = std::max(1, static_cast<int>(std::round(length / kSpacing)));
    for (int k = 0; k <= steps; ++k)
      points.push_back(start + d * (kTurn + length * static_cast<float>(k) / static_cast<float>(steps)));
  }
  return points;
}

// One car for about every 300 units of lane, at least two a loop.
int CarsFor(float laneLength) { return std::max(2, static_cast<int>(std::lround(laneLength / 300.0f))); }

void TrafficCar(Transform* parent, SplinePath* path, float distance, int index, bool armed, GameObject* bullet,
                GameObject* wreck) {
  GameObject* car = GameObject::Create(armed ? "ArmedCar" : "TrafficCar", parent);
  car->SetTag("Traffic");
  const CarModel model = BuildCarModel(car, TrafficCarStyle(index, armed));
  for (AudioSource* source : car->GetComponentsInChildren<AudioSource>(true))
    if (!source->GetComponent<EngineSound>()) enemy_kit::FollowSoundVolume(source->gameObject());
  enemy_kit::HitVolume(car->transform(), "Traffic", {0, 0.75f, 0}, {2.0f, 1.3f, 4.0f});
  car->AddComponent<SetAutoAim>();
  TrafficAI* ai = car->AddComponent<TrafficAI>();
  for (GameObject* wheel : model.wheels) ai->wheels.emplace_back(wheel);
  // The way ahead: from the front bumper one car's length on, the lane's
  // width, clear of the road (so it meets what stands on it, not the road).
  BoxCollider* front = car->AddComponent<BoxCollider>();
  front->SetIsTrigger(true);
  front->SetCenter({0, 1.2f, 3.9f});
  front->SetSize({1.6f, 1.6f, 3.5f});
  Rigidbody* body = car->AddComponent<Rigidbody>();
  body->SetIsKinematic(true);
  SplineFollower* follower = car->AddComponent<SplineFollower>();
  follower->path = path;
  follower->speed = kTrafficSpeed;
  follower->distance = distance;
  EnemyCarHealth* h = car->AddComponent<EnemyCarHealth>();
  h->simpleTrafficCar = !armed;
  h->DestroyedCar = wreck;
  if (armed) {
    h->Gun = model.gun;
    GunScript* g = car->AddComponent<GunScript>();
    g->BulletParticlesystem = bullet;
    g->spawnPosition = model.muzzle;
    g->bulletspeed = 60.0f;
    g->FireRate = 0.5f;
  }
  car->AddComponent<TrafficUnjam>();
  car->AddComponent<MinimapItem>()->color = Color(1, 0.6f, 0, 1);
}

bool NearAny(Vector3 p, const std::vector<Vector3>& spots, float radius) {
  for (const Vector3& s : spots)
    if (Vector3::Distance(Vector3(p.x, 0, p.z), Vector3(s.x, 0, s.z)) < radius) return true;
  return false;
}

// Cars at the kerbs of the streets, a few a street, facing the way their
// side's traffic goes; none where the street carries something else (a fire,
// the tunnel, the airport's gate, a crossing).
void ParkedCars(Transform* parent) {
  const std::vector<Vector3> keepClear = [] {
    std::vector<Vector3> v = CityFireSpots();
    v.push_back(CityPlan::AirportGateCenter());
    v.push_back(CityPlan::SlowDownHintSpot());
    v.push_back(CityPlan::TiltHintSpot());
    return v;
  }();
  const float tunnelZ = CityPlan::StreetLine(0);
  int made = 0;
  for (int k = 0; k <= CityPlan::kBlocks; ++k)
    for (int b = 0; b < CityPlan::kBlocks; ++b)
      for (int axis = 0; axis < 2; ++axis) {
        // A few in every street, by turns: a car in about one block side in four.
        const uint32_t h = static_cast<uint32_t>(k * 73856093) ^ static_cast<uint32_t>(b * 19349663) ^
                           static_cast<uint32_t>(axis * 83492791);
        if ((h >> 3) % 4 != 0) continue;
        const bool alongZ = axis == 0;
        if (!alongZ && CityPlan::IsCanalLine(k)) continue;
        const float line = CityPlan::StreetLine(k);
        const float mid = (CityPlan::StreetLine(b) + CityPlan::StreetLine(b + 1)) / 2.0f;
        // Beside the canal the bridge, not a block, lies on a north-south street.
        if (alongZ && (b == CityPlan::kBlocks / 2 - 1 || b == CityPlan::kBlocks / 2) && std::fabs(mid) < 30.0f)
          continue;
        const float side = ((h >> 7) & 1) ? 1.0f : -1.0f;
        const float along = mid + ((h >> 9) % 3 == 0 ? -7.0f : (h >> 9) % 3 == 1 ? 0.0f : 7.0f);
        Vector3 p = alongZ ? Vector3(line + side * kKerbSide, 0, along) : Vector3(along, 0, line + side * kKerbSide);
        if (std::fabs(p.x) > CityPlan::kHalf - 4.0f || std::fabs(p.z) > CityPlan::kHalf - 4.0f) continue;
        if (NearAny(p, keepClear, 12.0f)) continue;
        if (!alongZ && k == 0 && p.x > -62.0f && p.x < 14.0f && std::fabs(p.z - tunnelZ) < 8.0f) continue;
        // On the right of the street for its side's direction.
        const Vector3 facing = alongZ ? Vector3(0, 0, side < 0 ? 1.0f : -1.0f) : Vector3(side > 0 ? 1.0f : -1.0f, 0, 0);
        GameObject* car = GameObject::Create("ParkedCar" + std::to_string(++made), parent);
        car->transform()->SetPositionAndRotation(p, Quaternion::LookRotation(facing));
        CarStyle style = TrafficCarStyle(made * 5 + 3, false);
        style.parked = true;
        BuildCarModel(car, style);
        BoxCollider* box = car->AddComponent<BoxCollider>();
        box->SetCenter({0, 0.75f, 0});
        box->SetSize({1.9f, 1.4f, 4.1f});
      }
}

}  // namespace

std::vector<std::vector<Vector3>> CityTrafficLoops() {
  // Every street of the grid, both ways where two loops share it: round the
  // city's edge one way, up and down each pair of north-south streets (over
  // their canal bridges), and along each pair of east-west streets each side
  // of the canal, the other way.
  return {{At(0, 0), At(6, 0), At(6, 6), At(0, 6)},  // the edge, anticlockwise
          {At(1, 0), At(1, 6), At(2, 6), At(2, 0)}, {At(3, 0), At(3, 6), At(4, 6), At(4, 0)},
          {At(5, 0), At(5, 6), At(6, 6), At(6, 0)}, {At(0, 1), At(0, 2), At(6, 2), At(6, 1)},
          {At(0, 4), At(0, 5), At(6, 5), At(6, 4)}};
}

namespace enemy_kit {

GameObject* CarWreckTemplate() {
  GameObject* w = GameObject::CreateTemplate("CarWreck");
  CarStyle style;
  style.burnt = true;
  BuildCarModel(w, style);
  w->AddComponent<BoxCollider>()->SetSize({2, 1.2f, 4});
  w->transform()->GetChild(0)->SetLocalPosition({0, -0.6f, 0});
  w->GetComponent<BoxCollider>()->SetCenter({0, 0, 0});
  w->AddComponent<Rigidbody>()->SetMass(800);
  // Thrown up a little by its own blast, turning as it lands.
  WreckTumble* tumble = w->AddComponent<WreckTumble>();
  tumble->velocity = {0, 4.0f, 0};
  tumble->spin = {15.0f, 40.0f, 30.0f};
  GameObject* blast = GameObject::Create("Blast", w->transform());
  AddBlast(blast, {1.6f, true, "explosion_large", 14.0f});
  AddBurning(w, {0, 0.4f, 0.6f}, 1.0f);
  return w;
}

void BuildTraffic(Transform* parent, const std::vector<std::vector<Vector3>>& loops, GameObject* bullet,
                  GameObject* wreck, bool parked) {
  int index = 0;
  for (std::size_t i = 0; i < loops.size(); ++i) {
    GameObject* loop = GameObject::Create("TrafficLoop" + std::to_string(i), parent);
    SplinePath* path = loop->AddComponent<SplinePath>();
    path->points = LanePoints(loops[i]);
    path->closed = true;
    const int cars = CarsFor(path->length());
    for (int c = 0; c < cars; ++c, ++index) {
      // About one car in three is hostile.
      const bool armed = index % 3 == 0;
      TrafficCar(parent, path, path->length() * static_cast<float>(c) / static_cast<float>(cars), index, armed, bullet,
                 wreck);
    }
  }
  if (parked) ParkedCars(GameObject::Create("ParkedCars", parent)->transform());
}

}  // namespace enemy_kit
}  // namespace ironshift
