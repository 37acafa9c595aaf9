/*
 * Moves pedestrians to and fro along straight stretches of pavement and places eight of them in
 * the city. Position is kept as two numbers, a fraction along the stretch and a sideways offset,
 * and Update works out the world position afresh from them. The mood picks the speed and the
 * animation: strolling turns into a pause at an end, a nearby alarm into flight, and flight into
 * cowering at an end. BuildPedestrians fills in a walker's fields before activating it, and Start
 * then reads its starting fraction.
 */
#include "content/enemies/street_people.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "content/city/city.h"
#include "content/effects/effects.h"
#include "content/enemies/enemy_kit.h"
#include "content/models/civilian.h"
#include "engine/animation/animator_controller.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"
#include "game/level/level_manager.h"

namespace ironshift {

namespace {

// Built on the first call and shared by the pedestrians. The state names must match the text
// passed to Play.
std::shared_ptr<AnimatorController> CivilianController() {
  static const auto controller = [] {
    const CivilianClips& c = GetCivilianClips();
    auto ctrl = AnimatorController::Create("Civilian");
    auto& base = ctrl->AddLayer("Base Layer").stateMachine();
    base.AddState("Walk", c.walk);
    base.AddState("Idle", c.idle);
    base.AddState("Run", c.run);
    base.AddState("Cower", c.cower);
    return ctrl;
  }();
  return controller;
}

}  // namespace

void Pedestrian::Start() {
  along_ = std::clamp(startAlong, 0.0f, 1.0f);
  Play("Walk");
}

Vector3 Pedestrian::Along() const { return Vector3::Lerp(from, to, along_) + aside * offset_; }

// Compares the pointers, not the text, and keeps the pointer, so callers pass string literals. The
// check lets Update call this every frame without restarting the fade.
void Pedestrian::Play(const char* state) {
  if (playing_ == state) return;
  playing_ = state;
  if (Animator* a = GetComponent<Animator>()) a->CrossFade(state, 0.2f);
}

void Pedestrian::Update() {
  const float dt = Time::deltaTime;
  if (dt <= 0.0f) return;
  const float length = std::max(0.1f, Vector3::Distance(from, to));
  const Vector3 here = transform()->position();

  // A few looks a second are enough for the street.
  sinceLook_ += dt;
  if (sinceLook_ > 0.2f) {
    sinceLook_ = 0.0f;
    Vector3 shot;
    if (StreetAlarm::Near(here, hearing, 1.0f, shot)) {
      // An alarm heard while it already runs or cowers still resets the count, but the direction
      // is picked just once, when the flight begins.
      calm_ = 3.0f;
      if (mood_ != PedestrianMood::Fleeing && mood_ != PedestrianMood::Cowering) {
        mood_ = PedestrianMood::Fleeing;
        // Toward the end of its stretch farther from the noise.
        towardTo_ = (to - shot).sqrMagnitude() > (from - shot).sqrMagnitude();
      }
    }
  }

  float speed = 0.0f;
  switch (mood_) {
    case PedestrianMood::Strolling:
      speed = walkSpeed;
      Play("Walk");
      break;
    case PedestrianMood::Pausing:
      Play("Idle");
      if ((timer_ -= dt) <= 0.0f) {
        // Turning round here also keeps the end test below from starting a new pause in the same
        // frame.
        towardTo_ = !towardTo_;
        mood_ = PedestrianMood::Strolling;
      }
      break;
    case PedestrianMood::Fleeing:
      speed = runSpeed;
      Play("Run");
      break;
    case PedestrianMood::Cowering:
      Play("Cower");
      // It wakes still facing the end it ran to, so the end test below turns this into a pause of
      // 1.5 seconds before it walks back.
      if ((calm_ -= dt) <= 0.0f) mood_ = PedestrianMood::Strolling;
      break;
  }
  // Flight outlasts the count by two seconds: from 3 down to -2 is five seconds after the last
  // alarm, or about 22.5 units at the default run speed.
  if (mood_ == PedestrianMood::Fleeing && (calm_ -= dt) <= -2.0f) mood_ = PedestrianMood::Strolling;

  along_ = std::clamp(along_ + (towardTo_ ? 1.0f : -1.0f) * speed * dt / length, 0.0f, 1.0f);
  if ((towardTo_ && along_ >= 1.0f) || (!towardTo_ && along_ <= 0.0f)) {
    if (mood_ == PedestrianMood::Fleeing) {
      // Cornered at the end of its way: down it goes until it is quiet.
      mood_ = PedestrianMood::Cowering;
      calm_ = std::max(calm_, 2.0f);
    } else if (mood_ == PedestrianMood::Strolling) {
      mood_ = PedestrianMood::Pausing;
      timer_ = 1.5f;
    }
  }

  // Out of the way of the player coming close, and back when it has passed.
  float wantOffset = 0.0f;
  if (LevelManager* lm = level.get())
    if (GameObject* player = lm->PlayerMain.get(); player && player->activeInHierarchy()) {
      // Height is ignored. With the default keepAway the limit is 3.5 units, and the full step of
      // 1.1 takes 0.44 seconds at 2.5 units a second.
      Vector3 d = player->transform()->position() - here;
      d.y = 0.0f;
      if (d.sqrMagnitude() < (keepAway + 1.0f) * (keepAway + 1.0f)) wantOffset = stepAside;
    }
  offset_ = Mathf::MoveTowards(offset_, wantOffset, 2.5f * dt);

  const Vector3 next = Along();
  Vector3 heading = (towardTo_ ? to - from : from - to);
  // The heading is as long as the stretch, so the sidestep is scaled by that length too: a full
  // 1.1 still to go on 22 units adds 12.1 sideways, a turn of about 29 degrees.
  if (offset_ != wantOffset) heading += aside * ((wantOffset - offset_) * length * 0.5f);
  heading.y = 0.0f;
  transform()->SetPosition(next);
  if (mood_ != PedestrianMood::Cowering && mood_ != PedestrianMood::Pausing && heading.sqrMagnitude() > 1e-6f)
    transform()->SetRotation(Quaternion::Slerp(transform()->rotation(), Quaternion::LookRotation(heading.normalized()),
                                               std::min(1.0f, dt * 8.0f)));
}

void Pedestrian::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("from", from);
  d.Field("to", to);
  d.Field("aside", aside);
  d.Field("walkSpeed", walkSpeed);
  d.Field("runSpeed", runSpeed);
  d.Field("keepAway", keepAway);
  d.Field("stepAside", stepAside);
  d.Field("hearing", hearing);
  d.Field("startAlong", startAlong);
  d.Field("level", level);
  d.Property("mood", &Pedestrian::mood);
}

namespace enemy_kit {

void BuildPedestrians(Transform* parent, LevelManager* level) {
  // Block sides with shops along them (not the park, the plaza's open side or
  // the airport), walked at 1.6 units in from the kerb.
  struct Stretch {
    int i, j;
    int side;  // 0 north, 1 east, 2 west
  };
  const Stretch stretches[] = {{3, 2, 0}, {2, 1, 1}, {3, 4, 2}, {4, 2, 0}, {2, 4, 1}, {4, 5, 2}, {1, 2, 0}, {4, 1, 1}};
  const float in = CityPlan::kBlock / 2.0f - 1.6f, half = 11.0f;
  int index = 0;
  for (const Stretch& s : stretches) {
    const Vector3 c = CityPlan::BlockCenter(s.i, s.j) + Vector3(0, CityPlan::kKerb, 0);
    Vector3 along, out;
    if (s.side == 0) along = {1, 0, 0}, out = {0, 0, 1};
    if (s.side == 1) along = {0, 0, 1}, out = {1, 0, 0};
    if (s.side == 2) along = {0, 0, 1}, out = {-1, 0, 0};
    GameObject* person = GameObject::Create("Pedestrian" + std::to_string(++index), parent);
    person->SetActive(false);
    const Vector3 from = c + out * in - along * half, to = c + out * in + along * half;
    // Must use the same fraction as startAlong below, or the walker would jump at its first
    // Update. Index 3 gives 111 modulo 100, so 0.11.
    person->transform()->SetPositionAndRotation(
        Vector3::Lerp(from, to, static_cast<float>((index * 37) % 100) / 100.0f), Quaternion::LookRotation(along));
    BuildCivilianModel(person, CivilianLookFor(index));
    Animator* animator = person->AddComponent<Animator>();
    animator->SetRuntimeAnimatorController(CivilianController());
    animator->cullingMode = AnimatorCullingMode::CullUpdateTransforms;
    Pedestrian* walker = person->AddComponent<Pedestrian>();
    walker->from = from;
    walker->to = to;
    walker->aside = out * -1.0f;
    // Not all in step.
    walker->walkSpeed = 1.15f + 0.08f * static_cast<float>(index % 4);
    walker->startAlong = static_cast<float>((index * 37) % 100) / 100.0f;
    walker->level = level;
    person->SetActive(true);
  }
}

}  // namespace enemy_kit
}  // namespace ironshift
