/*
 * Plays a small level and switches the player between robot, dragon and car, checking what is
 * shown, where the new form stands and which camera and buttons are live. Play loads the level
 * afresh, Press clicks a switch button, and RunUntilShown steps frames until the transformation
 * effect has given way to the new form. Two waits shape the timing in the tests: switching is
 * blocked for the first 2 s of a level and for 3 s around each switch. That is why the tests run
 * 2.1 s before the first press and again between presses.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "content/forms/hold_button.h"
#include "content/forms/player_forms.h"
#include "content/level/level_flow.h"
#include "game/level/level_fixture.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/math/quaternion.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/storage/settings_store.h"
#include "content/hud/hud_behaviours.h"
#include "engine/ui/ui_system.h"
#include "game/level/level_manager.h"
#include "game/session/game_manager.h"
#include "game/session/preferences.h"

namespace ironshift::testing {
namespace {

enum class Form { Robot, Dragon, Car };

// Height of the roof's upper face. The roof box is 1 thick and centred half a unit lower, just as
// the street's centre at -0.5 puts its surface at 0.
constexpr float kRoofTop = 10.0f;

void Box(const char* name, Vector3 center, Vector3 size) {
  GameObject* go = GameObject::Create(name);
  go->transform()->SetPosition(center);
  go->AddComponent<BoxCollider>()->SetSize(size);
}

// A street at height 0 with a flat roof on it, the start point on the roof
// facing east; past x = 100 there is nothing below.
void City(Scene&) {
  Box("Street", {0, -0.5f, 0}, {200, 1, 200});
  // The roof spans -6 to 6 in x and z, so a point such as (40, 10) lies over the street alone.
  Box("Roof", {0, kRoofTop - 0.5f, 0}, {12, 1, 12});
  GameObject* points = GameObject::Create("PlayerSpawnPoints");
  GameObject* start = GameObject::Create("Start", points->transform());
  start->transform()->SetPositionAndRotation({0, kRoofTop, 0}, Quaternion::Euler(0, 90, 0));
}

// Session, settings, time scale and audio pause live outside the fixture, so both the constructor
// and the destructor reset them; otherwise one test's state would leak into the next.
class FormsTest : public ::testing::Test {
 protected:
  FormsTest() {
    SettingsStore::DeleteAll();
    Preferences::ForgetForTests();
    GameManager& s = GameManager::Instance();
    s.CurrentLevel = 1;
    s.mode = 2;
    s.SessionStatus = 0;
    s.GameStatus.clear();
    Time::timeScale = 1.0f;
    AudioListener::SetPause(false);
    LevelManager::isCompleteGame = false;
    // The engine member is already constructed when this body runs, so it can be handed out here.
    // Input and UI are installed before any scene is loaded.
    Input::Install(engine);
    UiSystem::Install(engine);
    SceneManager::ClearBuildList();
    SceneManager::Register(4, "GamePlay", [](Scene& scene) {
      City(scene);
      BuildTestLevel(scene, true);
    });
  }
  ~FormsTest() override {
    SceneManager::ClearBuildList();
    Time::timeScale = 1.0f;
    AudioListener::SetPause(false);
    Preferences::ForgetForTests();
    SettingsStore::DeleteAll();
  }

  // Each call loads the scene again, so pointers taken from an earlier call must not be used
  // afterwards. The frames let the load finish before the level manager is looked up, and the
  // instruction is hidden so that play can begin.
  LevelManager& Play() {
    SceneManager::LoadScene(4);
    engine.Frame();
    engine.Frame();
    LevelManager& lm = *Require(FindObjectOfType<LevelManager>(true));
    lm.HideInstruction();
    return lm;
  }
  void Run(float seconds) { engine.RunSeconds(seconds); }
  // Frames until the switch has shown form, so its placement is read before
  // the form's own physics moves it.
  void RunUntilShown(LevelManager& lm, GameObject* form) {
    // Both conditions are needed: the form must be the current one and also active. The limit of
    // 400 frames ends the loop if the switch never completes. The assertion that follows leaves
    // only this helper, so a calling test carries on after a failure.
    for (int i = 0; i < 400 && !(lm.PlayerMain.get() == form && form->activeSelf()); ++i) engine.Frame();
    ASSERT_EQ(lm.PlayerMain.get(), form);
  }
  // The result says whether the button accepted the click, not whether a switch began. During the
  // block a click returns true and nothing changes.
  static bool Press(GameObject* button) {
    std::string why;
    return UiEvents::Click(button, &why);
  }

  Engine engine{EngineConfig{}};
};

GameObject* Of(LevelManager& lm, Form f) {
  return f == Form::Robot ? lm.Players[1].get() : f == Form::Dragon ? lm.Players[0].get() : lm.playerCar.get();
}

// Walks up the parents, counting the root itself as inside; a null start gives false.
bool Within(const Transform* t, const GameObject* root) {
  for (; t; t = t->parent())
    if (t == root->transform()) return true;
  return false;
}

// Checks the complete state of one form, so that a leftover from the previous form shows up as
// well. The two flags read true and false for the robot, false and false for the dragon, true and
// true for the car.
void ExpectForm(LevelManager& lm, Form f) {
  SCOPED_TRACE(f == Form::Robot ? "robot" : f == Form::Dragon ? "dragon" : "car");
  for (Form other : {Form::Robot, Form::Dragon, Form::Car}) EXPECT_EQ(Of(lm, other)->activeSelf(), other == f);
  EXPECT_EQ(lm.PlayerMain.get(), Of(lm, f));
  EXPECT_EQ(lm.Transformed, f != Form::Dragon);
  EXPECT_EQ(lm.TransformedCar, f == Form::Car);
  // This button leads from robot to dragon and back, so it is hidden only in the car. The car
  // button likewise serves robot and car, and is hidden for the dragon.
  EXPECT_EQ(lm.torobotBtn->activeSelf(), f != Form::Car);
  EXPECT_EQ(lm.tocarBtn->activeSelf(), f != Form::Dragon);
  EXPECT_FALSE(lm.transformer->activeSelf());
  EXPECT_FALSE(lm.transformerCar->activeSelf());

  EXPECT_EQ(lm.RobotCamera->activeInHierarchy(), f == Form::Robot);
  EXPECT_EQ(lm.DragonCamera->activeSelf(), f == Form::Dragon);
  EXPECT_EQ(lm.robotCarCamera->activeSelf(), f == Form::Car);
  GameObject* view = f == Form::Robot ? lm.RobotCamera.get() : f == Form::Dragon ? lm.DragonCamera.get()
                                                                                 : lm.robotCarCamera.get();
  ASSERT_NE(Camera::main(), nullptr);
  EXPECT_TRUE(Within(Camera::main()->transform(), view));

  EXPECT_EQ(lm.RobotControls->activeSelf(), f != Form::Car);
  EXPECT_EQ(lm.robotCarControls->activeSelf(), f == Form::Car);
  EXPECT_EQ(lm.carShooting->activeSelf(), f == Form::Car);
  EXPECT_EQ(lm.powerButtons->activeSelf(), f != Form::Dragon);
  EXPECT_EQ(lm.DragonFireButton->activeSelf(), f == Form::Dragon);
  EXPECT_EQ(lm.RobotFireButton->activeSelf(), f != Form::Dragon);
  EXPECT_EQ(lm.CrossHire->activeSelf(), f != Form::Dragon);

  // Back from the car the minimap follows the robot's camera, which is not the robot's child.
  const Transform* followed = lm.MiniMap->followTarget();
  EXPECT_TRUE(Within(followed, f == Form::Dragon ? lm.DragonCamera.get() : Of(lm, f)) ||
              (f == Form::Robot && followed == lm.RobotCamera->transform()));
}

// Goes through all four switches in one level: robot to dragon, back, robot to car, back. Each
// direction has its own animator controller, which is checked while the effect plays.
TEST_F(FormsTest, EachSwitchHidesTheOldFormPlaysTheEffectAndShowsTheNewOneWithItsCameraAndControls) {
  LevelManager& lm = Play();
  ExpectForm(lm, Form::Robot);
  GameObject* toDragon = lm.torobotBtn.get();
  GameObject* toCar = lm.tocarBtn.get();

  // Blocked for the first 2 s of the level.
  Run(1.5f);
  EXPECT_TRUE(Press(toDragon));
  EXPECT_FALSE(lm.transformer->activeSelf());
  ExpectForm(lm, Form::Robot);

  Run(0.6f);
  // Copied before the press, because both the effect's place and the dragon's landing point are
  // compared with it.
  const Vector3 robotAt = lm.PlayerMain->transform()->position();
  ASSERT_TRUE(Press(toDragon));
  EXPECT_FALSE(lm.Players[1]->activeSelf());
  EXPECT_TRUE(lm.transformer->activeSelf());
  EXPECT_EQ(lm.transformer->transform()->position(), robotAt);
  EXPECT_EQ(lm.transform_anim->runtimeAnimatorController(), lm.transAnim2);
  EXPECT_FALSE(lm.tocarBtn->activeSelf());
  EXPECT_FALSE(lm.CrossHire->activeSelf());
  // The pressed button stays visible but cannot be pressed during the effect.
  EXPECT_TRUE(toDragon->activeSelf());
  EXPECT_FALSE(Press(toDragon));
  Run(2.4f);
  // The current form changes only at the end of the effect, so 2.4 s after the press it is still
  // the robot, although the robot is already hidden.
  EXPECT_EQ(lm.PlayerMain.get(), lm.Players[1].get());
  EXPECT_FALSE(lm.Players[0]->activeSelf());
  EXPECT_FALSE(Press(toDragon));

  RunUntilShown(lm, lm.Players[0].get());
  ExpectForm(lm, Form::Dragon);
  // On the street below the roof the robot stood on.
  const Vector3 dragonAt = lm.PlayerMain->transform()->position();
  EXPECT_NEAR(dragonAt.x, robotAt.x, 1e-3f);
  EXPECT_NEAR(dragonAt.y, 0.0f, 1e-3f);
  EXPECT_NEAR(dragonAt.z, robotAt.z, 1e-3f);

  // Pressable again, but the 3 s block still holds.
  Run(0.2f);
  EXPECT_TRUE(Press(toDragon));
  EXPECT_FALSE(lm.transformer->activeSelf());
  ExpectForm(lm, Form::Dragon);

  // The dragon appeared more than 2.4 s after the press, so these 0.4 s on top of the earlier 0.2
  // s pass the 3 s mark and the next press takes effect.
  Run(0.4f);
  ASSERT_TRUE(Press(toDragon));
  EXPECT_EQ(lm.transform_anim->runtimeAnimatorController(), lm.transAnim1);
  EXPECT_FALSE(lm.DragonCamera->activeSelf());
  RunUntilShown(lm, lm.Players[1].get());
  ExpectForm(lm, Form::Robot);

  Run(3.0f);
  ASSERT_TRUE(Press(toCar));
  EXPECT_TRUE(lm.transformerCar->activeSelf());
  EXPECT_EQ(lm.transform_anim2->runtimeAnimatorController(), lm.transAnim3);
  EXPECT_FALSE(lm.torobotBtn->activeSelf());
  EXPECT_FALSE(Press(toCar));
  RunUntilShown(lm, lm.playerCar.get());
  ExpectForm(lm, Form::Car);

  Run(3.0f);
  ASSERT_TRUE(Press(toCar));
  EXPECT_EQ(lm.transform_anim2->runtimeAnimatorController(), lm.transAnim4);
  EXPECT_FALSE(lm.robotCarCamera->activeSelf());
  EXPECT_FALSE(lm.robotCarControls->activeSelf());
  RunUntilShown(lm, lm.Players[1].get());
  ExpectForm(lm, Form::Robot);
}

// One flight of the dragon: where it is when the button is pressed, and where the robot should
// then stand.
struct Landing {
  const char* name;
  Vector3 dragonAt;
  Vector3 robotAt;
};

TEST_F(FormsTest, TheRobotLandsOnWhatIsBelowTheDragonOrStaysWhereItFlewOverNothing) {
  // At (2, -3) the roof is below, so height 25 becomes 10. At (40, 10) only the street is, giving
  // 0. At x = 500 there is no ground, and the height stays 25.
  for (const Landing& c : {Landing{"roof", {2, 25, -3}, {2, kRoofTop, -3}},
                           Landing{"street", {40, 25, 10}, {40, 0, 10}},
                           Landing{"empty space", {500, 25, 0}, {500, 25, 0}}}) {
    SCOPED_TRACE(c.name);
    LevelManager& lm = Play();
    Run(2.1f);
    ASSERT_TRUE(Press(lm.torobotBtn.get()));
    RunUntilShown(lm, lm.Players[0].get());
    Run(0.6f);
    GameObject* dragon = lm.Players[0].get();
    const Quaternion heading = Quaternion::Euler(0, 135, 0);
    // No frame runs between this placement and the press, so the dragon's own movement cannot
    // shift the starting point.
    dragon->transform()->SetPositionAndRotation(c.dragonAt, heading);
    ASSERT_TRUE(Press(lm.torobotBtn.get()));
    RunUntilShown(lm, lm.Players[1].get());
    const Transform* robot = lm.Players[1]->transform();
    EXPECT_NEAR(Vector3::Distance(robot->position(), c.robotAt), 0.0f, 0.05f) << robot->position().y;
    EXPECT_LT(Quaternion::Angle(robot->rotation(), heading), 1.0f);
  }
}

TEST_F(FormsTest, TheCarStartsAsTheRobotStoodAndGivesTheRobotBackWithItsOldHeadingWhereTheCarStopped) {
  LevelManager& lm = Play();
  Run(2.1f);
  GameObject* robot = lm.Players[1].get();
  const Vector3 robotAt = robot->transform()->position();
  const Quaternion robotHeading = robot->transform()->rotation();
  ASSERT_TRUE(Press(lm.tocarBtn.get()));
  RunUntilShown(lm, lm.playerCar.get());
  const Transform* car = lm.playerCar->transform();
  EXPECT_LT(Vector3::Distance(car->position(), robotAt), 0.05f);
  EXPECT_LT(Quaternion::Angle(car->rotation(), robotHeading), 1.0f);

  Run(0.6f);
  // Beyond the roof's edge and half a unit above the street. The tolerance of 0.05 tells the car's
  // own height, 0.5, from the ground at 0, so the robot must take the car's position as it is.
  const Vector3 parked{20, 0.5f, 5};
  lm.playerCar->transform()->SetPositionAndRotation(parked, Quaternion::Euler(0, 200, 0));
  ASSERT_TRUE(Press(lm.tocarBtn.get()));
  RunUntilShown(lm, robot);
  EXPECT_LT(Vector3::Distance(robot->transform()->position(), parked), 0.05f);
  // The car was turned to 200 degrees, yet the robot gets back the heading it had before the first
  // switch. Coming from the dragon it takes the dragon's heading instead.
  EXPECT_LT(Quaternion::Angle(robot->transform()->rotation(), robotHeading), 1.0f);
}

// What the player sees through, frame by frame, across each switch: the
// form's camera, then the effect's own camera while it plays, then the new
// form's; never no camera at all. The form's weapon buttons take no touch
// while no form is in play.
TEST_F(FormsTest, EveryStageOfEverySwitchIsSeenThroughACameraAndNoFormsButtonsWorkBetweenForms) {
  LevelManager& lm = Play();
  GameObject* missile = GameObject::Find("Canvas/HUD/RobotControls/PowerButtons/Missile");
  ASSERT_NE(missile, nullptr);
  struct Switch {
    const char* name;
    GameObject* button;
    GameObject* effect;
    GameObject* to;
  };
  // The order matters: each switch starts from the form in which the one before it ended. All four
  // run in one level, so the pointers stay usable throughout.
  const Switch switches[] = {{"to dragon", lm.torobotBtn.get(), lm.transformer.get(), lm.Players[0].get()},
                             {"back from the dragon", lm.torobotBtn.get(), lm.transformer.get(), lm.Players[1].get()},
                             {"to car", lm.tocarBtn.get(), lm.transformerCar.get(), lm.playerCar.get()},
                             {"back from the car", lm.tocarBtn.get(), lm.transformerCar.get(), lm.Players[1].get()}};
  Run(2.1f);
  for (const Switch& s : switches) {
    SCOPED_TRACE(s.name);
    ASSERT_TRUE(Press(s.button));
    Camera* effectCamera = s.effect->GetComponentInChildren<Camera>();
    ASSERT_NE(effectCamera, nullptr);
    int effectFrames = 0;
    for (int i = 0; i < 200 && !(lm.PlayerMain.get() == s.to && s.to->activeSelf()); ++i) {
      engine.Frame();
      Camera* view = ViewCamera();
      ASSERT_NE(view, nullptr) << "no camera on frame " << i;
      if (s.effect->activeSelf()) {
        EXPECT_EQ(view, effectCamera);
        ++effectFrames;
        std::string why;
        // The power buttons can be hidden at this stage, and then there is nothing to test. When
        // they are showing, the missile button must still refuse a click.
        if (s.to != lm.playerCar.get() && lm.powerButtons->activeInHierarchy()) {
          EXPECT_FALSE(UiEvents::CanClick(missile->GetComponent<Button>(), &why));
        }
      }
    }
    // Guards against an empty pass: without enough effect frames the camera checks in the loop
    // would hardly have run.
    EXPECT_GT(effectFrames, 100);
    engine.Frame();
    Camera* view = ViewCamera();
    ASSERT_NE(view, nullptr);
    EXPECT_NE(view, effectCamera);
    // The new form's own camera.
    EXPECT_EQ(view->gameObject()->activeInHierarchy(), true);
    if (s.to == lm.Players[1].get()) {
      std::string why;
      EXPECT_TRUE(UiEvents::CanClick(missile->GetComponent<Button>(), &why)) << why;
    }
    // Outlasts the 3 s block. Without it the next press would be accepted but start no effect.
    Run(3.1f);
  }
}

TEST_F(FormsTest, TheDragonsBreathButtonHoldsFireForItsWaterCannon) {
  LevelManager& lm = Play();
  Run(2.1f);
  ASSERT_TRUE(Press(lm.torobotBtn.get()));
  RunUntilShown(lm, lm.Players[0].get());
  Transform* breath = lm.DragonFireButton->transform()->Find("Water");
  ASSERT_NE(breath, nullptr);
  auto* hold = breath->gameObject()->GetComponent<HoldButton>();
  // The handlers are called directly, without going through a screen touch. A frame runs after
  // each one before the input state is read.
  hold->OnPointerDown(PointerEventData{});
  engine.Frame();
  EXPECT_TRUE(Input::GetButton("Fire"));
  hold->OnPointerUp(PointerEventData{});
  engine.Frame();
  EXPECT_FALSE(Input::GetButton("Fire"));
}

}  // namespace
}  // namespace ironshift::testing
