/*
 * Tests tweens, which move a value to a goal over time, by running an engine in frames of 1/60 s
 * and looking at the value on the way. The TweenTest cases start tweens on objects or local
 * variables, advance the fixture's engine with Run, then compare the result with the expected
 * fraction of the path. From single tweens they go on to delays, loops, pausing, killing,
 * destroyed targets, failing callbacks, sequences and shakes. The easing curves are checked on
 * their own, without an engine. Time scale and random state are shared by the process, so the
 * fixture sets both before each of its tests.
 */
#include "engine/tween/tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/tween/tween_system.h"

namespace ironshift {
namespace {

// Stand-ins with the UI's member names: the helpers are written against any
// type that has them.
class TestRect : public Component {
 public:
  Vector2 anchoredPosition() const { return pos; }
  void SetAnchoredPosition(Vector2 p) { pos = p, ++writes; }
  Vector2 pos;
  int writes = 0;
};

class TestGraphic : public Component {
 public:
  Color color() const { return c; }
  void SetColor(Color v) { c = v; }
  Color c = Color::white();
};

class TestGroup : public Component {
 public:
  float alpha() const { return a; }
  void SetAlpha(float v) { a = v; }
  float a = 1.0f;
};

class TweenTest : public ::testing::Test {
 protected:
  TweenTest() {
    // The engine is a member and so is built before this body runs; the values set here are
    // therefore the ones that the first frame sees.
    Time::timeScale = 1.0f;
    Log::ClearRecent();
    Random::InitState(7);
  }
  // Some tests stop time, and one that ends early through an ASSERT must not leave it stopped for
  // the next.
  ~TweenTest() override { Time::timeScale = 1.0f; }

  // Frames of 1/60 s until the given time has passed.
  void Run(float seconds) { engine.RunFrames(static_cast<int>(std::lround(seconds * 60.0f))); }

  GameObject* Make(const std::string& name) { return GameObject::Create(name); }

  Engine engine{EngineConfig{}};
};

// Room for float rounding over many frames, not for being a frame off: at 1/60 s a unit-long
// linear tween moves about 0.017 per frame.
constexpr float kTol = 1e-3f;

void ExpectNear(Vector3 a, Vector3 b, float tol = kTol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(Ease, CurvesStartAtZeroEndAtOneAndKeepTheirShape) {
  // Walks the enum by number, with InOutBounce as the upper end. A curve added after it would not
  // be checked until this bound is moved.
  for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
    const auto e = static_cast<Ease>(i);
    EXPECT_FLOAT_EQ(Evaluate(e, 0.0f), 0.0f) << EnumNamesOf(e)[i];
    EXPECT_FLOAT_EQ(Evaluate(e, 1.0f), 1.0f) << EnumNamesOf(e)[i];
    // Just inside the ends the curve must still lie close to 0 and 1. This catches a formula that
    // is right only through a special case at the exact ends and jumps beside them.
    EXPECT_NEAR(Evaluate(e, 1e-4f), 0.0f, 0.02f) << EnumNamesOf(e)[i];
    EXPECT_NEAR(Evaluate(e, 1.0f - 1e-4f), 1.0f, 0.02f) << EnumNamesOf(e)[i];
  }
  struct Case {
    Ease ease;
    float t, expected;
  };
  // Values worked out by hand from the usual formulas. InOutQuad at 0.25 is 2 * 0.25 * 0.25 =
  // 0.125, OutCubic at 0.5 is 1 - 0.125 = 0.875, and OutBounce first touches 1 at 1/2.75, where
  // its first arc ends.
  const Case cases[] = {{Ease::Linear, 0.3f, 0.3f},     {Ease::InQuad, 0.5f, 0.25f},     {Ease::OutQuad, 0.5f, 0.75f},
                        {Ease::InOutQuad, 0.25f, 0.125f}, {Ease::InCubic, 0.5f, 0.125f}, {Ease::OutCubic, 0.5f, 0.875f},
                        {Ease::InOutCubic, 0.5f, 0.5f},   {Ease::InSine, 0.5f, 1.0f - std::cos(Mathf::PI / 4)},
                        {Ease::OutSine, 0.5f, std::sin(Mathf::PI / 4)}, {Ease::InOutSine, 0.5f, 0.5f},
                        {Ease::OutBounce, 1.0f / 2.75f, 1.0f}, {Ease::InOutBounce, 0.5f, 0.5f},
                        {Ease::InOutBack, 0.5f, 0.5f},    {Ease::InOutElastic, 0.5f, 0.5f}};
  for (const Case& c : cases) EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-4f) << EnumNamesOf(c.ease)[0];
  // Back overshoots, elastic swings below zero, bounce never leaves 0..1.
  EXPECT_GT(Evaluate(Ease::OutBack, 0.7f), 1.0f);
  // The In curves are mirror images of the Out curves, so what overshoots 1 there dips below 0
  // here.
  EXPECT_LT(Evaluate(Ease::InBack, 0.3f), 0.0f);
  EXPECT_LT(Evaluate(Ease::InElastic, 0.9f), 0.0f);
  EXPECT_GT(Evaluate(Ease::OutElastic, 0.1f), 1.0f);
  for (float t = 0; t <= 1.0f; t += 0.01f) {
    EXPECT_GE(Evaluate(Ease::InBounce, t), -1e-5f);
    EXPECT_LE(Evaluate(Ease::OutBounce, t), 1.0f + 1e-5f);
  }
}

// Runs each kind of tween through the same steps: start it with a linear ease, check it at half
// time, then check it past the end.
TEST_F(TweenTest, EveryKindReachesHalfwayAndTheEnd) {
  GameObject* go = Make("Thing");
  Transform* t = go->transform();
  auto* rect = go->AddComponent<TestRect>();
  auto* graphic = go->AddComponent<TestGraphic>();
  auto* group = go->AddComponent<TestGroup>();
  float value = 0.0f;
  Vector2 v2;
  Vector3 v3;
  Color col = Color::black();

  // The start function is called inside the loop and not while the table is built, so that a tween
  // begins only after the shared values have been reset.
  struct Case {
    std::string name;
    std::function<Tween()> start;
    std::function<void(float)> check;  // expected at the fraction
  };
  // The ease is linear, so each check can compute its value from the fraction f. Scale goes from 1
  // to 3 and expects 1 + 2f, that is 2 halfway. Rotations are compared by the angle between them,
  // because two quaternions of opposite sign describe the same rotation.
  const std::vector<Case> cases = {
      {"Move", [&] { return Tweens::Move(t, {2, 0, 0}, 1); }, [&](float f) { ExpectNear(t->position(), {2 * f, 0, 0}); }},
      {"LocalMove", [&] { return Tweens::LocalMove(t, {0, 4, 0}, 1); },
       [&](float f) { ExpectNear(t->localPosition(), {0, 4 * f, 0}); }},
      {"Scale", [&] { return Tweens::Scale(t, 3.0f, 1); },
       [&](float f) { ExpectNear(t->localScale(), Vector3::one() * (1 + 2 * f)); }},
      {"Rotate", [&] { return Tweens::Rotate(t, {0, 90, 0}, 1); },
       [&](float f) { EXPECT_NEAR(Quaternion::Angle(t->rotation(), Quaternion::Euler(0, 90 * f, 0)), 0.0f, 0.1f); }},
      {"LocalRotate", [&] { return Tweens::LocalRotate(t, {40, 0, 0}, 1); },
       [&](float f) { EXPECT_NEAR(Quaternion::Angle(t->localRotation(), Quaternion::Euler(40 * f, 0, 0)), 0.0f, 0.1f); }},
      {"AnchorPos", [&] { return Tweens::AnchorPos(rect, {100, -50}, 1); },
       [&](float f) {
         EXPECT_NEAR(rect->pos.x, 100 * f, kTol);
         EXPECT_NEAR(rect->pos.y, -50 * f, kTol);
       }},
      {"ToColor", [&] { return Tweens::ToColor(graphic, Color(1, 0, 0, 0), 1); },
       [&](float f) {
         // From white to (1, 0, 0, 0) green and alpha fall together, while red has the same value
         // at both ends and must not move.
         EXPECT_NEAR(graphic->c.g, 1 - f, kTol);
         EXPECT_NEAR(graphic->c.a, 1 - f, kTol);
         EXPECT_NEAR(graphic->c.r, 1, kTol);
       }},
      {"FadeGraphic", [&] { return Tweens::Fade(graphic, 0.0f, 1); },
       [&](float f) {
         EXPECT_NEAR(graphic->c.a, 1 - f, kTol);
         EXPECT_NEAR(graphic->c.g, 1, kTol);  // only the alpha moves
       }},
      {"FadeGroup", [&] { return Tweens::Fade(group, 0.5f, 1); }, [&](float f) { EXPECT_NEAR(group->a, 1 - 0.5f * f, kTol); }},
      {"Float", [&] { return Tweens::To([&] { return value; }, [&](float x) { value = x; }, 10.0f, 1); },
       [&](float f) { EXPECT_NEAR(value, 10 * f, kTol); }},
      {"Vector2", [&] { return Tweens::To([&] { return v2; }, [&](Vector2 x) { v2 = x; }, Vector2(2, 4), 1); },
       [&](float f) { EXPECT_NEAR(v2.y, 4 * f, kTol); }},
      {"Vector3", [&] { return Tweens::To([&] { return v3; }, [&](Vector3 x) { v3 = x; }, Vector3(0, 0, -6), 1); },
       [&](float f) { EXPECT_NEAR(v3.z, -6 * f, kTol); }},
      {"Color", [&] { return Tweens::To([&] { return col; }, [&](Color x) { col = x; }, Color::white(), 1); },
       [&](float f) { EXPECT_NEAR(col.b, f, kTol); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one object and a few variables, so each is put back to its start value.
    // Otherwise a case would begin where an earlier one on the same value had ended.
    t->SetPosition({});
    t->SetRotation(Quaternion::identity());
    t->SetLocalScale(Vector3::one());
    rect->pos = {};
    graphic->c = Color::white();
    group->a = 1.0f;
    value = 0;
    v2 = {};
    v3 = {};
    col = Color::black();
    bool completed = false;
    Tween tween = c.start().SetEase(Ease::Linear).OnComplete([&] { completed = true; });
    Run(0.5f);
    c.check(0.5f);
    EXPECT_TRUE(tween.IsActive());
    EXPECT_FALSE(completed);
    // Together 66 frames for a tween of 60, so the value has to stop exactly at the goal and not
    // run past it.
    Run(0.6f);
    c.check(1.0f);
    EXPECT_TRUE(completed);
    // A finished tween is no longer active, though the handle to it still exists and may be asked.
    EXPECT_FALSE(tween.IsActive());
  }
}

TEST_F(TweenTest, DefaultEaseIsOutQuadAndSnappingRounds) {
  GameObject* go = Make("Thing");
  Tweens::LocalMove(go->transform(), {8, 0, 0}, 1);
  auto* rect = go->AddComponent<TestRect>();
  Tweens::AnchorPos(rect, {10.0f, 0.0f}, 1, true).SetEase(Ease::Linear);
  Run(0.5f);
  // OutQuad at half time is 0.75, so 8 units give 6 where a linear tween would give 4.
  EXPECT_NEAR(go->transform()->localPosition().x, 8 * 0.75f, kTol);
  EXPECT_EQ(rect->pos.x, 5.0f);
  // Three more frames put the linear tween at 33/60 of 10, which is 5.5. Snapping has to show a
  // whole number here; at 5 above, the raw value was whole already.
  Run(0.05f);
  EXPECT_EQ(rect->pos.x, std::round(rect->pos.x));
}

TEST_F(TweenTest, RotationGoesTheShortestWay) {
  Transform* t = Make("Turret")->transform();
  // From 350 to 10 is 20 degrees one way and 340 the other, so the halfway check tells the two
  // paths apart clearly.
  t->SetEulerAngles({0, 350, 0});
  Tweens::Rotate(t, {0, 10, 0}, 1).SetEase(Ease::Linear);
  Run(0.5f);
  // Through 0, not the long way through 180.
  EXPECT_NEAR(Quaternion::Angle(t->rotation(), Quaternion::identity()), 0.0f, 0.1f);
  Run(0.6f);
  EXPECT_NEAR(Quaternion::Angle(t->rotation(), Quaternion::Euler(0, 10, 0)), 0.0f, 0.1f);
}

TEST_F(TweenTest, DelayWaitsAndStartsFromTheValueThen) {
  float value = 0.0f;
  bool done = false;
  Tweens::To([&] { return value; }, [&](float x) { value = x; }, 10.0f, 1)
      .SetEase(Ease::Linear)
      .SetDelay(0.5f)
      .OnComplete([&] { done = true; });
  Run(0.25f);
  EXPECT_EQ(value, 0.0f);
  value = 4.0f;  // changed during the delay: the tween starts from here
  // The first 0.25 s use up the rest of the delay. The other 0.5 s are half the tween, from 4 to
  // 10, which gives 7. The tolerance of 0.1 is one frame of that movement, 6 / 60.
  Run(0.25f + 0.5f);
  EXPECT_NEAR(value, 7.0f, 0.1f);
  EXPECT_FALSE(done);
  Run(0.55f);
  EXPECT_FLOAT_EQ(value, 10.0f);
  EXPECT_TRUE(done);
}

TEST_F(TweenTest, LoopsRestartYoyoAndEndless) {
  float restart = 0, yoyo = 0, endless = 0;
  int restartDone = 0, yoyoDone = 0, endlessDone = 0;
  // Builds the same linear 0 to 1 tween for each variable, so that the three differ in their loop
  // settings alone.
  auto tw = [](float& v, int& done) {
    return Tweens::To([&v] { return v; }, [&v](float x) { v = x; }, 1.0f, 1).SetEase(Ease::Linear).OnComplete([&done] {
      ++done;
    });
  };
  tw(restart, restartDone).SetLoops(2, LoopType::Restart);
  tw(yoyo, yoyoDone).SetLoops(2, LoopType::Yoyo);
  Tween forever = tw(endless, endlessDone).SetLoops(-1, LoopType::Yoyo);
  // One full pass and a quarter of the next: a restarted pass is at 0.25, a returning one at 1 -
  // 0.25 = 0.75.
  Run(1.25f);
  EXPECT_NEAR(restart, 0.25f, 0.02f);  // the second pass starts over
  EXPECT_NEAR(yoyo, 0.75f, 0.02f);     // the second pass comes back
  EXPECT_NEAR(endless, 0.75f, 0.02f);
  // Brings the total to 123 frames, or 2.05 s, just past the end of both two-pass tweens.
  Run(0.8f);
  EXPECT_FLOAT_EQ(restart, 1.0f);
  EXPECT_FLOAT_EQ(yoyo, 0.0f);  // an even number of yo-yo passes ends at the start
  EXPECT_EQ(restartDone, 1);
  EXPECT_EQ(yoyoDone, 1);
  Run(10.0f);
  EXPECT_TRUE(forever.IsActive());
  EXPECT_EQ(endlessDone, 0);  // endless never completes
  // The two finished tweens are no longer counted; the endless one remains.
  EXPECT_EQ(Tweens::ActiveCount(), 1);
}

// Starts one tween with SetUpdate(true) and one without, then stops time. The first must go on by
// real frame time while the second waits.
TEST_F(TweenTest, IndependentUpdateRunsWhileTimeIsStopped) {
  GameObject* go = Make("Panel");
  auto* rect = go->AddComponent<TestRect>();
  Tweens::AnchorPos(rect, {0, 100}, 1).SetEase(Ease::Linear).SetUpdate(true);
  Tweens::Scale(go->transform(), 2.0f, 1).SetEase(Ease::Linear);
  Time::timeScale = 0.0f;
  Run(0.5f);
  EXPECT_NEAR(rect->pos.y, 50.0f, 0.5f);
  ExpectNear(go->transform()->localScale(), Vector3::one());
  Time::timeScale = 1.0f;
  // The independent tween has now had its full second and is at 100. The scaled one has had only
  // this half second, so it stands at 1 + 0.5 = 1.5.
  Run(0.5f);
  EXPECT_FLOAT_EQ(rect->pos.y, 100.0f);
  ExpectNear(go->transform()->localScale(), Vector3::one() * 1.5f, 0.02f);
}

TEST_F(TweenTest, KillByTargetWithAndWithoutComplete) {
  GameObject* a = Make("A");
  GameObject* b = Make("B");
  int aDone = 0, bDone = 0;
  Tweens::LocalMove(a->transform(), {10, 0, 0}, 1).SetEase(Ease::Linear).OnComplete([&] { ++aDone; });
  Tweens::Scale(a->transform(), 5.0f, 1).SetEase(Ease::Linear).SetLoops(-1);
  // With a delay of 5 s this tween is still waiting when it is killed after half a second.
  Tweens::LocalMove(b->transform(), {10, 0, 0}, 1).SetEase(Ease::Linear).SetDelay(5).OnComplete([&] { ++bDone; });
  Tween other = Tweens::LocalMove(Make("C")->transform(), {1, 0, 0}, 1);
  Run(0.5f);

  // Kill returns how many tweens it ended on the target: here the move and the endless scale.
  EXPECT_EQ(Tweens::Kill(a->transform(), false), 2);
  EXPECT_NEAR(a->transform()->localPosition().x, 5.0f, 0.1f);  // left where it was
  EXPECT_EQ(aDone, 0);
  EXPECT_FALSE(Tweens::IsTweening(a->transform()));

  // Complete jumps to the end even from inside the delay, and runs the callback once.
  EXPECT_EQ(Tweens::Kill(b->transform(), true), 1);
  EXPECT_FLOAT_EQ(b->transform()->localPosition().x, 10.0f);
  EXPECT_EQ(bDone, 1);
  // Long enough for the tween on C to end by itself, and a chance for a second callback on B to
  // show up if Complete had left that tween running.
  Run(1.0f);
  EXPECT_EQ(bDone, 1);
  EXPECT_FALSE(other.IsActive());  // completed on its own, untouched by the kills
  // No tween is left on this target, so there is nothing to count or complete.
  EXPECT_EQ(Tweens::Kill(a->transform(), true), 0);

  // Complete on an endless tween lands on its end value.
  Tweens::Scale(a->transform(), 5.0f, 1).SetLoops(-1, LoopType::Yoyo);
  // After 1.5 s the yo-yo is on its way back, so landing on 5 shows that Complete picks the end
  // value and not the one the current pass heads for.
  Run(1.5f);
  Tweens::Kill(a->transform(), true);
  ExpectNear(a->transform()->localScale(), Vector3::one() * 5.0f);
}

// Runs 0.25 s, pauses for a second and plays 0.25 s more, so the value must be 0.5: frames spent
// paused do not count towards the tween.
TEST_F(TweenTest, HandleKillPauseAndPlay) {
  float v = 0;
  bool done = false;
  Tween t = Tweens::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1).SetEase(Ease::Linear).OnComplete([&] {
    done = true;
  });
  Run(0.25f);
  t.Pause();
  Run(1.0f);
  EXPECT_NEAR(v, 0.25f, 0.02f);
  EXPECT_FALSE(t.IsPlaying());
  t.Play();
  Run(0.25f);
  EXPECT_NEAR(v, 0.5f, 0.02f);
  // Complete jumps to the end value and runs the callback at once, without waiting for another
  // frame.
  t.Complete();
  EXPECT_FLOAT_EQ(v, 1.0f);
  EXPECT_TRUE(done);
  // A handle to an ended tween does nothing.
  t.SetLoops(3).Kill(true);
  EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, DestroyedTargetEndsQuietly) {
  GameObject* go = Make("Gone");
  auto* rect = go->AddComponent<TestRect>();
  bool done = false;
  Tween a = Tweens::LocalMove(go->transform(), {5, 0, 0}, 1).OnComplete([&] { done = true; });
  Tween b = Tweens::AnchorPos(rect, {5, 0}, 1).OnComplete([&] { done = true; });
  // A getter/setter tween that reaches through a handle ends the same way.
  Ref<Transform> ref(go->transform());
  // This tween is given two functions and no target object, so the end of the object can reach it
  // only through ref.
  Tween c = Tweens::To([ref] { return ref->localPosition().y; },
                       [ref](float y) { ref->SetLocalPosition({0, y, 0}); }, 3.0f, 1);
  Run(0.2f);
  Destroy(go);
  Run(0.1f);
  // Runs well past the 1 s that the tweens would have lasted, so one that had gone on would have
  // completed and set done.
  Run(2.0f);
  EXPECT_FALSE(a.IsActive());
  EXPECT_FALSE(b.IsActive());
  EXPECT_FALSE(c.IsActive());
  EXPECT_FALSE(done);
  EXPECT_FALSE(Log::RecentContains("error"));
}

TEST_F(TweenTest, FailingCallbackIsLoggedAndOthersRunOn) {
  GameObject* go = Make("Thrower");
  bool second = false;
  // Both tweens last 0.1 s, six frames, and end together. The exception from this callback must be
  // caught and logged there, or it could keep the other from completing or leave Run altogether.
  Tweens::LocalMove(go->transform(), {1, 0, 0}, 0.1f).OnComplete([] { throw MissingReferenceError("no button"); });
  Tweens::LocalMove(Make("Other")->transform(), {1, 0, 0}, 0.1f).OnComplete([&] { second = true; });
  Run(0.2f);
  EXPECT_TRUE(second);
  EXPECT_TRUE(Log::RecentContains("no button"));
}

// The steps cover 2.5 s: the move from 0 to 1 s with the scale joined for its first half, the
// interval until 1.5 s, then "mid", and the last move until 2.5 s. Callbacks take no time.
TEST_F(TweenTest, SequenceAppendsJoinsWaitsAndCallsBack) {
  GameObject* go = Make("Shot");
  Transform* t = go->transform();
  std::vector<std::string> calls;
  bool done = false;
  Sequence s = Tweens::NewSequence();
  s.AppendCallback([&] { calls.push_back("start@" + std::to_string(Time::frameCount)); })
      .Append(Tweens::LocalMove(t, {10, 0, 0}, 1).SetEase(Ease::Linear))
      .Join(Tweens::Scale(t, 3.0f, 0.5f).SetEase(Ease::Linear))
      .AppendInterval(0.5f)
      .AppendCallback([&] { calls.push_back("mid"); })
      .Append(Tweens::LocalMove(t, {10, 6, 0}, 1).SetEase(Ease::Linear))
      .OnComplete([&] { done = true; });
  EXPECT_FLOAT_EQ(s.Duration(), 2.5f);
  EXPECT_EQ(Tweens::ActiveCount(), 1);  // the sequence drives its own tweens

  // Halfway through the first move; the joined scale is half as long and so has just arrived at 3.
  Run(0.5f);
  EXPECT_NEAR(t->localPosition().x, 5.0f, 0.1f);
  ExpectNear(t->localScale(), Vector3::one() * 3.0f, 0.05f);  // joined: ran alongside
  ASSERT_EQ(calls.size(), 1u);
  Run(0.75f);  // 1.25 s: in the interval
  EXPECT_NEAR(t->localPosition().x, 10.0f, kTol);
  EXPECT_NEAR(t->localPosition().y, 0.0f, kTol);
  EXPECT_EQ(calls.size(), 1u);
  Run(0.5f);  // 1.75 s: the last tween started from where the first left off
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_NEAR(t->localPosition().x, 10.0f, kTol);
  // A quarter of the last move has passed, so y is 6 * 0.25 = 1.5. Had that tween taken its start
  // value when the sequence was built, x would be running up from 0 again.
  EXPECT_NEAR(t->localPosition().y, 1.5f, 0.1f);
  Run(1.0f);
  ExpectNear(t->localPosition(), {10, 6, 0});
  EXPECT_TRUE(done);
  // Still two calls at the end, so neither callback ran twice.
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, SequenceLoopsAndKillCompleteRunsTheRest) {
  Transform* t = Make("Loop")->transform();
  int ticks = 0;
  Sequence s = Tweens::NewSequence();
  s.Append(Tweens::LocalMove(t, {4, 0, 0}, 1).SetEase(Ease::Linear))
      .AppendCallback([&] { ++ticks; })
      .Append(Tweens::LocalMove(t, {4, 4, 0}, 1).SetEase(Ease::Linear));
  // The target ties the whole sequence to t, which is how Kill below finds it.
  s.SetLoops(2, LoopType::Restart).SetTarget(t);
  // One pass lasts 2 s, so 2.5 s is half of the first leg of the second pass: x = 2, with y back
  // at 0 from the 4 that the first pass ended on.
  Run(2.5f);  // into the second pass: back on the first leg
  EXPECT_NEAR(t->localPosition().x, 2.0f, 0.1f);
  EXPECT_NEAR(t->localPosition().y, 0.0f, 0.1f);
  EXPECT_EQ(ticks, 1);
  // The sequence counts as one tween, not as its parts. Completing it plays the rest of the second
  // pass, including the callback, so ticks goes from 1 to 2.
  EXPECT_EQ(Tweens::Kill(t, true), 1);
  EXPECT_EQ(ticks, 2);
  ExpectNear(t->localPosition(), {4, 4, 0});
}

// Holds time still first, then samples each frame while the shake runs, and at the end expects the
// exact start position.
TEST_F(TweenTest, ShakeFollowsScaledTimeAndSettlesBack) {
  GameObject* go = Make("Button");
  auto* rect = go->AddComponent<TestRect>();
  rect->pos = {20, 30};
  Tween shake = Tweens::ShakeAnchorPos(rect, 1.0f, 10.0f, 10, 90.0f, false, false);
  Time::timeScale = 0.0f;
  Run(0.5f);
  // Waits while time is stopped.
  EXPECT_EQ(shake.Elapsed(), 0.0f);
  EXPECT_EQ(rect->pos, Vector2(20, 30));
  Time::timeScale = 1.0f;
  float farthest = 0;
  // 50 frames are about 0.83 s, inside the 1 s of the shake, so each sample is taken while it is
  // still running.
  for (int i = 0; i < 50; ++i) {
    engine.Frame();
    const float d = Vector2::Distance(rect->pos, {20, 30});
    EXPECT_LE(d, 10.0f + 1e-3f);
    farthest = std::max(farthest, d);
  }
  // The upper bound alone would also pass for a shake that never moved.
  EXPECT_GT(farthest, 5.0f);
  // Eighteen more frames make 68 in scaled time, past the end of the shake.
  Run(0.3f);
  EXPECT_FALSE(shake.IsActive());
  EXPECT_FLOAT_EQ(rect->pos.x, 20.0f);
  EXPECT_FLOAT_EQ(rect->pos.y, 30.0f);
}

// Follows a 2 s shake through its 120 frames. The position must be whole on both axes in each
// frame, and the swings near the end must be smaller than those at the start.
TEST_F(TweenTest, ShakeFadeOutShrinksAndSnappingRounds) {
  GameObject* go = Make("Button");
  auto* rect = go->AddComponent<TestRect>();
  rect->pos = {0.0f, 0.0f};
  Tweens::ShakeAnchorPos(rect, 2.0f, 20.0f, 10, 90.0f, true, true);
  // early keeps the largest distance of the first 30 frames and late that of the last 30. The
  // frames from 30 to 89 feed a 0 into late, which leaves it unchanged.
  float early = 0, late = 0;
  for (int i = 0; i < 120; ++i) {
    engine.Frame();
    EXPECT_EQ(rect->pos.x, std::round(rect->pos.x));
    EXPECT_EQ(rect->pos.y, std::round(rect->pos.y));
    const float d = rect->pos.magnitude();
    (i < 30 ? early : late) = std::max(i < 30 ? early : late, i >= 90 ? d : (i < 30 ? d : 0.0f));
  }
  EXPECT_GT(early, late);
}

}  // namespace
}  // namespace ironshift
