/*
 * Runs the dragon and the car as their content builders assemble them, to show that the parts are
 * wired together and not just that each works alone. The builders fill the scene, scripted axes
 * drive it, and the checks cover position, camera state, trigger zones and animation. Time runs in
 * steps of 0.02 s on a flat ground whose top is at y = 0.
 */
#include <gtest/gtest.h>

#include "content/car/car.h"
#include "content/dragon/dragon.h"
#include "engine/animation/animator.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/packages/car_camera.h"
#include "engine/physics/collider.h"
#include "game/camera/camera_manager_anim.h"
#include "game/creatures/deer_controllers.h"

namespace ironshift {
namespace {

class ContentTest : public ::testing::Test {
 protected:
  static EngineConfig Config() {
    EngineConfig c;
    c.fixedFrameTime = 0.02f;
    return c;
  }
  ContentTest() : engine(Config()) {
    Input::Install(engine);
    auto* ground = GameObject::Create("Ground")->AddComponent<BoxCollider>();
    ground->SetSize({400, 1, 400});
    ground->transform()->SetPosition({0, -0.5f, 0});
  }
  Engine engine;
};

TEST_F(ContentTest, DragonWalksWithItsCameraAndBitesWithItsHeadBox) {
  GameObject* dragon = BuildDragon(engine.activeScene(), {0, 0, 0});
  auto* deer = dragon->GetComponent<DeerControllers>();
  // Fatal checks, because the lines below dereference the controller, its camera holder and the
  // head box.
  ASSERT_NE(deer, nullptr);
  ASSERT_TRUE(deer->camHolder);
  BoxCollider* headBox = deer->head->GetComponent<BoxCollider>();
  ASSERT_NE(headBox, nullptr);
  EXPECT_EQ(deer->head->tag(), "Hitbox");
  EXPECT_EQ(deer->leg->tag(), "Hitbox");
  EXPECT_FALSE(headBox->enabled());

  Input::Script().Axis("Vertical", 1.0f);
  engine.RunSeconds(2.0f);
  EXPECT_EQ(deer->camHolder->activeStateID, "Normal");
  EXPECT_TRUE(deer->camHolder->pivot);
  EXPECT_GT(dragon->transform()->position().z, 8.0f);
  EXPECT_NEAR(dragon->transform()->position().y, 0.0f, 0.05f);
  // Exact equality: the camera holder sits on the dragon with no lag.
  EXPECT_EQ(deer->camHolder->transform()->position(), dragon->transform()->position());
  EXPECT_GT(deer->anim->GetFloat("vertical"), 0.4f);

  Input::Script().Axis("Vertical", 0.0f);
  engine.RunSeconds(0.5f);
  deer->Attack1();
  bool headOn = false;
  // The box is open for only part of the bite, so it is sampled on each of 40 frames, 0.8 s,
  // instead of at one chosen moment.
  for (int i = 0; i < 40; ++i) {
    engine.Frame(0.02f);
    headOn = headOn || headBox->enabled();
  }
  EXPECT_TRUE(headOn);
  engine.RunSeconds(1.0f);
  EXPECT_FALSE(headBox->enabled());

  deer->Die();
  engine.RunSeconds(0.5f);
  // Reads the tag of the current state on layer 0, so the death trigger must have reached the
  // animator and its transition must have been taken.
  EXPECT_EQ(deer->anim->GetCurrentAnimatorStateInfo(0).tag(), "Dead");
}

TEST_F(ContentTest, CarDrivesIntoATunnelThatPullsItsCameraIn) {
  GameObject* car = BuildPlayerCar(engine.activeScene(), {0, 0.4f, 0});
  GameObject* camObject = BuildCarCamera(engine.activeScene(), car);
  auto* carCam = camObject->GetComponent<CarCamera>();
  BuildCameraTriggers(engine.activeScene(), carCam, camObject, {Bounds({0, 2, 30}, {8, 4, 10})}, {});
  Input::Script().Axis("Vertical", 1.0f);
  bool pulledIn = false;
  // Allows up to 8 s to reach the tunnel and stops on the first frame where the camera is pulled
  // in.
  for (int i = 0; i < 400 && !pulledIn; ++i) {
    engine.Frame(0.02f);
    // The zone assigns the distance outright, so an exact comparison works.
    pulledIn = carCam->distance == 6.0f;
  }
  EXPECT_TRUE(pulledIn);
  EXPECT_EQ(carCam->height, 2.7f);
  engine.RunSeconds(3.0f);
  EXPECT_GT(car->transform()->position().z, 40.0f);
  // By now the car is past z = 40 with the tunnel behind it, and the usual distance is back.
  EXPECT_EQ(carCam->distance, 8.0f);
  Vector3 behind = car->transform()->position() - camObject->transform()->position();
  // The car heads along +z, so a positive difference puts the camera behind it.
  EXPECT_GT(behind.z, 2.0f);
}

}  // namespace
}  // namespace ironshift
