/*
 * Checks the tween components that animate a panel or a 3D object when it becomes active. Each
 * test sets the fields on an inactive object, activates it, runs frames and reads the position,
 * scale and colour. Panel slides run on even while the time scale is almost zero, whereas the
 * shake and the 3D move follow the time scale.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "game/frontend/tweening/tween_manager.h"

namespace ironshift {
namespace {

class TweenManagerTest : public ::testing::Test {
 protected:
  // The time scale is static, so a paused value would otherwise leak into the next test.
  ~TweenManagerTest() override { Time::timeScale = 1.0f; }

  // An inactive panel with an image and a text child, set up by the caller and then shown.
  TweenManager* Panel() {
    // The panel is inactive before the component is added, so the caller's fields are in place
    // when activation starts the tweens.
    panel = GameObject::CreateWith<RectTransform>("Panel");
    panel->SetActive(false);
    image = panel->AddComponent<Image>();
    GameObject* label = GameObject::CreateWith<RectTransform>("Label", panel->transform());
    text = label->AddComponent<Text>();
    return panel->AddComponent<TweenManager>();
  }
  RectTransform* Rect() const { return static_cast<RectTransform*>(panel->transform()); }
  // Counts 60 frames a second, rounded to the nearest: 0.75 s gives 45.
  void Run(float seconds) { engine.RunFrames(static_cast<int>(seconds * 60.0f + 0.5f)); }

  Engine engine{EngineConfig{}};
  GameObject* panel = nullptr;
  Image* image = nullptr;
  Text* text = nullptr;
};

TEST_F(TweenManagerTest, TheDefaultsSlideFromZeroToZeroAndDoNothingElse) {
  Panel();
  Rect()->SetAnchoredPosition({40, 25});
  panel->SetActive(true);
  // Activation itself writes the start value: y goes from 25 to 0 while x stays 40.
  EXPECT_EQ(Rect()->anchoredPosition(), Vector2(40, 0));
  Run(0.5f);
  EXPECT_EQ(Rect()->anchoredPosition(), Vector2(40, 0));
  EXPECT_EQ(Rect()->localScale(), Vector3::one());
  EXPECT_FLOAT_EQ(image->color.a, 1.0f);
  EXPECT_EQ(Tweens::ActiveCount(), 1);
  Run(0.6f);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenManagerTest, APanelShownWhilePausedSlidesScalesAndFadesButShakesOnlyOnceTimeRuns) {
  TweenManager* t = Panel();
  t->startY = -300;
  t->endY = 0;
  t->isScale = true;
  t->startScale = 0.5f;
  t->isShake = true;
  t->strength = 30;
  t->shakeDuration = 0.5f;
  t->isFade = true;
  t->startFadeVal = 0.0f;
  t->endFadeVal = 1.0f;
  Time::timeScale = 0.00001f;
  panel->SetActive(true);
  EXPECT_FLOAT_EQ(image->color.a, 0.0f);
  EXPECT_FLOAT_EQ(text->color.a, 0.0f);
  Run(0.5f);
  EXPECT_GT(Rect()->anchoredPosition().y, -300.0f);
  EXPECT_LT(Rect()->anchoredPosition().y, 0.0f);
  Run(0.6f);
  EXPECT_NEAR(Rect()->anchoredPosition().y, 0.0f, 1e-3f);
  EXPECT_NEAR(Rect()->localScale().x, 1.0f, 1e-4f);
  EXPECT_FLOAT_EQ(image->color.a, 1.0f);
  EXPECT_FLOAT_EQ(text->color.a, 1.0f);
  // The shake waits for time to run (at the pause's 0.00001 it has barely begun).
  Run(1.0f);
  EXPECT_NEAR(Rect()->anchoredPosition().magnitude(), 0.0f, 0.05f);
  Time::timeScale = 1.0f;
  // Twenty frames are a third of a second, inside the 0.5 s shake. The largest distance is kept
  // because a single frame may fall near the centre.
  float furthest = 0.0f;
  for (int i = 0; i < 20; ++i) {
    engine.Frame();
    furthest = std::max(furthest, Rect()->anchoredPosition().magnitude());
  }
  EXPECT_GT(furthest, 1.0f);
  Run(0.5f);
  EXPECT_NEAR(Rect()->anchoredPosition().magnitude(), 0.0f, 1e-3f);
}

TEST_F(TweenManagerTest, ShownAgainMidSlideItStartsOver) {
  TweenManager* t = Panel();
  t->startY = -200;
  t->endY = 0;
  panel->SetActive(true);
  Run(0.75f);
  EXPECT_GT(Rect()->anchoredPosition().y, -100.0f);
  panel->SetActive(false);
  panel->SetActive(true);
  EXPECT_FLOAT_EQ(Rect()->anchoredPosition().y, -200.0f);
  // A count of one shows that the interrupted slide was not left running beside the new one.
  EXPECT_EQ(Tweens::ActiveCount(), 1);
  Run(1.05f);
  EXPECT_NEAR(Rect()->anchoredPosition().y, 0.0f, 1e-3f);
}

TEST_F(TweenManagerTest, A3DMoveKeepsTheAxesItDoesNotTakeAndFollowsTheTimeScale) {
  GameObject* prop = GameObject::Create("Prop");
  prop->SetActive(false);
  prop->transform()->SetLocalPosition({3, 4, 5});
  auto* t = prop->AddComponent<TweenManager3D>();
  t->isZ = false;
  t->startY = 10;
  t->endY = 2;
  t->isScale = true;
  t->startScale = 3;
  prop->SetActive(true);
  EXPECT_EQ(prop->transform()->localPosition(), Vector3(3, 10, 5));
  // Half a second at this scale moves y hardly at all from 10, unlike the panel's slide under the
  // same pause.
  Time::timeScale = 0.00001f;
  Run(0.5f);
  EXPECT_NEAR(prop->transform()->localPosition().y, 10.0f, 1e-3f);
  Time::timeScale = 1.0f;
  Run(1.05f);
  EXPECT_NEAR(prop->transform()->localPosition().y, 2.0f, 1e-4f);
  EXPECT_FLOAT_EQ(prop->transform()->localPosition().z, 5.0f);
  EXPECT_NEAR(prop->transform()->localScale().x, 1.0f, 1e-4f);
}

}  // namespace
}  // namespace ironshift
