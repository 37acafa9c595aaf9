/*
 * Drives the effect events by calling them directly, as an animation would, and checks the objects
 * they clone, show or hide, then checks a rotating prop. The fixture's engine runs 60 frames a
 * second, so frame counts stand for real time even when the time scale is almost zero. Templates
 * are not found by name, so a successful Find means that an event has made a clone.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "game/effects/effect_events.h"

namespace ironshift {
namespace {

class EffectEventTest : public ::testing::Test {
 protected:
  // The time scale is global. Restoring it here covers a test that stops early at a failed ASSERT
  // as well.
  ~EffectEventTest() override { Time::timeScale = 1.0f; }
  Engine engine{EngineConfig{}};
};

TEST_F(EffectEventTest, DamageWindowClosesAfterHalfASecondOfRealTimeEvenWhilePaused) {
  GameObject* go = GameObject::Create("Attack");
  SphereCollider* window = go->AddComponent<SphereCollider>();
  window->SetEnabled(false);
  Vexa_EffectEvent* events = go->AddComponent<Vexa_EffectEvent>();
  // With no Effect set the call does nothing: the damage window stays shut too.
  events->ActivateEffect();
  EXPECT_FALSE(window->enabled());
  EXPECT_EQ(GameObject::Find("Spark"), nullptr);

  GameObject* spark = GameObject::CreateTemplate("Spark");
  events->Effect = spark;
  GameObject* point = GameObject::Create("Point");
  point->transform()->SetPosition({1, 2, 3});
  events->AttachPoint = point->transform();
  events->ActivateEffect();
  EXPECT_TRUE(window->enabled());
  GameObject* clone = GameObject::Find("Spark");
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->transform()->position(), Vector3(1, 2, 3));
  // Slowed only after the window opened, so the wait is already running. By scaled time the 32
  // frames below last about 0.000005 s, by real time 0.53 s; only a wait in real time ends between
  // frame 24 and frame 32.
  Time::timeScale = 0.00001f;
  engine.RunFrames(24);  // 0.4 s of real time
  EXPECT_TRUE(window->enabled());
  engine.RunFrames(8);
  EXPECT_FALSE(window->enabled());
}

TEST_F(EffectEventTest, FlyingEffectRisesAboveThePointAndReEnablingHidesTheEffects) {
  GameObject* go = GameObject::Create("Attack");
  go->transform()->SetEulerAngles({0, 0, 90});
  Vexa_EffectEvent* events = go->AddComponent<Vexa_EffectEvent>();
  GameObject* point = GameObject::Create("Point", go->transform());
  point->transform()->SetLocalPosition({0, 1, 0});
  events->AttachPoint = point->transform();
  events->FlyingEffectTemplate = GameObject::CreateTemplate("Flyer");
  events->ActivateFlyingEffect();
  GameObject* flyer = GameObject::Find("Flyer");
  ASSERT_NE(flyer, nullptr);
  // The parent's quarter turn puts the point at (-1, 0, 0). A rise along world up gives (-1, 0.2,
  // 0); one along the point's own up would give (-1.2, 0, 0) and fail.
  EXPECT_LT(Vector3::Distance(flyer->transform()->position(), point->transform()->position() + Vector3(0, 0.2f, 0)),
            1e-5f);

  events->CharacterEffect = GameObject::Create("Aura");
  events->CharacterEffect2 = GameObject::Create("Aura2");
  events->AdditionalEffect = GameObject::Create("Extra");
  events->ActivateCharacterEffect();
  events->ActivateCharacterEffect2();
  events->ActivateAdditionalEffect();
  // The three effects are not children of this object, so switching it off and on reaches them
  // only through the component.
  go->SetActive(false);
  go->SetActive(true);
  EXPECT_FALSE(events->CharacterEffect->activeSelf());
  EXPECT_FALSE(events->CharacterEffect2->activeSelf());
  EXPECT_FALSE(events->AdditionalEffect->activeSelf());
}

TEST_F(EffectEventTest, RotatorTurnsAtItsRatesInLocalSpace) {
  GameObject* go = GameObject::Create("Prop");
  go->AddComponent<Rotator>();
  engine.RunSeconds(1.0f);
  GameObject* reference = GameObject::Create("Reference");
  // Turned in the same 60 small steps, because turns about several axes do not add up to one large
  // turn.
  for (int i = 0; i < 60; ++i) reference->transform()->Rotate(Rotator::kDegreesPerSecond / 60.0f, Space::Self);
  EXPECT_GT(Quaternion::Dot(go->transform()->rotation(), reference->transform()->rotation()), 0.9999f);
}

}  // namespace
}  // namespace ironshift
