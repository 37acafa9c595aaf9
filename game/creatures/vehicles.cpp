/*
 * Fires a vehicle's twin guns, puts the mech in the robot's place in mode 3, and moves a turret, a
 * helicopter, landing gear and runway lights. The guns split their work: a repeating timer plays
 * the bursts while Update deals the damage by raycast, both gated by the static shootFire that
 * Fire sets. MechMode hands over by rewriting the level's PlayerMain, through which other code
 * finds the player. The remaining classes are independent and run from their own callbacks.
 */
#include "game/creatures/vehicles.h"

#include "engine/math/quaternion.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "engine/ui/rect_transform.h"
#include "game/enemies/patrol.h"
#include "game/level/level_manager.h"
#include "game/session/game_manager.h"

namespace ironshift {

// The timer runs from here on whether or not the button is held, and Shoot decides at each tick.
// The first burst can therefore come up to 0.15 s after a press.
void BikeController::Start() { InvokeRepeating("Shoot", kBurstInterval, kBurstInterval); }

void BikeController::Shoot() {
  if (shootFire) FireBullet();
}

void BikeController::FireBullet() {
  for (std::size_t i = 0; i < 2 && i < bullets.size(); ++i)
    if (bullets[i]) bullets[i]->Play();
}

// Because shootFire is static, one call starts or stops the guns of every BikeController, and the
// value outlives the caller. Whoever sends true must also send false, as MechController does when
// it is disabled.
void BikeController::Fire(bool check) { shootFire = check; }

void BikeController::Update() {
  if (shootFire && rayCastPos) {
    if (Physics::Raycast(rayCastPos->position(), rayCastPos->forward(), hit, kRayLength)) {
      Collider* c = hit.collider.get();
      // Patrol is looked up on the struck collider's own object, so a tagged collider without one
      // takes no damage. Damage goes by frames, not bursts: 10 frames on target take 50 health.
      if (c && c->CompareTag("Enemy"))
        if (Patrol* soldier = c->GetComponent<Patrol>()) soldier->health -= kDamagePerFrame;
    }
  }
  if (auto* rt = CrossHair ? ComponentCast<RectTransform>(CrossHair->transform()) : nullptr)
    rt->PlaceAtScreenPoint({static_cast<float>(Screen::width) * 0.5f, static_cast<float>(Screen::height) * 0.6f});
  if (!cam) return;
  const Vector3 f = cam->transform()->forward();
  // The offsets are in world axes. With the camera looking along +z the two guns point along
  // (-0.1, 0.3, 1) and (0.1, 0.3, 1), a little upward and apart.
  if (bullets.size() > 0 && bullets[0]) bullets[0]->transform()->SetForward(f + Vector3{-0.1f, 0.3f, 0.0f});
  if (bullets.size() > 1 && bullets[1]) bullets[1]->transform()->SetForward(f + Vector3{0.1f, 0.3f, 0.0f});
}

void BikeController::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("bullets", bullets);
  d.Field("rayCastPos", rayCastPos);
  d.Field("shootFire", shootFire);
  d.Field("CrossHair", CrossHair);
  d.Field("cam", cam);
  d.Field("hit", hit);
  d.Field("myCanvas", myCanvas);
  d.Operation("Fire", &BikeController::Fire);
  d.Operation("FireBullet", &BikeController::FireBullet);
  d.Operation("Shoot", &BikeController::Shoot);
}

void MechMode::Start() {
  if (GameManager::Instance().mode != 3) return;
  LevelManager* level = LevelManager::Instance();
  if (GameObject* robot = level->PlayerMain.get()) {
    robot->SetActive(false);
    // The mech takes the start point the robot was given.
    if (MechRobot)
      MechRobot->transform()->SetPositionAndRotation(robot->transform()->position(), robot->transform()->rotation());
  }
  // Must come after the block above, which still needs the old PlayerMain for the start position.
  // The mech is switched on only after it has been placed.
  level->PlayerMain = MechRobot;
  if (powerButtons) powerButtons->SetActive(false);
  if (level->PlayerMain) level->PlayerMain->SetActive(true);
  if (WinRobot) WinRobot->SetActive(false);
  if (WinMechRobot) WinMechRobot->SetActive(true);
  if (torobotbutton) torobotbutton->SetActive(false);
  if (todragonbutton) todragonbutton->SetActive(false);
}

void MechMode::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("MechRobot", MechRobot);
  d.Field("powerButtons", powerButtons);
  d.Field("WinMechRobot", WinMechRobot);
  d.Field("WinRobot", WinRobot);
  d.Field("torobotbutton", torobotbutton);
  d.Field("todragonbutton", todragonbutton);
}

void MechRotaionController::Update() {
  if (Camera* cam = Camera::main()) transform()->SetEulerAngles(cam->transform()->eulerAngles());
}

void HeliToTop::Start() { m_agent = GetComponent<NavMeshAgent>(); }

void HeliToTop::Update() {
  // Needs a NavMeshAgent on the same object. The step is per frame: from an offset of 0 it takes
  // about 334 updates to reach 10.
  if (m_agent->baseOffset < kCruiseHeight) m_agent->baseOffset += kClimbPerFrame;
}

void HeliToTop::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("m_agent", m_agent);
}

void TyreOpenTriger::OnTriggerEnter(Collider* other) {
  if (other && other->CompareTag("Player") && Tyre) Tyre->Play("PlaneTyreOpenAnim");
}

void TyreOpenTriger::OnTriggerExit(Collider* other) {
  if (other && other->CompareTag("Player") && Tyre) Tyre->Play("PlaneTyreCloseAnim");
}

void TyreOpenTriger::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("Tyre", Tyre);
}

void RunWay_Lights_Handler::Start() { StartCoroutine(LightsRun()); }

Coroutine RunWay_Lights_Handler::LightsRun() {
  // With fewer than two lights there is nothing to light, and the restart
  // without a wait would spin for ever.
  while (transform()->childCount() >= 2) {
    const int count = transform()->childCount();
    // With four children, 0, 1 and 2 light up one delay apart; then temp is 3 and all go dark.
    // That branch has no wait, so child 0 is lit again in the same resumption.
    if (temp < count - 1) {
      GameObject* light = transform()->GetChild(temp)->gameObject();
      if (MeshRenderer* r = light->GetComponent<MeshRenderer>()) r->enabled = true;
      lightNumber = light;
      co_await WaitForSeconds{delay};
      ++temp;
    } else {
      temp = 0;
      for (int i = 0; i < count; ++i)
        if (MeshRenderer* r = transform()->GetChild(i)->gameObject()->GetComponent<MeshRenderer>()) r->enabled = false;
    }
  }
}

void RunWay_Lights_Handler::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("temp", temp);
  d.Field("lightNumber", lightNumber);
  d.Field("delay", delay);
}

}  // namespace ironshift
