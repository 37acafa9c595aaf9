/*
 * Drives particle systems through an engine and checks emission, step handling, bursts, values
 * that change over a life, sub-emitters, collision reports and the quads drawn for a camera. Each
 * test takes one jet from the fixture, overrides the settings it depends on, and then advances
 * time by engine frames of 0.02 seconds, by a direct Simulate call, or not at all. Results are
 * read back from the system's per-particle arrays or from behaviours that receive its hits. A jet
 * is already playing when it is handed over, so a test that needs a clean start stops and restarts
 * it.
 */
#include "engine/particles/particle_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"

namespace ironshift {
namespace {

// Counts particle hits by the name of the other object, per frame.
class HitCounter : public Behaviour {
 public:
  // Reading a name with operator[] adds it with a count of 0, so a check that an object was never
  // hit has to ask count() instead.
  std::map<std::string, int> hits;
  void OnParticleCollision(GameObject* other) override { ++hits[other->name]; }
};

class ParticleTest : public ::testing::Test {
 protected:
  // The fixed frame time turns frame counts into seconds: 50 frames are one second, whatever the
  // real speed of the machine.
  static EngineConfig Config() {
    EngineConfig c;
    c.fixedFrameTime = 0.02f;
    return c;
  }
  ParticleTest() : engine(Config()) {}

  // With these settings 500 x 0.02 = 10 particles leave per frame, each covers 20 x 0.02 = 0.4
  // units per frame, and a life of 2 seconds carries it up to 40 units. Collision is on, so tests
  // about other things switch it off.
  ParticleSystem* Jet(const Vector3& at, const Vector3& forward) {
    GameObject* go = GameObject::Create("Jet");
    go->transform()->SetPosition(at);
    go->transform()->SetForward(forward);
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->shape.angle = 5;
    ps->shape.radius = 0.1f;
    ps->main.startSpeed = 20;
    ps->main.startLifetime = 2;
    ps->emission.rateOverTime = 500;
    ps->collision.enabled = true;
    return ps;
  }
  // GoogleTest builds a new fixture for each test, so no test inherits another's engine, and this
  // one outlives the test body.
  Engine engine;
};

TEST_F(ParticleTest, EmitsAtItsRateUpToTheBudgetAndLowersToANewBudget) {
  ParticleSystem* ps = Jet({0, 0, 0}, Vector3::forward());
  ps->collision.enabled = false;
  ps->emission.rateOverTime = 100;
  EXPECT_TRUE(ps->isPlaying());
  engine.RunFrames(50);  // one second
  // The lifetime of 2 seconds means nothing has died after one, so the count is simply rate times
  // time, give or take a particle at either end.
  EXPECT_NEAR(ps->particleCount(), 100, 2);

  // About 100 particles are alive when the budget drops to 30. One frame has to remove the
  // surplus, and the arrays have to shrink with the count.
  ps->main.maxParticles = 30;
  engine.Frame();
  EXPECT_EQ(ps->particleCount(), 30);
  ASSERT_EQ(ps->positions().size(), 30u);
  EXPECT_EQ(ps->colors().size(), 30u);
  EXPECT_EQ(ps->sizes()[0], 1.0f);

  ps->Stop();
  EXPECT_FALSE(ps->isPlaying());
  // These 150 frames are 3 seconds, longer than the lifetime of 2, so whatever was alive at Stop
  // has expired.
  engine.RunFrames(150);
  EXPECT_EQ(ps->particleCount(), 0);
  // Emit works on a stopped system too and adds its particles at once, without a frame.
  ps->Emit(5);
  EXPECT_EQ(ps->particleCount(), 5);
  ps->Clear();
  EXPECT_EQ(ps->particleCount(), 0);
}

// A step 2^24 times a loop's duration once spun forever: the slice no longer
// shrank what was left of the step.
TEST_F(ParticleTest, AnyStepFinishesAndAStepThatIsNotANumberIsIgnored) {
  ParticleSystem* ps = Jet({0, 0, 0}, Vector3::forward());
  ps->collision.enabled = false;
  ps->main.duration = 0.5f;
  ps->main.looping = true;
  // Near 1e7 neighbouring floats are 1 apart, so 1e7 - 0.5 rounds back to 1e7: taking off one loop
  // at a time would make no progress. The last value lies just below the largest float, where
  // careless sums overflow to infinity.
  for (float step : {1e7f, 1e10f, 3e38f}) {
    ps->Simulate(step);
    EXPECT_TRUE(ps->isPlaying()) << step;
    EXPECT_LE(ps->particleCount(), ps->main.maxParticles) << step;
  }
  const int before = ps->particleCount();
  // NaN compares false with everything, so a plain check for step <= 0 would let it through. The
  // unchanged count and the finite positions below show that none of these steps reached the
  // particles.
  for (float step : {std::nanf(""), INFINITY, -1.0f}) ps->Simulate(step);
  EXPECT_EQ(ps->particleCount(), before);
  for (const Vector3& p : ps->positions()) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

TEST_F(ParticleTest, BurstsGravityColourAndScaledTime) {
  ParticleSystem* ps = Jet({0, 0, 0}, Vector3::up());
  ps->collision.enabled = false;
  ps->emission.rateOverTime = 0;
  ps->emission.bursts = {{0.1f, 10}};
  ps->main.duration = 1;
  ps->main.looping = false;
  ps->main.startLifetime = 1;
  ps->main.startSpeed = 0;
  ps->main.gravityModifier = 1;
  ps->colorOverLifetime.enabled = true;
  ps->colorOverLifetime.keys = {{0, Color(1, 1, 1, 1)}, {1, Color(1, 1, 1, 0)}};
  // The jet has been playing since it was created. Restarting it makes the burst time count from
  // here, under the new settings.
  ps->Stop();
  ps->Play();
  // The burst time of 0.1 is 5 x 0.02, and the burst belongs to the frame after that: five frames
  // show nothing, the sixth shows all ten.
  engine.RunFrames(5);
  EXPECT_EQ(ps->particleCount(), 0);
  engine.RunFrames(1);
  ASSERT_EQ(ps->particleCount(), 10);
  engine.RunFrames(25);
  // The particles are now about 0.5 seconds old. Gravity has given them roughly -9.81 x 0.5 =
  // -4.9, and alpha is halfway from 1 to 0.
  EXPECT_LT(ps->velocities()[0].y, -4.0f);
  EXPECT_NEAR(ps->colors()[0].a, 0.5f, 0.03f);

  // The scale is static and would carry over into later tests, so it is set back before anything
  // is checked. At 0 the frames still run but no particle may move.
  Time::timeScale = 0.0f;
  Vector3 before = ps->positions()[0];
  engine.RunFrames(5);
  Time::timeScale = 1.0f;
  EXPECT_EQ(ps->positions()[0], before);
  // Another 0.6 seconds takes the particles past their life of 1 and the system past its duration
  // of 1, so without looping it ends by itself.
  engine.RunFrames(30);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isPlaying());
}

TEST_F(ParticleTest, SizesGrowOverLifeStartValuesSpreadAndDragSlows) {
  ParticleSystem* ps = Jet({0, 0, 0}, Vector3::up());
  ps->collision.enabled = false;
  ps->main.startSize = 2;
  ps->main.startSizeSpread = 0.5f;
  ps->main.startLifetimeSpread = 0.5f;
  ps->main.startSpeedSpread = 0.5f;
  ps->main.startLifetime = 2;
  ps->main.drag = 2;
  ps->sizeOverLifetime.enabled = true;
  // The keys multiply the start size: a particle of size 2 is drawn at 1 when born and would reach
  // 6 at the end of its life.
  ps->sizeOverLifetime.keys = {{0, 0.5f}, {1, 3}};
  engine.RunFrames(3);
  ASSERT_GT(ps->particleCount(), 20);
  float smallest = 10, largest = 0;
  for (float s : ps->sizes()) smallest = std::min(smallest, s), largest = std::max(largest, s);
  // Half of a start size of 1 to 2, a few frames into a growth to three times.
  EXPECT_GE(smallest, 0.49f);
  EXPECT_LE(largest, 1.2f);
  EXPECT_GT(largest - smallest, 0.3f) << "the sizes do not spread";
  ps->Stop();
  // Over 0.6 seconds a drag of 2 leaves about 0.3 of a speed, under the 0.4 allowed below. The
  // shortest life is 2 x 0.5 = 1 second, so nothing expires meanwhile.
  engine.RunFrames(30);
  // Slowed from at most 20 by the drag, grown from their start size.
  for (const Vector3& v : ps->velocities()) EXPECT_LT(v.magnitude(), 20.0f * 0.4f);
  // The slowest grower starts at size 1 with a life of 2: at 0.6 seconds its factor is 0.5 + 2.5 x
  // 0.3 = 1.25, still above the bound.
  for (float s : ps->sizes()) EXPECT_GT(s, 1.0f);
}

TEST_F(ParticleTest, ASubEmitterThrowsParticlesFromWhereParticlesStrike) {
  GameObject* wall = GameObject::Create("Wall");
  wall->transform()->SetPosition({0, 0, 10});
  wall->AddComponent<BoxCollider>()->SetSize({10, 10, 1});
  GameObject* sprayObject = GameObject::Create("Spray");
  auto* spray = sprayObject->AddComponent<ParticleSystem>();
  spray->main.playOnAwake = false;
  // With no rate of its own, the spray holds only what the jet's hits throw.
  spray->emission.rateOverTime = 0;
  spray->main.startSpeed = 3;
  // At speed 3 a life of 0.1 seconds covers 0.3 units, which keeps the spray within the 0.4
  // allowed around the wall's face at z = 10 - 0.5.
  spray->main.startLifetime = 0.1f;
  spray->shape.angle = 30;
  ParticleSystem* jet = Jet({0, 0, 0}, Vector3::forward());
  // A loss of the whole lifetime ends a particle on its first hit, so it strikes once and cannot
  // bounce into a second spray.
  jet->collision.lifetimeLoss = 1;
  jet->subEmitters.onCollision = spray;
  jet->subEmitters.count = 3;
  engine.RunFrames(40);
  ASSERT_GT(spray->particleCount(), 10);
  for (std::size_t i = 0; i < spray->positions().size(); ++i) {
    // Off the wall's near face, coming back toward the jet.
    EXPECT_NEAR(spray->positions()[i].z, 9.5f, 0.4f);
    EXPECT_LT(spray->velocities()[i].z, 0.0f);
  }
}

TEST_F(ParticleTest, HitsAreReportedOncePerTouchedObjectPerStepToBothSides) {
  GameObject* fire = GameObject::Create("Fire");
  fire->transform()->SetPosition({0, 0, 10});
  fire->AddComponent<BoxCollider>()->SetSize({4, 4, 1});
  HitCounter* onFire = fire->AddComponent<HitCounter>();
  GameObject* wall = GameObject::Create("Wall");
  wall->layer = 9;
  wall->transform()->SetPosition({0, 0, 5});
  wall->AddComponent<BoxCollider>()->SetSize({4, 4, 1});
  wall->transform()->SetPosition({30, 0, 5});

  ParticleSystem* jet = Jet({0, 0, 0}, Vector3::forward());
  jet->collision.lifetimeLoss = 1;
  // Clearing bit 9 leaves each other layer in the mask.
  jet->collision.collidesWith = ~(1 << 9);
  HitCounter* onJet = jet->gameObject()->AddComponent<HitCounter>();

  // Ten particles a frame reach the fire once the stream is there; each frame reports it once each way.
  for (int frame = 0; frame < 60; ++frame) {
    int before = onJet->hits["Fire"];
    engine.Frame();
    EXPECT_LE(onJet->hits["Fire"] - before, 1);
  }
  int framesWithHits = onJet->hits["Fire"];
  // The stream needs 9.5 / 20 = 0.475 seconds, about 24 frames, to reach the fire, which leaves
  // some 36 of the 60 frames with hits.
  EXPECT_GT(framesWithHits, 30);
  EXPECT_EQ(onFire->hits["Jet"], framesWithHits);
  // Particles that die on their hit do not pass the fire.
  for (const Vector3& p : jet->positions()) EXPECT_LT(p.z, 9.6f);

  // A layer outside the mask is flown through.
  wall->transform()->SetPosition({0, 0, 5});
  onJet->hits.clear();
  engine.RunFrames(10);
  EXPECT_EQ(onJet->hits.count("Wall"), 0u);
  EXPECT_GT(onJet->hits["Fire"], 0);
}

TEST_F(ParticleTest, BouncingParticlesStayAboveTheFloor) {
  GameObject* floor = GameObject::Create("Floor");
  // A centre half the floor's height below zero puts its top at y = 0, the bound checked at the
  // end.
  floor->transform()->SetPosition({0, -0.5f, 0});
  floor->AddComponent<BoxCollider>()->SetSize({50, 1, 50});
  ParticleSystem* ps = Jet({0, 3, 0}, Vector3::down());
  ps->main.gravityModifier = 1;
  ps->collision.bounce = 0.5f;
  engine.RunFrames(60);
  ASSERT_GT(ps->particleCount(), 0);
  for (const Vector3& p : ps->positions()) EXPECT_GE(p.y, -1e-3f);
}

// Lowers the budget of the system it hits by 10 per report and deactivates that object once 9 or
// fewer remain, all from inside the collision callback. A budget of 20 goes to 10, then to 0, so
// the second report switches the fire off.
class Extinguisher : public Behaviour {
 public:
  void OnParticleCollision(GameObject* other) override {
    if (auto* ps = other->GetComponent<ParticleSystem>()) {
      ps->main.maxParticles -= 10;
      if (ps->main.maxParticles <= 9) other->SetActive(false);
    }
  }
};

TEST_F(ParticleTest, AHandlerMaySwitchTheHitSystemOff) {
  GameObject* fire = GameObject::Create("Fire");
  fire->transform()->SetPosition({0, 0, 10});
  fire->AddComponent<BoxCollider>()->SetSize({4, 4, 1});
  auto* flames = fire->AddComponent<ParticleSystem>();
  flames->main.maxParticles = 20;
  ParticleSystem* jet = Jet({0, 0, 0}, Vector3::forward());
  jet->collision.lifetimeLoss = 1;
  jet->gameObject()->AddComponent<Extinguisher>();
  engine.RunFrames(40);
  EXPECT_FALSE(fire->activeSelf());
  // Exactly 0 shows that no further report arrived after the fire was deactivated; a third would
  // have made it -10.
  EXPECT_EQ(flames->main.maxParticles, 0);
}

TEST_F(ParticleTest, QuadsFaceTheCameraStreakAlongTheirMotionAndFadeWhenTheyWouldFillTheView) {
  // One particle flying sideways across the view of a camera 10 units back.
  ParticleSystem* ps = Jet({0, 0, 0}, Vector3::right());
  ps->collision.enabled = false;
  ps->emission.rateOverTime = 0;
  ps->main.startSpeed = 10;
  ps->main.startSize = 0.2f;
  // Without a shape the particle starts exactly at the jet and flies exactly along its forward
  // direction, so the extents can be predicted.
  ps->shape.enabled = false;
  ps->Emit(1);
  const ParticleView view{{0, 0, -10}, Vector3::right(), Vector3::up()};
  // Width of the quad along an axis: the spread of its corners' projections, independent of corner
  // order.
  auto extent = [](const ParticleQuad& q, const Vector3& axis) {
    float lo = 1e9f, hi = -1e9f;
    for (const Vector3& c : q.corners) lo = std::min(lo, Vector3::Dot(c, axis)), hi = std::max(hi, Vector3::Dot(c, axis));
    return hi - lo;
  };
  ParticleQuad q;
  ASSERT_TRUE(ps->Quad(0, view, q));
  EXPECT_NEAR(extent(q, Vector3::right()), 0.2f, 1e-4f);
  EXPECT_NEAR(extent(q, Vector3::up()), 0.2f, 1e-4f);
  EXPECT_FLOAT_EQ(q.color.a, 1.0f);

  // Stretched: 0.2 long for its size and 10 x 0.05 for its speed, behind it.
  ps->renderer.renderMode = ParticleRenderMode::Stretch;
  ps->renderer.speedScale = 0.05f;
  ASSERT_TRUE(ps->Quad(0, view, q));
  EXPECT_NEAR(extent(q, Vector3::right()), 0.7f, 1e-4f);
  EXPECT_NEAR(extent(q, Vector3::up()), 0.2f, 1e-4f);
  float front = -1e9f;
  for (const Vector3& c : q.corners) front = std::max(front, c.x);
  // Half the size, 0.1, lies ahead of the particle's position; the remaining 0.6 of the 0.7 trails
  // behind it.
  EXPECT_NEAR(front, ps->positions()[0].x + 0.1f, 1e-4f);
  // Flying straight at the camera it is seen as a point, drawn round.
  const ParticleView ahead{{20, 0, 0}, Vector3::forward(), Vector3::up()};
  ASSERT_TRUE(ps->Quad(0, ahead, q));
  EXPECT_NEAR(extent(q, Vector3::up()), 0.2f, 1e-4f);

  // Big and close: faded as it nears the camera, gone with the camera inside.
  ps->renderer.renderMode = ParticleRenderMode::Billboard;
  ps->main.startSize = 3.0f;
  // A start size is applied at emission, so the old particle has to be replaced for the 3.0 to
  // show.
  ps->Clear();
  ps->Emit(1);
  float alpha[3];
  const float distances[3] = {10.0f, 4.0f, 2.0f};
  for (int k = 0; k < 3; ++k) {
    const ParticleView near{{ps->positions()[0].x, 0, -distances[k]}, Vector3::right(), Vector3::up()};
    // Quad may refuse to draw, and then its output must not be read; a refusal counts as fully
    // faded.
    alpha[k] = ps->Quad(0, near, q) ? q.color.a : 0.0f;
  }
  EXPECT_FLOAT_EQ(alpha[0], 1.0f);
  EXPECT_GT(alpha[1], 0.0f);
  EXPECT_LT(alpha[1], 1.0f);
  EXPECT_EQ(alpha[2], 0.0f);
}

}  // namespace
}  // namespace ironshift
