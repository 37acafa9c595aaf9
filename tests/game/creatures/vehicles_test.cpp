/*
 * Steps a small engine by fixed amounts of time and reads what the vehicle scripts leave behind:
 * which lights are on, how high an agent sits, how much health a target has lost. Each test starts
 * its own Engine before it creates any object, then wires up just the parts its script uses. Time
 * moves on through RunSeconds and Frame, so the expected values follow from counted steps.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/render/renderer.h"
#include "game/creatures/vehicles.h"
#include "game/enemies/patrol.h"

namespace ironshift {
namespace {

TEST(VehiclesTest, RunwayLightsFillUpAndGoDarkTogether) {
  Engine engine{EngineConfig{}};
  GameObject* runway = GameObject::Create("Runway");
  std::vector<MeshRenderer*> lights;
  for (int i = 0; i < 4; ++i) {
    MeshRenderer* r = GameObject::Create("Light", runway->transform())->AddComponent<MeshRenderer>();
    r->enabled = false;
    lights.push_back(r);
  }
  runway->AddComponent<RunWay_Lights_Handler>()->delay = 0.5f;
  auto lit = [&] {
    std::vector<bool> out;
    for (MeshRenderer* r : lights) out.push_back(r->enabled);
    return out;
  };
  // Samples fall midway between the 0.5 s steps, at 0.25, 0.75, 1.25 and 1.75 s, so a frame more
  // or less cannot change the answer.
  engine.RunSeconds(0.25f);
  EXPECT_EQ(lit(), (std::vector<bool>{true, false, false, false}));
  engine.RunSeconds(0.5f);
  EXPECT_EQ(lit(), (std::vector<bool>{true, true, false, false}));
  engine.RunSeconds(0.5f);
  EXPECT_EQ(lit(), (std::vector<bool>{true, true, true, false}));
  engine.RunSeconds(0.5f);
  EXPECT_EQ(lit(), (std::vector<bool>{true, false, false, false}));

  // One light has nothing to chase: the handler stays idle instead of spinning.
  GameObject* single = GameObject::Create("Single");
  GameObject::Create("Light", single->transform())->AddComponent<MeshRenderer>()->enabled = false;
  RunWay_Lights_Handler* idle = single->AddComponent<RunWay_Lights_Handler>();
  engine.RunSeconds(1.0f);
  EXPECT_EQ(idle->temp, 0);
}

TEST(VehiclesTest, TheHelicopterClimbsToTenAndStops) {
  Engine engine{EngineConfig{}};
  GameObject* heli = GameObject::Create("Heli");
  NavMeshAgent* agent = heli->AddComponent<NavMeshAgent>();
  agent->baseOffset = 9.99f;
  heli->AddComponent<HeliToTop>();
  for (int i = 0; i < 5; ++i) engine.Frame();
  // From 9.99 the offset ends 0.03 higher: the climb is not clamped to 10.
  EXPECT_NEAR(agent->baseOffset, 10.02f, 1e-4f);
}

TEST(VehiclesTest, TheGunVehicleFiresBurstsAndTakes150HealthASecondAt30Frames) {
  Engine engine{EngineConfig{1, 1.0f / 30.0f}};
  GameObject* soldier = GameObject::Create("Soldier");
  soldier->SetTag("Enemy");
  soldier->transform()->SetPosition({0, 0, 10});
  soldier->AddComponent<BoxCollider>();
  Patrol* patrol = soldier->AddComponent<Patrol>();
  patrol->SetEnabled(false);
  GameObject* bike = GameObject::Create("Bike");
  BikeController* b = bike->AddComponent<BikeController>();
  b->rayCastPos = bike->transform();
  for (int i = 0; i < 2; ++i) {
    ParticleSystem* gun = GameObject::Create("Gun", bike->transform())->AddComponent<ParticleSystem>();
    gun->emission.enabled = false;
    b->bullets.emplace_back(gun);
  }
  engine.Frame();
  b->Fire(true);
  for (int i = 0; i < 30; ++i) engine.Frame();
  b->Fire(false);
  // Thirty frames of 1/30 s make one second, so the loss averages 5 a frame, and health runs on to
  // -50 instead of stopping at 0.
  EXPECT_EQ(patrol->health, 100 - 150);
  // The flag is static and outlives this engine, so it is cleared for later tests.
  BikeController::shootFire = false;
}

}  // namespace
}  // namespace ironshift
