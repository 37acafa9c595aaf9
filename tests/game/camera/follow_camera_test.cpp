/*
 * Drives the follow, swivel and car cameras and their trigger zones with scripted input and checks
 * the angles, distances and flags that result. A test builds its player and camera objects, sets
 * the tuning fields, then steps the engine; the first frame also does the start-up work, so flags
 * that start-up sets are checked or changed after it. Rig supplies the camera hierarchy and leaves
 * the camera component in a field that the test body reads. A scripted axis holds its value until
 * it is set again, so one call drives many frames.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/packages/camera_effects.h"
#include "engine/packages/car_camera.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "game/camera/camera_manager.h"
#include "game/camera/camera_manager_anim.h"
#include "game/camera/simple_cameras.h"

namespace ironshift {
namespace {

// One frame is one physics step of 0.02 s.
class CameraTest : public ::testing::Test {
 protected:
  static EngineConfig Config() {
    EngineConfig c;
    c.fixedFrameTime = 0.02f;
    return c;
  }
  CameraTest() { Fresh(); }
  // A new engine for the next case of a table.
  void Fresh() {
    // The old engine goes before the new one is built. Assigning over it directly would construct
    // the second engine while the first was still alive. Objects have to be created again after
    // each call.
    engine.reset();
    engine = std::make_unique<Engine>(Config());
    Input::Install(*engine);
  }

  // Holder, pivot, arm at armZ, main camera.
  template <class Cam>
  Cam* Rig(float armZ = -6.0f) {
    // The manager component goes on last, when the chain and the MainCamera tag are in place.
    // Without a tagged camera the manager does no work, as NoMainCameraIsLoggedAndNothingRuns
    // shows.
    GameObject* holder = GameObject::Create("CameraHolder");
    GameObject* pivot = GameObject::Create("Pivot", holder->transform());
    GameObject* arm = GameObject::Create("Arm", pivot->transform());
    arm->transform()->SetLocalPosition({0, 0, armZ});
    GameObject* cam = GameObject::Create("Main Camera", arm->transform());
    cam->SetTag("MainCamera");
    // The field refers to the camera of the newest rig, and Fresh does not clear it, so read it
    // only after calling Rig for the current engine.
    camera = cam->AddComponent<Camera>();
    camera->fieldOfView = 60.0f;
    return holder->AddComponent<Cam>();
  }
  GameObject* Player(const std::string& name, Vector3 position) {
    GameObject* p = GameObject::Create(name);
    p->SetTag("Player");
    p->transform()->SetPosition(position);
    return p;
  }
  // Every state made here has the id "Normal". A second state in the same list needs its own id
  // before ChangeState can pick it.
  static CameraState1 FlatState(float cameraZ, float fov) {
    CameraState1 s;
    s.id = "Normal";
    s.cameraZ = cameraZ;
    s.cameraFov = fov;
    return s;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Frame(0.02f);
  }

  std::unique_ptr<Engine> engine;
  Camera* camera = nullptr;
};

// Both cases run on one rig. A negative axis raises the tilt to 60; the second case then starts
// there and must come down 55 degrees in its 60 frames, which takes at least about 0.92 degrees a
// step.
TEST_F(CameraTest, DefaultStateTiltStaysBetweenFiveAndSixty) {
  Player("Dragon", {});
  auto* cam = Rig<CameraManagerAnim>();
  cam->isSmoothFollow = false;
  cam->turnSmooth = 0.0f;
  struct Case {
    float axis;
    float limit;
  };
  for (Case c : {Case{-1.0f, 60.0f}, Case{1.0f, 5.0f}}) {
    Input::Script().Axis("Mouse Y", c.axis);
    Frames(60);
    // No states were added, so the built-in one is active. The id is compared letter for letter,
    // so this spelling must match the manager's.
    EXPECT_EQ(cam->activeStateID, "defualt");
    EXPECT_FLOAT_EQ(cam->tiltAngle, c.limit);
    EXPECT_NEAR(cam->pivot->localEulerAngles().x, c.limit, 1e-3f);
  }
}

// Passing 360 either way resets the angle to zero: 355.5 + 5.5 = 361 and -355.5 - 5.5 = -361 both
// end at 0. The sides differ in what the holder does: the positive wrap still turns it in that
// step, the negative one leaves its rotation alone.
TEST_F(CameraTest, LookAngleWrapsAtPlusAndMinus360) {
  struct Case {
    float start;
    float axis;
    bool turns;
  };
  for (Case c : {Case{355.5f, 1.0f, true}, Case{-355.5f, -1.0f, false}}) {
    SCOPED_TRACE(c.start);
    Fresh();
    Player("Dragon", {});
    auto* cam = Rig<CameraManagerAnim>();
    cam->isSmoothFollow = false;
    cam->turnSmooth = 0.0f;
    cam->lookAngle = c.start;  // 5.5 a step with the controller speed set at start
    // A heading of 90 degrees is far from the yaw near zero that a wrapped angle gives, so a turn
    // shows up well above the 1 degree threshold.
    const Quaternion before = Quaternion::Euler(0, 90, 0);
    cam->transform()->SetRotation(before);
    Input::Script().Axis("Mouse X", c.axis);
    Frames(1);
    EXPECT_EQ(cam->lookAngle, 0.0f);
    EXPECT_EQ(Quaternion::Angle(cam->transform()->rotation(), before) > 1.0f, c.turns);
  }
}

TEST_F(CameraTest, ArmDistanceFollowsCollisionTest) {
  // The small boxes have their near face 0.6 from the arm and are 0.4 deep. With probes 1.5 apart,
  // each box touches a single probe point.
  struct Box {
    Vector3 center;
    Vector3 size;
  };
  struct Case {
    const char* name;
    std::vector<Box> boxes;
    // Local z once settled. A hit along the arm gives the distance divided by the probe spacing:
    // the wall's near face is at -4.5 + 0.5 = -4, so 4 / 1.5 = 2.667. A sideways hit gives minus
    // the probe number s: a box at z = -4.5 is at s = 3 and gives -3, and one beside the pivot is
    // at s = 0 and gives 0.
    float expectedZ;
  };
  // The arm runs from the pivot at the origin along -z for 6 units; probes every 1.5.
  const std::vector<Case> cases = {
      {"clear arm", {}, -6.0f},
      {"wall across the arm at 4", {{{0, 0, -4.5f}, {10, 10, 1}}}, -4.0f / 1.5f},
      {"side wall at the pivot only", {{{0.7f, 0, 0}, {0.2f, 0.2f, 0.4f}}}, 0.0f},
      {"side hits at s=1 and s=3: the later wins",
       {{{0.7f, 0, -1.5f}, {0.2f, 0.2f, 0.4f}}, {{-0.7f, 0, -4.5f}, {0.2f, 0.2f, 0.4f}}},
       -3.0f},
      {"up and down at s=2: the last direction still gives s=2", {{{0, 0.7f, -3}, {0.2f, 0.2f, 0.4f}}}, -2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    for (const Box& b : c.boxes) {
      auto* box = GameObject::Create("Obstacle")->AddComponent<BoxCollider>();
      box->transform()->SetPosition(b.center);
      box->SetSize(b.size);
    }
    Player("Dragon", {});
    auto* cam = Rig<CameraManagerAnim>();
    cam->isSmoothFollow = false;
    cam->cameraStates.push_back(FlatState(-6.0f, 0.5f));
    // 200 steps are 4 s, enough for distance and field of view to come within 0.001 of their final
    // values.
    Frames(200);
    EXPECT_EQ(cam->activeStateID, "Normal");
    EXPECT_NEAR(cam->cameraTrans->localPosition().z, c.expectedZ, 1e-3f);
    // A field of view below 1 is replaced by 2.
    EXPECT_NEAR(camera->fieldOfView, 2.0f, 1e-3f);
  }
}

TEST_F(CameraTest, ChangeStateWithControllerFlagAlwaysSetsIt) {
  Player("Dragon", {});
  auto* cam = Rig<CameraManagerAnim>();
  cam->isSmoothFollow = false;
  cam->turnSmooth = 0.0f;
  CameraState1 close = FlatState(-3.0f, 50.0f);
  close.id = "Close";
  cam->cameraStates = {FlatState(-6.0f, 60.0f), close};
  // Start-up turns isController on, so this frame has to run before the calls below can show that
  // they turn it off.
  Frames(1);
  EXPECT_TRUE(cam->isController);
  EXPECT_EQ(cam->activeStateID, "Normal");

  // "Normal" is already active, yet the flag in the last argument still takes effect.
  cam->ChangeState("Normal", false, false);
  EXPECT_FALSE(cam->isController);
  EXPECT_EQ(cam->activeStateID, "Normal");
  // An unknown id leaves the active state as it was.
  cam->ChangeState("Missing");
  EXPECT_EQ(cam->activeStateID, "Normal");
  cam->ChangeState("Close", true);
  EXPECT_EQ(cam->activeStateID, "Close");

  const float before = cam->lookAngle;
  Input::Script().Axis("Mouse X", 1.0f);
  Frames(1);
  // With the controller flag cleared above, a full axis turns 1.5 degrees a step, against 5.5 in
  // the wrap test.
  EXPECT_FLOAT_EQ(cam->lookAngle - before, 1.5f);
}

// Two objects carry the Player tag and one is inactive, so the camera must choose by activity and
// not by name or tag alone.
TEST_F(CameraTest, SmoothFollowIgnoresLookAndFollowsTheActivePlayer) {
  GameObject* robot = Player("Robot", {3, 0, 4});
  GameObject* dragon = Player("Dragon", {-5, 2, 1});
  dragon->SetActive(false);
  auto* cam = Rig<CameraManagerAnim>();
  cam->holdCamera = true;
  Input::Script().Axis("Mouse X", 1.0f);
  Input::Script().Axis("Mouse Y", 1.0f);
  Frames(3);
  EXPECT_EQ(cam->transform()->position(), robot->transform()->position());
  EXPECT_NEAR(cam->pivot->localEulerAngles().x, 10.0f, 1e-3f);
  EXPECT_EQ(cam->lookAngle, 0.0f);

  // Swapping which player is active moves the target within one frame, and the holder lands
  // exactly on the new one with no easing.
  robot->SetActive(false);
  dragon->SetActive(true);
  Frames(1);
  EXPECT_EQ(cam->target.get(), dragon->transform());
  EXPECT_EQ(cam->transform()->position(), dragon->transform()->position());
}

TEST_F(CameraTest, ViewButtonsCycleWithOneVisible) {
  Player("Dragon", {});
  auto* cam = Rig<CameraManagerAnim>();
  GameObject* l = GameObject::Create("L");
  GameObject* r = GameObject::Create("R");
  GameObject* m = GameObject::Create("M");
  r->SetActive(false);
  m->SetActive(false);
  cam->l_CamButton = l;
  cam->r_CamButton = r;
  cam->m_CamButton = m;
  GameObject* left = GameObject::Create("LeftView");
  cam->left_Target = left->transform();
  Frames(1);
  // Reads the three buttons afresh on each call, in the order l, r, m. Each press below hides the
  // shown button and reveals the next, from l to r to m and back to l.
  auto visible = [&] { return std::vector<bool>{l->activeSelf(), r->activeSelf(), m->activeSelf()}; };
  cam->LeftCameraON();
  EXPECT_EQ(visible(), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(cam->target.get(), left->transform());
  cam->RightCameraON();
  EXPECT_EQ(visible(), (std::vector<bool>{false, false, true}));
  cam->MainCameraON();
  EXPECT_EQ(visible(), (std::vector<bool>{true, false, false}));
}

TEST_F(CameraTest, NoMainCameraIsLoggedAndNothingRuns) {
  Player("Dragon", {1, 2, 3});
  auto* cam = GameObject::Create("Holder")->AddComponent<CameraManagerAnim>();
  // Clearing after the component is added means the message must come from the frames below and
  // not from building the object.
  Log::ClearRecent();
  Frames(2);
  EXPECT_TRUE(Log::RecentContains("There is No Camera Taged as Main Camera"));
  EXPECT_EQ(cam->transform()->position(), Vector3::zero());
}

TEST_F(CameraTest, FixedStepCameraOffsetKickDecays) {
  GameObject* target = Player("Dragon", {});
  auto* cam = Rig<CameraManager>();
  cam->target = target->transform();
  cam->AssingCameraOffset(0.0f, 10.0f);
  Frames(1);
  // One step keeps 0.76 of the kick, 10 to 7.6. At that rate 100 more steps leave far less than
  // the 0.001 allowed.
  EXPECT_NEAR(cam->offsetY, 7.6f, 1e-4f);
  EXPECT_EQ(cam->offsetX, 0.0f);
  EXPECT_FALSE(cam->isController);
  Frames(100);
  EXPECT_NEAR(cam->offsetY, 0.0f, 1e-3f);
}

TEST_F(CameraTest, FixedStepCameraHeadingLockAndTiltRange) {
  GameObject* target = Player("Dragon", {});
  auto* cam = Rig<CameraManager>();
  cam->target = target->transform();
  cam->turnSmooth = 0.0f;
  // Locks the heading at 90 degrees, so the horizontal axis held at 1 for the next 300 frames must
  // not move the yaw. The tilt still follows its own axis, here between -15 and 60.
  cam->Transform(90.0f);
  Input::Script().Axis("Mouse X", 1.0f);
  Input::Script().Axis("Mouse Y", 1.0f);
  Frames(150);
  EXPECT_NEAR(cam->transform()->eulerAngles().y, 90.0f, 0.01f);
  EXPECT_FLOAT_EQ(cam->tiltAngle, -15.0f);
  Input::Script().Axis("Mouse Y", -1.0f);
  Frames(150);
  EXPECT_FLOAT_EQ(cam->tiltAngle, 60.0f);
}

TEST_F(CameraTest, SwivelCameraTurnsOnlyWithHorizontalLookAndKeepsItsHeight) {
  GameObject* point = GameObject::Create("LookAt");
  point->transform()->SetPosition({10, 0, 10});
  auto* swivel = GameObject::Create("Swivel")->AddComponent<CameraController>();
  swivel->lookAt = point->transform();
  swivel->transform()->SetPosition({0, 40, 0});
  Frames(1);
  // The starting height of 40 is dropped in the first frame; the same height must come back after
  // the look input below.
  EXPECT_FLOAT_EQ(swivel->transform()->position().y, 5.063793f);
  EXPECT_EQ(swivel->offset, Vector3(7.0f, 5.67f, 0.0f));
  Input::Script().Axis("Mouse Y", 1.0f);
  Frames(5);
  EXPECT_EQ(swivel->_localRotation.x, 0.0f);
  Input::Script().Axis("Mouse X", 0.5f);
  Frames(5);
  // Half an axis adds 2 degrees a frame, so five frames give 10.
  EXPECT_FLOAT_EQ(swivel->_localRotation.x, 10.0f);
  EXPECT_FLOAT_EQ(swivel->transform()->position().y, 5.063793f);
}

// A kinematic body with a box, moved by hand through trigger volumes.
static GameObject* Mover(const std::string& name, const std::string& tag, Vector3 position) {
  GameObject* go = GameObject::Create(name);
  go->SetTag(tag);
  go->transform()->SetPosition(position);
  go->AddComponent<BoxCollider>();
  // Being kinematic, the body ignores gravity and stays where the test puts it.
  go->AddComponent<Rigidbody>()->SetIsKinematic(true);
  return go;
}

// The zone reaches 2 units from the origin, so a mover at x = 50 is well outside. The soldier is
// inside first and changes nothing because the settings answer to the Player tag; the car brings
// height 2.7 and distance 6, and its exit restores 3.5 and 8.
TEST_F(CameraTest, TunnelPullsTheCarCameraInWhileThePlayerIsInside) {
  auto* carCam = GameObject::Create("CarCamera")->AddComponent<CarCamera>();
  auto* zone = GameObject::Create("Tunnel")->AddComponent<BoxCollider>();
  zone->SetSize({4, 4, 4});
  zone->SetIsTrigger(true);
  zone->gameObject()->AddComponent<CarCamTriger>()->carCamera = carCam;
  GameObject* soldier = Mover("Soldier", "PatrolAi", {0, 0, 0});
  Frames(2);
  EXPECT_EQ(carCam->height, 3.5f);
  GameObject* car = Mover("Car", "Player", {0, 0, 0});
  Frames(2);
  EXPECT_EQ(carCam->height, 2.7f);
  EXPECT_EQ(carCam->distance, 6.0f);
  carCam->distance = 12.0f;  // re-applied every step while inside
  Frames(1);
  EXPECT_EQ(carCam->distance, 6.0f);
  // The soldier leaving must not undo the setting while the car is still inside.
  soldier->transform()->SetPosition({50, 0, 0});
  Frames(2);
  EXPECT_EQ(carCam->distance, 6.0f);
  car->transform()->SetPosition({50, 0, 0});
  Frames(2);
  EXPECT_EQ(carCam->height, 3.5f);
  EXPECT_EQ(carCam->distance, 8.0f);
}

TEST_F(CameraTest, FogZoneTurnsFogBackOnWhenTheFirstLeaves) {
  GameObject* camObject = GameObject::Create("FogCamera");
  auto* fog = camObject->AddComponent<CameraFog>();
  auto* zone = GameObject::Create("FogFree")->AddComponent<BoxCollider>();
  zone->SetSize({4, 4, 4});
  zone->SetIsTrigger(true);
  zone->gameObject()->AddComponent<turncameraon>()->camera_fog = camObject;
  GameObject* a = Mover("A", "Player", {0, 0, 0});
  // B sits at z = 1, inside the zone's reach of 2, and never leaves. The fog must return on A's
  // exit all the same.
  GameObject* b = Mover("B", "Traffic", {0, 0, 1});
  Frames(2);
  EXPECT_FALSE(fog->enabled());
  a->transform()->SetPosition({50, 0, 0});
  Frames(2);
  EXPECT_TRUE(fog->enabled());
  (void)b;
}

}  // namespace
}  // namespace ironshift
