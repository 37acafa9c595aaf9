/*
 * Drives keyboard, mouse, controller, touch and script events into the input layer and checks what
 * the static Input reads report afterwards. The device tests keep one order: feed events, run a
 * frame, then read, because the frame turns pending events into axis values, button edges and
 * touch phases. Reads between two frames therefore describe the last frame run. Further tests
 * cover saving and loading bindings, which need no engine, and reads on an engine that has had no
 * input system installed.
 */
#include "engine/input/input.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace ironshift {
namespace {

// GoogleTest builds a new fixture object for each test, so each one starts with its own engine and
// a freshly installed input system.
class InputTest : public ::testing::Test {
 protected:
  // Must stay above input: members are initialised in declaration order, and Install needs a
  // constructed engine.
  Engine engine{EngineConfig{}};
  InputSystem& input = Input::Install(engine);
};

TEST_F(InputTest, KeyboardAxisSmoothsSnapsAndReturnsWhileRawJumps) {
  Input::Devices().KeyDown(KeyCode::D);
  engine.Frame();  // 1/60 s at sensitivity 3
  // One frame of a held key moves the axis by 3 * 1/60 = 0.05, while the raw read is already at 1.
  EXPECT_NEAR(Input::GetAxis("Horizontal"), 3.0f / 60.0f, 1e-5f);
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
  // Thirty more steps of 0.05 would add up to 1.55, so the exact 1 below also proves the clamp.
  engine.RunFrames(30);
  EXPECT_EQ(Input::GetAxis("Horizontal"), 1.0f);

  // Flipping the direction snaps to rest first, then moves the other way.
  Input::Devices().KeyUp(KeyCode::D);
  // LeftArrow drives the same axis as D, from the negative side. Without the snap the next frame
  // would read about 0.95 instead of -0.05.
  Input::Devices().KeyDown(KeyCode::LeftArrow);
  engine.Frame();
  EXPECT_NEAR(Input::GetAxis("Horizontal"), -3.0f / 60.0f, 1e-5f);
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), -1.0f);

  // Letting go falls back by gravity.
  engine.RunFrames(30);
  Input::Devices().KeyUp(KeyCode::LeftArrow);
  // Ten frames of gravity at 3 per second give back 0.5, so the axis goes from -1 to -0.5. The
  // tolerance is wider because rounding adds up over the steps.
  engine.RunFrames(10);
  EXPECT_NEAR(Input::GetAxis("Horizontal"), -1.0f + 30.0f / 60.0f, 1e-4f);
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0.0f);
}

TEST_F(InputTest, ButtonEdgesLastOneFrameAndQuickTapsAreNotLost) {
  Input::Devices().KeyDown(KeyCode::Space);
  engine.Frame();
  EXPECT_TRUE(Input::GetButton("Jump"));
  EXPECT_TRUE(Input::GetButtonDown("Jump"));
  // The key is still held, but the down edge belongs to the frame that first saw it, so a second
  // frame must clear it.
  engine.Frame();
  EXPECT_TRUE(Input::GetButton("Jump"));
  EXPECT_FALSE(Input::GetButtonDown("Jump"));
  Input::Devices().KeyUp(KeyCode::Space);
  engine.Frame();
  EXPECT_FALSE(Input::GetButton("Jump"));
  EXPECT_TRUE(Input::GetButtonUp("Jump"));

  // Down and up between two frames still reads as one press, then a release.
  Input::Devices().KeyDown(KeyCode::E);
  Input::Devices().KeyUp(KeyCode::E);
  engine.Frame();
  EXPECT_TRUE(Input::GetButtonDown("Melee Attack"));
  // The release is carried over to this frame. Applying both events in one frame would leave the
  // button up and the press unseen.
  engine.Frame();
  EXPECT_TRUE(Input::GetButtonUp("Melee Attack"));
}

TEST_F(InputTest, ScriptEntryPoints) {
  std::string error;
  // Tap needs no matching Release: the button goes down on the next frame and comes up by itself
  // on the one after.
  ASSERT_TRUE(Input::Script().Tap("Fire", &error));
  engine.Frame();
  EXPECT_TRUE(Input::GetButtonDown("Fire"));
  engine.Frame();
  EXPECT_FALSE(Input::GetButton("Fire"));
  EXPECT_TRUE(Input::GetButtonUp("Fire"));

  // Unlike Tap, Press holds the button until Release, which is why several frames pass before the
  // check.
  ASSERT_TRUE(Input::Script().Press("Run"));
  engine.RunFrames(3);
  EXPECT_TRUE(Input::GetButton("Run"));
  ASSERT_TRUE(Input::Script().Release("Run"));
  engine.Frame();
  EXPECT_TRUE(Input::GetButtonUp("Run"));

  // A scripted axis value skips the smoothing: it arrives whole after one frame, where the held
  // key in the keyboard test got to 0.05.
  ASSERT_TRUE(Input::Script().Axis("Vertical", 0.5f));
  engine.Frame();
  EXPECT_EQ(Input::GetAxis("Vertical"), 0.5f);
  EXPECT_EQ(Input::GetAxisRaw("Vertical"), 0.5f);

  ASSERT_TRUE(Input::Script().Key("Left Shift", true));
  engine.Frame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::LeftShift));
  // The name "1" means the digit key Alpha1. Left Shift was not let go, so it still reads as held
  // while its down edge has passed.
  ASSERT_TRUE(Input::Script().Key("1", true));
  engine.Frame();
  EXPECT_TRUE(Input::GetKey(KeyCode::Alpha1));
  EXPECT_TRUE(Input::GetKey(KeyCode::LeftShift));
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::LeftShift));

  // Bad requests return false instead of throwing, and the message names the unknown button. A NaN
  // axis value is refused even though the axis itself exists.
  EXPECT_FALSE(Input::Script().Press("Dance", &error));
  EXPECT_NE(error.find("Dance"), std::string::npos);
  EXPECT_FALSE(Input::Script().Key("NoSuchKey", true, &error));
  EXPECT_FALSE(Input::Script().Axis("Horizontal", NAN, &error));
}

TEST_F(InputTest, MouseLookNeedsAButtonOrALockedCursorButTheWheelDoesNot) {
  Input::Devices().MouseMove({100, 100});
  engine.Frame();
  // The pointer moved by (20, -10), yet Mouse X must stay at 0 because no button is held and the
  // cursor is not locked.
  Input::Devices().MouseMove({120, 90});
  Input::Devices().MouseWheel({0, 1});
  engine.Frame();
  EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);
  EXPECT_NEAR(Input::GetAxis("Mouse ScrollWheel"), 0.1f, 1e-6f);

  Cursor::lockState = CursorLockMode::Locked;
  // The same (20, -10) movement now counts, scaled by 0.1 to 2 and -1.
  Input::Devices().MouseMotion({20, -10});
  engine.Frame();
  EXPECT_NEAR(Input::GetAxis("Mouse X"), 2.0f, 1e-5f);
  EXPECT_NEAR(Input::GetAxis("Mouse Y"), -1.0f, 1e-5f);
  // Mouse motion is a per-frame amount, not a position, so a frame without events reads 0 again.
  engine.Frame();
  EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);
}

TEST_F(InputTest, ControllerStickTriggerAndBackButton) {
  Input::Devices().ControllerAxis(GamepadAxis::LeftY, 0.1f);  // inside the dead zone
  // The value comes back as -0.7 after a single frame, so beyond the dead zone the stick is
  // neither rescaled nor smoothed.
  Input::Devices().ControllerAxis(GamepadAxis::LeftX, -0.7f);
  // The trigger is analogue, but at 0.9 it counts as a press of Fire. The Back button below is
  // read as the Escape key.
  Input::Devices().ControllerAxis(GamepadAxis::RightTrigger, 0.9f);
  Input::Devices().ControllerButton(GamepadButton::Back, true);
  engine.Frame();
  EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), -0.7f);
  EXPECT_TRUE(Input::GetButtonDown("Fire"));
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
}

TEST_F(InputTest, TouchPhasesAndAQuickTapShowBeganThenEnded) {
  Input::Devices().FingerDown(3, {10, 10});
  engine.Frame();
  // GetTouch takes an index from 0 to touchCount() - 1, not the finger id, which is 3 here.
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  Input::Devices().FingerMove(3, {15, 12});
  engine.Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  // The delta is measured from the previous frame: (15, 12) - (10, 10) = (5, 2).
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(5, 2));
  engine.Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  Input::Devices().FingerUp(3, {15, 12});
  engine.Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  // An ended touch stays readable for one frame so that its Ended phase can be seen, and is then
  // dropped.
  engine.Frame();
  EXPECT_EQ(Input::touchCount(), 0);

  Input::Devices().FingerDown(4, {1, 1});
  Input::Devices().FingerUp(4, {1, 1});
  engine.Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  engine.Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::GetTouch(5).fingerId, 0);  // out of range reads empty
}

TEST_F(InputTest, UnknownNamesReadAtRestAndAreLoggedOnce) {
  // Earlier tests may have logged too, so the list is emptied before counting.
  Log::ClearRecent();
  EXPECT_EQ(Input::GetAxis("Sideways"), 0.0f);
  EXPECT_EQ(Input::GetAxis("Sideways"), 0.0f);
  EXPECT_FALSE(Input::GetButton("Dance"));
  int lines = 0;
  // The comparison adds 1 for each line naming the axis. Two reads must leave one line, or a
  // misspelt name read per frame would flood the log.
  for (const auto& l : Log::Recent()) lines += l.find("Sideways") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

TEST(InputBindingsTest, SaveAndLoadRoundTripAndRejectBadTextWholly) {
  InputBindings b = InputBindings::Defaults();
  // The first default button is Jump, as the lookup by name below confirms. Changing it from Space
  // to J shows that the saved text is used and not the defaults.
  b.buttons[0].key = KeyCode::J;
  InputBindings loaded;
  std::string error;
  ASSERT_TRUE(InputBindings::FromJson(b.ToJson(), loaded, error)) << error;
  ASSERT_NE(loaded.FindButton("Jump"), nullptr);
  EXPECT_EQ(loaded.FindButton("Jump")->key, KeyCode::J);
  EXPECT_EQ(loaded.FindAxis("Vertical")->altPositiveKey, KeyCode::UpArrow);

  // Starts from the defaults so that a partial load would show: after the unknown key name is
  // rejected, Jump must still be on Space.
  InputBindings untouched = InputBindings::Defaults();
  EXPECT_FALSE(InputBindings::FromJson(R"({"buttons": [{"name": "Jump", "key": "Nope"}]})", untouched, error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(untouched.FindButton("Jump")->key, KeyCode::Space);
  EXPECT_FALSE(InputBindings::FromJson("{not json", untouched, error));
}

TEST(InputWithoutSystemTest, ReadsAtRest) {
  // Input::Install is not called for this engine, so the reads have to give resting values instead
  // of failing.
  Engine engine{EngineConfig{}};
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
  EXPECT_FALSE(Input::GetButton("Jump"));
  EXPECT_EQ(Input::touchCount(), 0);
}

}  // namespace
}  // namespace ironshift
