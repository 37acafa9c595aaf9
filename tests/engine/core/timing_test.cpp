/*
 * Tests what the engine does with time: coroutine waits, delayed and repeated calls by name, and
 * fixed steps. The fixture gives each test an engine with frames of 0.02 s and a Sequencer, whose
 * coroutines append to steps and whose Tick raises ticks. The tests start something, run frames or
 * seconds, and read those two fields to see what has happened by then.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/coroutine.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace ironshift {
namespace {

class Sequencer : public Behaviour {
 public:
  std::vector<std::string> steps;
  int ticks = 0;

  Coroutine Scaled(float seconds) {
    steps.push_back("start");
    co_await WaitForSeconds{seconds};
    steps.push_back("scaled");
  }
  Coroutine Realtime(float seconds) {
    co_await WaitForSecondsRealtime{seconds};
    steps.push_back("realtime");
  }
  Coroutine Inner() {
    steps.push_back("inner");
    co_await NextFrame{};
    steps.push_back("inner-done");
  }
  // Waits for Inner to end, so "outer-done" can only follow "inner-done".
  Coroutine Outer() {
    co_await Inner();
    steps.push_back("outer-done");
  }
  Coroutine Failing() {
    co_await NextFrame{};
    // An empty handle, so the next line throws out of the coroutine and the last step is never
    // recorded.
    Ref<GameObject> none;
    none->SetActive(true);
    steps.push_back("unreachable");
  }
  void Tick() { ++ticks; }
  void Describe(Describer& d) override {
    Behaviour::Describe(d);
    // Invoke and InvokeRepeating find the method by this name.
    d.Operation("Tick", &Sequencer::Tick);
  }
};

class TimingTest : public ::testing::Test {
 protected:
  // Has to stay above seq: members are built in the order they are declared, and seq creates its
  // object in this engine.
  Engine engine{EngineConfig{.fixedFrameTime = 0.02f}};
  Sequencer* seq = GameObject::Create("seq")->AddComponent<Sequencer>();
};

TEST_F(TimingTest, SequenceWaitsScaledTime) {
  seq->StartCoroutine(seq->Scaled(0.1f));
  EXPECT_EQ(seq->steps, (std::vector<std::string>{"start"}));  // runs at once to the first wait
  // Four frames make 0.08 s, short of the 0.1 s wait; two more bring it to 0.12 s.
  engine.RunSeconds(0.08f);
  EXPECT_EQ(seq->steps.size(), 1u);
  engine.RunSeconds(0.04f);
  EXPECT_EQ(seq->steps.back(), "scaled");
  EXPECT_EQ(engine.coroutineCount(), 0u);
}

TEST_F(TimingTest, NearZeroTimeScaleHoldsScaledWaitsButNotRealtimeOnes) {
  seq->StartCoroutine(seq->Scaled(1.0f));
  seq->StartCoroutine(seq->Realtime(1.0f));
  // 100 frames now add only 0.00002 s of scaled time, far from the 1 s that Scaled waits for,
  // while Realtime sees the full two seconds.
  Time::timeScale = 0.00001f;
  engine.RunFrames(100);  // two seconds of real time
  EXPECT_EQ(seq->steps, (std::vector<std::string>{"start", "realtime"}));
}

TEST_F(TimingTest, NestedSequencesRunToTheirEnd) {
  seq->StartCoroutine(seq->Outer());
  EXPECT_EQ(seq->steps, (std::vector<std::string>{"inner"}));
  // One frame is enough: Inner resumes and ends, and Outer goes on within the same frame.
  engine.Frame();
  EXPECT_EQ(seq->steps, (std::vector<std::string>{"inner", "inner-done", "outer-done"}));
}

TEST_F(TimingTest, DeactivationStopsSequencesAndDisablingDoesNot) {
  seq->StartCoroutine(seq->Scaled(0.05f));
  seq->SetEnabled(false);
  engine.RunSeconds(0.1f);
  EXPECT_EQ(seq->steps.back(), "scaled");

  seq->steps.clear();
  seq->SetEnabled(true);
  seq->StartCoroutine(seq->Scaled(0.05f));
  // Unlike SetEnabled(false) above, this drops the running coroutine at once. Activating the
  // object again does not bring it back, so "start" remains the only step.
  seq->gameObject()->SetActive(false);
  EXPECT_EQ(engine.coroutineCount(), 0u);
  seq->gameObject()->SetActive(true);
  engine.RunSeconds(0.1f);
  EXPECT_EQ(seq->steps, (std::vector<std::string>{"start"}));
}

TEST_F(TimingTest, FailingSequenceIsLoggedAndEnds) {
  Log::ClearRecent();
  seq->StartCoroutine(seq->Failing());
  engine.RunFrames(3);
  EXPECT_TRUE(seq->steps.empty());
  EXPECT_EQ(engine.coroutineCount(), 0u);
  EXPECT_TRUE(Log::RecentContains("missing reference in timed sequence of Sequencer"));
}

TEST_F(TimingTest, InvokeRepeatingAndCancel) {
  seq->Invoke("Tick", 0.1f);
  engine.RunSeconds(0.09f);
  EXPECT_EQ(seq->ticks, 0);
  engine.RunSeconds(0.02f);
  EXPECT_EQ(seq->ticks, 1);

  seq->InvokeRepeating("Tick", 0.5f, 0.5f);
  EXPECT_TRUE(seq->IsInvoking("Tick"));
  engine.RunSeconds(2.01f);
  // One tick from the Invoke above and four from the repetition. The extra 0.01 s in the run keeps
  // the tick at 2.0 clear of rounding.
  EXPECT_EQ(seq->ticks, 5);  // 0.5, 1.0, 1.5, 2.0
  seq->CancelInvoke("Tick");
  EXPECT_FALSE(seq->IsInvoking("Tick"));
  engine.RunSeconds(1.0f);
  EXPECT_EQ(seq->ticks, 5);
}

TEST_F(TimingTest, InvokeOfAnUnknownOperationIsLogged) {
  Log::ClearRecent();
  // The unknown name does not throw here; the complaint is looked for in the log after a frame has
  // run.
  seq->Invoke("NoSuchThing", 0.0f);
  engine.Frame();
  EXPECT_TRUE(Log::RecentContains("has no operation 'NoSuchThing'"));
}

TEST_F(TimingTest, FixedStepsFollowScaledTime) {
  struct Fixed : Behaviour {
    int steps = 0;
    float seenDelta = 0;
    void FixedUpdate() override {
      ++steps;
      // Inside FixedUpdate, deltaTime reads as the fixed step of 0.02 s.
      seenDelta = Time::deltaTime;
    }
  };
  auto* f = GameObject::Create("f")->AddComponent<Fixed>();
  engine.RunFrames(50);  // 1 s at 0.02 per frame
  EXPECT_EQ(f->steps, 50);
  EXPECT_FLOAT_EQ(f->seenDelta, 0.02f);
  // Each frame now adds 0.01 s of scaled time, so a 0.02 s step falls due every second frame: 50
  // frames add 25 steps to the first 50.
  Time::timeScale = 0.5f;
  engine.RunFrames(50);
  EXPECT_EQ(f->steps, 75);
}

}  // namespace
}  // namespace ironshift
