#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "game/hero/step_buttons.h"

namespace ironshift {
namespace {

// Counts what its physics steps are handed, as the robot's step reads it.
class StepReader : public Behaviour {
 public:
  StepButtons<1> buttons{{"Jump"}};
  int presses = 0;
  int heldSteps = 0;
  int steps = 0;
  void Update() override { buttons.Look(); }
  void FixedUpdate() override {
    buttons.Take();
    ++steps;
    presses += buttons.Pressed(0);
    heldSteps += buttons.Held(0);
  }
};

struct StepButtonsTest : ::testing::Test {
  Engine engine{EngineConfig{true, 1.0f / 60.0f, 1, 20}};
  InputSystem& input = Input::Install(engine);
  StepReader* reader = GameObject::Create("Reader")->AddComponent<StepReader>();
};

// One tap (held for one frame) at each frame time: on a frame without a
// physics step it reaches the next step; on a frame with two it is one press.
TEST_F(StepButtonsTest, ATapReachesOneStepWhateverTheFrameRate) {
  for (float frameTime : {1.0f / 144.0f, 1.0f / 60.0f, 1.0f / 25.0f}) {
    SCOPED_TRACE(frameTime);
    engine.Frame(frameTime);
    for (int phase = 0; phase < 8; ++phase) {
      reader->presses = reader->heldSteps = 0;
      const int stepsBefore = reader->steps;
      Input::Script().Tap("Jump");
      engine.Frame(frameTime);
      // Until the press has reached a step, and two frames more.
      for (int i = 0; i < 8 && reader->steps == stepsBefore; ++i) engine.Frame(frameTime);
      engine.Frame(frameTime);
      engine.Frame(frameTime);
      EXPECT_EQ(reader->presses, 1) << "phase " << phase;
      EXPECT_GE(reader->heldSteps, 1) << "phase " << phase;
      // Held for one frame: never for more than that frame's steps and the next one.
      EXPECT_LE(reader->heldSteps, frameTime > 0.02f ? 2 : 1) << "phase " << phase;
      engine.Frame(frameTime * static_cast<float>(phase % 3));
    }
  }
}

}  // namespace
}  // namespace ironshift
