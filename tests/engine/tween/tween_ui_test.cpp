/*
 * Steps tweens on a rect, an image and a canvas group frame by frame through a real engine,
 * switching the global time scale between 0 and 1. It ends with what Kill returns and leaves
 * behind.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace ironshift {
namespace {

// The UI helpers on the real widgets: a panel shown while the game is paused
// still slides and fades, and its shake waits for time to run again.
TEST(TweenOnUi, SlideFadeAndShakeOfRealWidgets) {
  // The time scale is static and outlives a test, so it is set before the engine starts.
  Time::timeScale = 1.0f;
  Engine engine{EngineConfig{}};
  GameObject* canvas = GameObject::CreateWith<RectTransform>("Canvas");
  canvas->AddComponent<Canvas>();
  GameObject* panel = GameObject::CreateWith<RectTransform>("Panel", canvas->transform());
  auto* rect = static_cast<RectTransform*>(panel->transform());
  auto* image = panel->AddComponent<Image>();
  auto* group = panel->AddComponent<CanvasGroup>();
  rect->SetAnchoredPosition({0, -400});

  Time::timeScale = 0.0f;
  Tweens::AnchorPos(rect, {0, 0}, 1.0f).SetEase(Ease::Linear).SetUpdate(true);
  Tweens::Fade(image, 0.0f, 1.0f).SetEase(Ease::Linear).SetUpdate(true);
  Tweens::Fade(group, 0.5f, 1.0f).SetEase(Ease::Linear).SetUpdate(true);
  engine.RunFrames(30);
  EXPECT_NEAR(rect->anchoredPosition().y, -200.0f, 1.0f);
  EXPECT_NEAR(image->color.a, 0.5f, 0.01f);
  EXPECT_FLOAT_EQ(image->color.r, 1.0f);
  EXPECT_NEAR(group->alpha, 0.75f, 0.01f);
  // 61 frames in all. The halfway values after 30 put a one-second tween at about 60 frames, so
  // this passes its end.
  engine.RunFrames(31);
  EXPECT_FLOAT_EQ(rect->anchoredPosition().y, 0.0f);

  // No SetUpdate(true) here, so the shake follows scaled time and ten paused frames leave the rect
  // at zero.
  Tween shake = Tweens::ShakeAnchorPos(rect, 0.5f, 20.0f, 10, 90.0f, false, false);
  engine.RunFrames(10);
  EXPECT_EQ(rect->anchoredPosition(), Vector2(0, 0));
  Time::timeScale = 1.0f;
  engine.RunFrames(10);
  EXPECT_GT(rect->anchoredPosition().magnitude(), 0.0f);
  engine.RunFrames(30);
  EXPECT_FALSE(shake.IsActive());
  EXPECT_EQ(rect->anchoredPosition(), Vector2(0, 0));

  EXPECT_EQ(Tweens::Kill(rect), 0);
  Tweens::ToColor(image, Color::red(), 1.0f);
  // Passing true finishes the tween as it is killed: the image jumps to red without a frame being
  // run.
  EXPECT_EQ(Tweens::Kill(image, true), 1);
  EXPECT_EQ(image->color, Color::red());
}

}  // namespace
}  // namespace ironshift
