/*
 * Drives the cutscene components frame by frame and checks which objects are active, or where the
 * camera stands, shortly before and after the moments at which something should switch. The base
 * fixture owns the engine and a running clock; its helper advances both together, and the
 * fly-through fixture builds on it with a camera, a fader and a tweener. Times handed to that
 * helper count from the start of the test, not from the last call, so they have to rise within a
 * test. Components that start on activation are wired while their object is inactive and switched
 * on last.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "game/frontend/cutscenes/cutscene_tweener.h"
#include "game/frontend/cutscenes/scene_events.h"
#include "game/frontend/tweening/tween_manager.h"

namespace ironshift {
namespace {

class CutscenesTest : public ::testing::Test {
 protected:
  // Runs to that many seconds after the start of the test.
  void RunTo(float seconds) {
    // The margin absorbs the rounding of the summed 1/60 steps, which could otherwise cost one
    // extra frame. For 0.05 the loop runs three frames. A time already reached runs none.
    while (elapsed + 1e-4f < seconds) {
      engine.Frame();
      elapsed += 1.0f / 60.0f;
    }
  }
  // Despite the name, the object starts inactive when active is false, which leaves room to add
  // and wire components before they start.
  GameObject* Shown(const char* name, bool active = true) {
    GameObject* go = GameObject::Create(name);
    go->SetActive(active);
    return go;
  }

  Engine engine{EngineConfig{}};
  float elapsed = 0.0f;
};

TEST_F(CutscenesTest, TheHandlerTakesTheControlsAwayAndSwapsTheObjectsOnTime) {
  GameObject* controls = Shown("Controls");
  GameObject* off = Shown("CutsceneCamera", false);
  GameObject* on = Shown("Banner", false);
  GameObject* go = Shown("Cutscene", false);
  auto* handler = go->AddComponent<cutscene_handler>();
  handler->controls = controls;
  handler->object_off = off;
  handler->object_on = on;
  handler->delay2 = 1.0f;
  handler->delay = 2.0f;
  // Activation comes after the wiring, so the handler starts with its references and delays in
  // place and its time counts from zero here.
  go->SetActive(true);
  struct Moment {
    float at;
    bool controls, off, on;
  };
  // The samples lie 0.05 s either side of the switches at 1, 3 and 6 s. delay2 (1 s) runs first,
  // then delay (2 s), then three more seconds before the controls return. object_off is shown
  // during the middle stretch and hidden when object_on appears, and object_on is still there at
  // the end.
  for (const Moment m : {Moment{0.05f, false, false, false}, Moment{0.95f, false, false, false},
                         Moment{1.05f, false, true, false}, Moment{2.95f, false, true, false},
                         Moment{3.05f, false, false, true}, Moment{5.95f, false, false, true},
                         Moment{6.05f, true, false, true}}) {
    RunTo(m.at);
    EXPECT_EQ(controls->activeSelf(), m.controls) << m.at;
    EXPECT_EQ(off->activeSelf(), m.off) << m.at;
    EXPECT_EQ(on->activeSelf(), m.on) << m.at;
  }
}

TEST_F(CutscenesTest, WithoutObjectsTheControlsAreAwayForBothDelaysAndThreeSeconds) {
  GameObject* controls = Shown("Controls");
  GameObject* go = Shown("Cutscene", false);
  auto* handler = go->AddComponent<cutscene_handler>();
  handler->controls = controls;
  handler->delay2 = 0.5f;
  handler->delay = 1.0f;
  go->SetActive(true);
  // The controls are due back at 0.5 + 1 + 3 = 4.5 s. object_off and object_on are left unset, so
  // the sequence has to run to its end without them.
  RunTo(4.45f);
  EXPECT_FALSE(controls->activeSelf());
  RunTo(4.55f);
  EXPECT_TRUE(controls->activeSelf());
}

TEST_F(CutscenesTest, TheLaterShowAndTheMirrorFollowTheirObject) {
  GameObject* trans = Shown("Trans", false);
  GameObject* later = Shown("Later", false);
  auto* show = later->AddComponent<cutScene_handler>();
  show->trans = trans;
  show->timeWait = 1.5f;
  GameObject* attack = Shown("Attack", false);
  GameObject* mirror = Shown("Mirror", false);
  // cat_Attack takes on the active state of the object that carries this component.
  mirror->AddComponent<control_enabler>()->cat_Attack = attack;
  later->SetActive(true);
  mirror->SetActive(true);
  // No frame has run since the activation, so the mirror must act within SetActive itself. The
  // same holds for switching off at the end.
  EXPECT_TRUE(attack->activeSelf());
  // The wait of 1.5 s began when later was activated at time zero, so it ends between this sample
  // and the next.
  RunTo(1.45f);
  EXPECT_FALSE(trans->activeSelf());
  RunTo(1.55f);
  EXPECT_TRUE(trans->activeSelf());
  mirror->SetActive(false);
  EXPECT_FALSE(attack->activeSelf());
}

TEST_F(CutscenesTest, TheHelicopterComesInFiveSecondsAfterTheFirstFrame) {
  GameObject* heli = Shown("EnemyHeli", false);
  GameObject* body = GameObject::Create("Body", heli->transform());
  GameObject* toHeli = Shown("ToHeli", false);
  GameObject* toCar = Shown("ToCar");
  GameObject* entry = Shown("HeliEntry");
  entry->transform()->SetPositionAndRotation({10, 20, 30}, Quaternion::Euler(0, 90, 0));
  // The entry object is active from its creation, so the wait starts with the first frame run and
  // not with an activation in the test.
  auto* after = entry->AddComponent<AfterAnimation>();
  after->EnemyHeli = heli;
  after->TransformToHeliButton = toHeli;
  after->TransformToCarButton = toCar;
  RunTo(4.95f);
  EXPECT_FALSE(heli->activeSelf());
  EXPECT_TRUE(toCar->activeSelf());
  RunTo(5.1f);
  EXPECT_TRUE(heli->activeSelf());
  // The pose is read from the child and not from the root, so what has to arrive at the entry's
  // position and turn is the body itself.
  EXPECT_LT((body->transform()->position() - Vector3(10, 20, 30)).magnitude(), 1e-4f);
  EXPECT_LT(Quaternion::Angle(body->transform()->rotation(), Quaternion::Euler(0, 90, 0)), 0.01f);
  EXPECT_TRUE(toHeli->activeSelf());
  EXPECT_FALSE(toCar->activeSelf());
  EXPECT_FALSE(entry->activeSelf());
}

TEST_F(CutscenesTest, TheZoneHidesTheSwitchForThePlayerAloneAndGivesItBack) {
  GameObject* button = Shown("SwitchButtons");
  GameObject* zone = Shown("Zone");
  auto* box = zone->AddComponent<BoxCollider>();
  // The zone sits at the origin and reaches 2 units each way, so walkers at x = 20 or -20 are well
  // outside it.
  box->SetSize({4, 4, 4});
  box->SetIsTrigger(true);
  zone->AddComponent<detector>()->transform_button = button;
  auto walker = [](const char* tag) {
    GameObject* go = GameObject::Create(tag);
    go->SetTag(tag);
    go->transform()->SetPosition({20, 0, 0});
    go->AddComponent<CapsuleCollider>();
    auto* body = go->AddComponent<Rigidbody>();
    // Kinematic, so gravity does not pull the walker out of place and it stays where SetPosition
    // puts it.
    body->SetIsKinematic(true);
    return go;
  };
  GameObject* soldier = walker("PatrolAi");
  // The frames after a placement or a move let physics notice the new position before the button
  // is checked.
  engine.RunFrames(3);
  soldier->transform()->SetPosition({0, 0, 0});
  engine.RunFrames(3);
  EXPECT_TRUE(button->activeSelf());
  GameObject* player = walker("Player");
  engine.RunFrames(3);
  player->transform()->SetPosition({0, 0, 0});
  engine.RunFrames(3);
  EXPECT_FALSE(button->activeSelf());
  // The soldier leaves while the player is still inside. If any leaving body counted, the button
  // would come back too early.
  soldier->transform()->SetPosition({20, 0, 0});
  engine.RunFrames(3);
  EXPECT_FALSE(button->activeSelf());
  player->transform()->SetPosition({-20, 0, 0});
  engine.RunFrames(3);
  EXPECT_TRUE(button->activeSelf());
}

// Adds the fly-through objects to the timed fixture. Tests fill in the shots themselves and then
// activate fly.
class FlyThroughTest : public CutscenesTest {
 protected:
  FlyThroughTest() {
    camera = GameObject::Create("Camera")->transform();
    GameObject* canvas = GameObject::CreateWith<RectTransform>("Canvas");
    GameObject* faderObject = GameObject::CreateWith<RectTransform>("Fader", canvas->transform());
    fader = faderObject->AddComponent<Image>();
    fade = faderObject->AddComponent<TweenManager>();
    fade->isPosition = false;
    fade->isFade = true;
    fade->isChild = false;
    fade->startFadeVal = 0.0f;
    fade->endFadeVal = 1.0f;
    fade->duration = 0.5f;
    faderObject->SetActive(false);
    fly = GameObject::Create("FlyThrough");
    // Deactivated before the tweener is added, so no flight starts until a test has set
    // CameraTransform.
    fly->SetActive(false);
    tweener = fly->AddComponent<CutsceneTweener>();
    tweener->cameraObject = camera;
    tweener->fader = fader;
    tweener->faderTweenManager = fade;
  }
  Transform* Place(const char* name, Vector3 at, Vector3 euler) {
    Transform* t = GameObject::Create(name)->transform();
    t->SetPositionAndRotation(at, Quaternion::Euler(euler));
    return t;
  }
  // Distance from the camera to a point, used to tell how far along a shot it is.
  float From(Vector3 p) const { return (camera->position() - p).magnitude(); }

  Transform* camera = nullptr;
  Image* fader = nullptr;
  TweenManager* fade = nullptr;
  GameObject* fly = nullptr;
  CutsceneTweener* tweener = nullptr;
};

TEST_F(FlyThroughTest, OneShotReplaysFromItsStartBehindTheFader) {
  const Vector3 a(0, 10, 0), b(40, 10, 0);
  tweener->CameraTransform = {{Place("Start", a, {10, 0, 0}), Place("End", b, {10, 90, 0}), 2.0f}};
  fly->SetActive(true);
  // The camera must stand at the start as soon as fly is activated, before any frame has run.
  EXPECT_LT(From(a), 1e-4f);
  RunTo(1.0f);
  // Halfway through the 2 s flight the camera must be clear of both ends, which rules out a jump
  // from one to the other.
  EXPECT_GT(From(a), 1.0f);
  EXPECT_GT(From(b), 1.0f);
  EXPECT_FALSE(fader->gameObject()->activeSelf());
  RunTo(2.1f);
  EXPECT_LT(From(b), 1e-3f);
  EXPECT_LT(Quaternion::Angle(camera->rotation(), Quaternion::Euler(10, 90, 0)), 0.1f);
  EXPECT_TRUE(fader->gameObject()->activeSelf());
  // One second of real time on the end; then back at the start, still covered.
  RunTo(2.95f);
  EXPECT_LT(From(b), 1e-3f);
  RunTo(3.15f);
  EXPECT_LT(From(a), 0.5f);
  EXPECT_TRUE(fader->gameObject()->activeSelf());
  // The fader clears over its own duration and the shot flies again.
  RunTo(3.75f);
  EXPECT_FALSE(fader->gameObject()->activeSelf());
  // The second flight must be more than one unit under way by now, so a single shot repeats and
  // does not stop after its first run.
  RunTo(4.5f);
  EXPECT_GT(From(a), 1.0f);
}

TEST_F(FlyThroughTest, ShotsFollowInOrderAndEnablingAgainStartsOver) {
  // The first shot stays at height 10 and the second at height 30, so y alone tells which one the
  // camera is in.
  const Vector3 a(0, 10, 0), b(10, 10, 0), c(0, 30, 0), d(10, 30, 0);
  tweener->CameraTransform = {{Place("S1", a, {}), Place("E1", b, {}), 1.0f},
                              {Place("S2", c, {}), Place("E2", d, {}), 1.0f}};
  fly->SetActive(true);
  RunTo(2.3f);  // 1 s of flight, 1 s held, then the fade into shot 2
  EXPECT_LT(From(c), 1e-3f);
  fly->SetActive(false);
  // No frame runs between off and on, so the return to the first start has to happen on
  // activation.
  fly->SetActive(true);
  EXPECT_LT(From(a), 1e-4f);
  // One second after the restart at 2.3 s. A tweener that had kept its place in the list would be
  // at height 30.
  RunTo(3.3f);
  EXPECT_LT(camera->position().y, 11.0f);
}

}  // namespace
}  // namespace ironshift
