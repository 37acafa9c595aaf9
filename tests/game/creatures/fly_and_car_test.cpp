/*
 * Checks the flying character's thrust and the car's driving, by hand and by AI, as real physics
 * on a flat ground. The stick is read after a frame's physics steps, so a new input moves a body
 * one frame later. The car tests share the Car helper and must let the car settle on its springs
 * before measuring. Motion is compared with worked values for the flyer and with ranges for the
 * car.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/packages/camera_effects.h"
#include "engine/packages/car_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/creatures/fly_behaviour.h"

namespace ironshift {
namespace {

class FlyAndCarTest : public ::testing::Test {
 protected:
  static EngineConfig Config() {
    EngineConfig c;
    c.fixedFrameTime = 0.02f;
    return c;
  }
  FlyAndCarTest() : engine(Config()) {
    Input::Install(engine);
    auto* ground = GameObject::Create("Ground")->AddComponent<BoxCollider>();
    ground->SetSize({400, 1, 400});
    ground->transform()->SetPosition({0, -0.5f, 0});
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame(0.02f);
  }
  static void Stick(float h, float v) {
    Input::Script().Axis("Horizontal", h);
    Input::Script().Axis("Vertical", v);
  }

  Engine engine;
};

TEST_F(FlyAndCarTest, FlyerThrustFollowsTheOrbitCamera) {
  GameObject* flyer = GameObject::Create("Flyer");
  flyer->transform()->SetPosition({0, 30, 0});
  auto* body = flyer->AddComponent<CapsuleCollider>();
  body->SetHeight(2.0f);
  auto* rb = flyer->AddComponent<Rigidbody>();
  // With gravity off, any change in velocity comes from the thrust.
  rb->useGravity = false;
  auto* fly = flyer->AddComponent<FlyBehaviour>();
  auto* orbit = GameObject::Create("OrbitCam")->AddComponent<OrbitCamera>();
  fly->rbody = rb;
  fly->camScript = orbit;
  fly->CamOfSet = 2.5f;
  Frames(1);
  // Half the capsule's height of 2.
  EXPECT_FLOAT_EQ(fly->distToGround, 1.0f);
  EXPECT_FALSE(fly->IsGrounded());

  struct Case {
    // The small stick of the second case is too weak to count as moving, yet it still produces
    // thrust.
    float h, v;
    bool moving;
  };
  for (Case c : {Case{0.0f, 0.5f, true}, Case{0.05f, 0.05f, false}}) {
    SCOPED_TRACE(c.v);
    Stick(c.h, c.v);
    Frames(1);  // the stick is read every frame, after the frame's physics steps
    // Velocity and camera are reset after the stick has been read, so the next frame shows exactly
    // one step of thrust from a known heading.
    rb->SetVelocity(Vector3::zero());
    orbit->transform()->SetRotation(Quaternion::identity());
    Frames(1);
    const Vector3 forward = orbit->transform()->forward();
    // Forward turned a quarter to the right on the horizontal plane: (0, 0, 1) gives (1, 0, 0).
    const Vector3 right(forward.z, 0, -forward.x);
    // Thrust: direction × flySpeed × 100, one step of 0.02 s.
    const Vector3 expected = (forward * c.v + right * c.h) * 400.0f * 0.02f;
    // For a stick of 0.5 this expects 0.5 * 400 * 0.02 = 4 units a second along forward.
    EXPECT_NEAR((rb->velocity() - expected).magnitude(), 0.0f, 1e-3f);
    EXPECT_EQ(fly->IsMoving(), c.moving);
    EXPECT_EQ(orbit->maxVerticalAngle, 60.0f);
    // The flyer hands its CamOfSet value on to the orbit camera.
    EXPECT_EQ(orbit->verticalOffset, 2.5f);
  }
}

// A car of one tonne on four spring rays, settled on the ground.
static CarController* Car(GameObject*& out) {
  GameObject* car = GameObject::Create("Car");
  car->transform()->SetPosition({0, 0.4f, 0});
  auto* box = car->AddComponent<BoxCollider>();
  box->SetSize({1.8f, 0.8f, 4.0f});
  // The underside is at 0.7 - 0.4 = 0.3 above the car's origin, which leaves room for the springs
  // below the body.
  box->SetCenter({0, 0.7f, 0});
  car->AddComponent<Rigidbody>()->SetMass(1000.0f);
  out = car;
  return car->AddComponent<CarController>();
}

TEST_F(FlyAndCarTest, CarDrivesSteersAndStaysWhenDisabled) {
  GameObject* car = nullptr;
  CarController* controller = Car(car);
  // Two seconds for the drop from 0.4 to settle into the rest position.
  Frames(100);
  const Vector3 rest = car->transform()->position();
  EXPECT_EQ(controller->groundedWheels(), 4);
  EXPECT_GT(rest.y, 0.05f);  // floating on its springs, the body clear of the ground
  EXPECT_NEAR(rest.x, 0.0f, 1e-3f);
  EXPECT_NEAR(rest.z, 0.0f, 1e-3f);

  Stick(0, 1);
  Frames(100);
  const Vector3 driven = car->transform()->position();
  EXPECT_GT(driven.z, 5.0f);
  EXPECT_NEAR(driven.x, 0.0f, 0.05f);
  EXPECT_GT(controller->forwardSpeed(), 5.0f);

  Stick(1, 1);
  Frames(20);
  const float yaw = car->transform()->eulerAngles().y;
  EXPECT_GT(yaw, 20.0f);
  // Euler angles run from 0 to 360, so a left turn would read near 360; the upper bound rules it
  // out.
  EXPECT_LT(yaw, 180.0f);

  // On-screen brake brings it to rest.
  Stick(0, 0);
  controller->Brake(true);
  Frames(150);
  EXPECT_NEAR(controller->forwardSpeed(), 0.0f, 0.05f);
  // Released first, so the brake is not what holds the car still below.
  controller->Brake(false);

  controller->SetEnabled(false);
  Frames(50);
  const Vector3 parked = car->transform()->position();
  Stick(0, 1);
  // Stick and on-screen throttle are both applied, and neither may move the car while its
  // controller is disabled.
  controller->Accelerate(true);
  Frames(100);
  const Vector3 after = car->transform()->position();
  EXPECT_NEAR(after.x, parked.x, 0.01f);
  EXPECT_NEAR(after.z, parked.z, 0.01f);
}

TEST_F(FlyAndCarTest, AICarDrivesToItsTargetAndLetsGoWhenDisabled) {
  GameObject* car = nullptr;
  CarController* controller = Car(car);
  auto* ai = car->AddComponent<AICarController>();
  GameObject* goal = GameObject::Create("Goal");
  goal->transform()->SetPosition({30, 0, 40});
  ai->target = goal->transform();
  // The goal is 50 units away in a straight line (30 and 40 across), so the car must average a
  // little over 4 units a second.
  engine.RunSeconds(12.0f);
  Vector3 offset = goal->transform()->position() - car->transform()->position();
  offset.y = 0;
  EXPECT_LT(offset.magnitude(), ai->stoppingDistance + 3.0f);

  ai->SetEnabled(false);
  // No frame runs in between, so disabling the AI must clear both inputs itself. Otherwise the
  // controller would go on with the last values.
  EXPECT_EQ(controller->throttleInput, 0.0f);
  EXPECT_EQ(controller->steerInput, 0.0f);
}

}  // namespace
}  // namespace ironshift
