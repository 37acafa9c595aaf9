/*
 * Runs the UI system inside a live engine: tests build widgets under one canvas, send pointer
 * events, step frames, then read back values, callbacks, input axes, log entries and draw lists.
 * Canvas positions are measured from the centre with y up, while screen points start at the lower
 * left, so canvas (0, 0) is (640, 360) at the 1280x720 reference size. A pointer event needs a
 * frame after it before its effect is checked, whereas UiEvents::Click and ui.Layout() act at
 * once. The screen resolution is global and is put back around each test.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/platform/font.h"
#include "engine/render/screen.h"
#include "engine/ui/ui.h"

namespace ironshift {
namespace {

// Target for bindings made by name: a persistent call can find Count and CountBy because Describe
// registers them under those strings.
class Counter : public Behaviour {
 public:
  int clicks = 0;
  int last = 0;
  void Count() { ++clicks; }
  // Keeps the argument apart from the total, so a test can tell that the bound value itself
  // arrived.
  void CountBy(int n) { last = n, clicks += n; }
  void Describe(Describer& d) override {
    Behaviour::Describe(d);
    d.Operation("Count", &Counter::Count);
    d.Operation("CountBy", &Counter::CountBy);
  }
};

// Fixture with an engine, an installed UI system and an empty canvas. The members are built before
// SetUp runs, so the canvas already exists when the resolution is set.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override { Screen::SetResolution(1280, 720, false); }
  void TearDown() override { Screen::SetResolution(1280, 720, false); }

  // Inside the fixture this name hides the engine's Rect type, which is why tests that need the
  // type write ironshift::Rect. Without a parent offset or other anchors, pos is the distance from
  // the parent's centre.
  RectTransform* Rect(const char* name, Transform* parent, Vector2 pos, Vector2 size) {
    GameObject* go = GameObject::CreateWith<RectTransform>(name, parent);
    auto* rt = static_cast<RectTransform*>(go->transform());
    rt->SetAnchoredPosition(pos);
    rt->SetSizeDelta(size);
    return rt;
  }
  // The image gives the button something for pointers to hit, and is also set as its target
  // graphic.
  Button* MakeButton(const char* name, Transform* parent, Vector2 pos, Vector2 size = {200, 100}) {
    RectTransform* rt = Rect(name, parent, pos, size);
    auto* image = rt->gameObject()->AddComponent<Image>();
    auto* b = rt->gameObject()->AddComponent<Button>();
    b->targetGraphic = image;
    return b;
  }
  // Screen point of a canvas point at the reference resolution.
  static Vector2 At(float x, float y) { return {x, y}; }
  // Press and release are handled in separate frames, as with a real finger. Both happen at the
  // same point, so a reachable button gets a full click.
  void Tap(int finger, Vector2 p) {
    UiEvents::PointerDown(finger, p);
    engine.Frame();
    UiEvents::PointerUp(finger, p);
    engine.Frame();
  }

  // Declaration order matters from here down: the UI system is installed into the engine, and the
  // canvas is created once both exist.
  Engine engine{EngineConfig{}};
  UiSystem& ui = UiSystem::Install(engine);
  GameObject* canvasObject = [] {
    GameObject* go = GameObject::CreateWith<RectTransform>("Canvas");
    go->AddComponent<Canvas>();
    return go;
  }();
  Transform* canvas = canvasObject->transform();
};

TEST_F(UiTest, ClickRulesThroughGroupsAndBlockingPanels) {
  // At 200x100 around the centre, the button covers screen x 540 to 740 and y 310 to 410.
  Button* play = MakeButton("Play", canvas, {0, 0});
  int clicks = 0;
  play->onClick.AddListener([&] { ++clicks; });
  const Vector2 centre = At(640, 360);

  Tap(0, centre);
  EXPECT_EQ(clicks, 1);

  // Press on the button but release elsewhere: no click.
  UiEvents::PointerDown(0, centre);
  engine.Frame();
  UiEvents::PointerUp(0, At(10, 10));
  engine.Frame();
  EXPECT_EQ(clicks, 1);

  // One way to make the button unreachable, how to reverse it, and a piece of text the refusal
  // must contain.
  struct Case {
    const char* what;
    std::function<void()> apply;
    std::function<void()> undo;
    const char* reason;
  };
  // Lives outside the case list because the lambdas capture it by reference: apply stores the
  // panel here and undo destroys that same panel.
  GameObject* panelObject = nullptr;
  CanvasGroup* group = canvasObject->AddComponent<CanvasGroup>();
  std::vector<Case> cases = {
      {"not interactable", [&] { play->interactable = false; }, [&] { play->interactable = true; }, "not interactable"},
      {"group not interactable", [&] { group->interactable = false; }, [&] { group->interactable = true; },
       "UI group"},
      {"inactive", [&] { play->gameObject()->SetActive(false); }, [&] { play->gameObject()->SetActive(true); },
       "not active"},
      {"covered by a blocking panel",
       [&] {
         panelObject = Rect("Panel", canvas, {0, 0}, {1280, 720})->gameObject();
         panelObject->AddComponent<Image>();
       },
       [&] { DestroyImmediate(panelObject); }, "covered by Canvas/Panel"},
      // Cut off by the screen's edge: a player cannot reach its middle.
      {"centre off the screen",
       [&] { ComponentCast<RectTransform>(play->transform())->SetAnchoredPosition({700, 0}); },
       [&] { ComponentCast<RectTransform>(play->transform())->SetAnchoredPosition({0, 0}); },
       "has its centre at (1340, 360), off the 1280x720 screen"},
  };
  // Both routes must refuse: a real tap and the scripted Click, which also explains why. Each undo
  // restores the button so that the next case fails for its own reason alone. In the last case the
  // centre is at 640 + 700 = 1340 but the left edge is at 1240, so a strip of the button is still
  // on screen and Click refuses all the same.
  for (const Case& c : cases) {
    c.apply();
    Tap(1, centre);
    std::string reason;
    EXPECT_FALSE(UiEvents::Click(play, &reason)) << c.what;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
    EXPECT_EQ(clicks, 1) << c.what;
    c.undo();
  }

  // A panel whose group does not block lets pointers through to the button.
  panelObject = Rect("Overlay", canvas, {0, 0}, {1280, 720})->gameObject();
  panelObject->AddComponent<Image>();
  // The overlay has the same size and place as the blocking panel in the cases above; the group's
  // flag is the sole difference that lets the tap through.
  panelObject->AddComponent<CanvasGroup>()->blocksRaycasts = false;
  Tap(1, centre);
  EXPECT_EQ(clicks, 2);
  std::string reason;
  EXPECT_TRUE(UiEvents::Click(play, &reason)) << reason;
  EXPECT_EQ(clicks, 3);

  // A child group that ignores its parents is interactable under a closed parent.
  group->interactable = false;
  RectTransform* inner = Rect("Inner", canvas, {400, 0}, {200, 100});
  // This group sits between the button and the canvas group just closed, and cuts the button off
  // from the closed one's setting.
  inner->gameObject()->AddComponent<CanvasGroup>()->ignoreParentGroups = true;
  Button* innerButton = MakeButton("InnerButton", inner, {0, 0});
  EXPECT_TRUE(UiEvents::Click(innerButton, &reason)) << reason;
}

// Three fingers at once: 0 holds the stick, 1 holds Fire and 2 taps Jump. None of them may disturb
// what the others are holding.
TEST_F(UiTest, JoystickHeldWhileAButtonIsPressed) {
  RectTransform* stickArea = Rect("Stick", canvas, {-440, -160}, {200, 200});
  stickArea->gameObject()->AddComponent<Image>();
  auto* stick = stickArea->gameObject()->AddComponent<TouchJoystick>();
  // Centre on screen: (640 + 440, 360 - 160) = (1080, 200), where finger 1 presses. Jump, at
  // canvas (440, 100), is centred on (1080, 460).
  RectTransform* fireArea = Rect("FireButton", canvas, {440, -160}, {150, 150});
  fireArea->gameObject()->AddComponent<Image>();
  fireArea->gameObject()->AddComponent<TouchButton>()->buttonName = "Fire";
  Button* jump = MakeButton("Jump", canvas, {440, 100}, {150, 150});
  int jumps = 0;
  jump->onClick.AddListener([&] { ++jumps; });

  // Stick centre on screen: (640 - 440, 360 - 160) = (200, 200).
  UiEvents::PointerDown(0, At(200, 200));
  engine.Frame();
  UiEvents::PointerMove(0, At(250, 200));  // half the radius to the right
  engine.Frame();
  // The area is 200 wide, so its radius is 100 and a move of 50 reads as 50 / 100 = 0.5.
  EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.5f, 1e-4f);
  EXPECT_NEAR(stick->value().y, 0.0f, 1e-4f);

  UiEvents::PointerDown(1, At(1080, 200));
  engine.Frame();
  EXPECT_TRUE(Input::GetButtonDown("Fire"));  // on the frame of the press
  EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.5f, 1e-4f);

  // 300 above the centre is three radii, which would read 3.0 unclamped. The point is also well
  // outside the stick's area, yet the finger that pressed there keeps driving it.
  UiEvents::PointerMove(0, At(200, 500));  // far up: clamped to the rim
  Tap(2, At(1080, 460));
  EXPECT_EQ(jumps, 1);
  // The tap on Jump ran two more frames, so Fire is now reported as held rather than newly
  // pressed.
  EXPECT_TRUE(Input::GetButton("Fire"));
  EXPECT_NEAR(Input::GetAxis("Vertical"), 1.0f, 1e-4f);

  // Both fingers lift before the same frame. That frame reports the release of Fire and returns
  // the axis to exactly zero, with no drift back over later frames.
  UiEvents::PointerUp(1, At(1080, 200));
  UiEvents::PointerUp(0, At(200, 500));
  engine.Frame();
  EXPECT_TRUE(Input::GetButtonUp("Fire"));
  EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);
}

TEST_F(UiTest, CanvasScalesFromTheReferenceResolution) {
  Button* b = MakeButton("B", canvas, {100, 50});
  Screen::SetResolution(2560, 1440, false);
  auto* c = canvasObject->GetComponent<Canvas>();
  // Both ratios agree here: 2560 / 1280 = 2 and 1440 / 720 = 2.
  EXPECT_FLOAT_EQ(c->scaleFactor(), 2.0f);
  // Width ratio 1.5 and height ratio 1 blend in log space.
  Screen::SetResolution(1920, 720, false);
  EXPECT_NEAR(c->scaleFactor(), std::sqrt(1.5f), 1e-5f);
  // The canvas size in its own units is the screen size divided by the factor: 1920 / 1.2247 is
  // about 1567.7 units, wider than the reference 1280.
  EXPECT_NEAR(c->size().x, 1920.0f / std::sqrt(1.5f), 1e-3f);

  Screen::SetResolution(2560, 1440, false);
  engine.Frame();
  // The frame just run filled the list. The button's image is the one graphic on this canvas, so
  // the last entry is its quad.
  ASSERT_FALSE(ui.drawList().empty());
  const OverlayQuad& q = ui.drawList().back().quad;
  // Centre at canvas (740, 410) → screen (1480, 820); 200 × 100 → 400 × 200.
  EXPECT_NEAR(q.corners[0].x, 1280.0f, 1e-2f);
  // Corner 0 is the lower left and corner 2 the upper right, in screen pixels with y up.
  EXPECT_NEAR(q.corners[0].y, 720.0f, 1e-2f);
  EXPECT_NEAR(q.corners[2].x, 1680.0f, 1e-2f);
  EXPECT_NEAR(q.corners[2].y, 920.0f, 1e-2f);
  int clicks = 0;
  b->onClick.AddListener([&] { ++clicks; });
  // Hit testing has to use the same scale as drawing, so the tap goes to the scaled centre.
  Tap(0, {1480, 820});
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, GridLayoutPositions) {
  RectTransform* grid = Rect("Levels", canvas, {0, 0}, {340, 400});
  auto* layout = grid->gameObject()->AddComponent<GridLayoutGroup>();
  layout->cellSize = {100, 80};
  layout->spacing = {10, 20};
  layout->padding = RectOffset{5, 5, 10, 10};
  layout->constraint = GridConstraint::FixedColumnCount;
  layout->constraintCount = 3;
  std::vector<RectTransform*> cells;
  // The starting size of 1x1 is there to be overwritten: the layout gives each active child the
  // cell size.
  for (int i = 0; i < 5; ++i) cells.push_back(Rect("L", grid, {0, 0}, {1, 1}));
  // Runs the layout directly, so positions can be read without a frame.
  ui.Layout();
  struct Expect {
    int index;
    // Column step is 100 + 10 = 110 after a left padding of 5, and row step is 80 + 20 = 100 after
    // a top padding of 10. Cell 4 is column 1 of row 1: left 5 + 110 = 115, top 10 + 100 = 110.
    float left, top;  // from the grid's top-left, y down
  } expects[] = {{0, 5, 10}, {1, 115, 10}, {2, 225, 10}, {3, 5, 110}, {4, 115, 110}};
  const ironshift::Rect gr = grid->rect();
  for (const Expect& e : expects) {
    RectTransform* c = cells[static_cast<std::size_t>(e.index)];
    EXPECT_EQ(c->sizeDelta(), Vector2(100, 80));
    const Vector3 p = c->localPosition();
    // localPosition is the cell's centre, so half a cell (50 across, 40 up) leads to its left and
    // top edges. The vertical check subtracts from yMax because local y points up while the table
    // counts down.
    EXPECT_NEAR(p.x - 50.0f - gr.xMin(), e.left, 1e-3f) << e.index;
    EXPECT_NEAR(gr.yMax() - (p.y + 40.0f), e.top, 1e-3f) << e.index;
  }
  layout->startCorner = GridCorner::UpperRight;
  ui.Layout();
  // Filling from the right puts cell 0 in the third column: 5 + 2 * 110 = 225.
  EXPECT_NEAR(cells[0]->localPosition().x - 50.0f - gr.xMin(), 225.0f, 1e-3f);
  // Inactive children take no cell.
  cells[0]->gameObject()->SetActive(false);
  layout->startCorner = GridCorner::UpperLeft;
  ui.Layout();
  // With cell 0 inactive, cell 1 moves up into the first slot, at the left padding.
  EXPECT_NEAR(cells[1]->localPosition().x - 50.0f - gr.xMin(), 5.0f, 1e-3f);
}

TEST_F(UiTest, SliderClampsNotifiesAndDrags) {
  RectTransform* area = Rect("Health", canvas, {0, 0}, {400, 40});
  area->gameObject()->AddComponent<Image>();
  auto* slider = area->gameObject()->AddComponent<Slider>();
  RectTransform* fill = Rect("Fill", area, {0, 0}, {0, 0});
  slider->fillRect = fill;
  std::vector<float> seen;
  slider->onValueChanged.AddListener([&](float v) { seen.push_back(v); });

  // The value is still 0 and within the new range, so raising the maximum sends no notification.
  // The next call asks for 500 and is held at 400.
  slider->SetMaxValue(400);
  slider->SetValue(500);
  EXPECT_EQ(slider->value(), 400.0f);
  slider->SetValue(400);  // unchanged: no call
  // Lowering the maximum below the current value pulls the value down to 300 and notifies, just as
  // SetValue would.
  slider->SetMaxValue(300);
  EXPECT_EQ(slider->value(), 300.0f);
  slider->SetValue(-5);
  EXPECT_EQ(slider->value(), 0.0f);
  // Three calls for five changes of value or limit: listeners hear the clamped result, and hear
  // nothing when it equals the old one.
  EXPECT_EQ(seen, (std::vector<float>{400, 300, 0}));
  slider->SetWholeNumbers(true);
  slider->SetValue(149.6f);
  EXPECT_EQ(slider->value(), 150.0f);
  // The fill is drawn by moving its right anchor to the value's share of the range: 150 / 300 =
  // 0.5.
  EXPECT_FLOAT_EQ(fill->anchorMax().x, 0.5f);

  // Dragging: the slider spans screen x 440..840.
  UiEvents::PointerDown(0, {540, 360});
  engine.Frame();
  // Pressing is enough to set the value: (540 - 440) / 400 = 0.25 of the way, times 300 is 75.
  EXPECT_EQ(slider->value(), 75.0f);
  // Far beyond the slider's right end at 840. The held finger still controls it, and the value
  // stops at the maximum.
  UiEvents::PointerMove(0, {2000, 360});
  engine.Frame();
  EXPECT_EQ(slider->value(), 300.0f);
  UiEvents::PointerUp(0, {2000, 360});
  engine.Frame();
}

TEST_F(UiTest, SceneBindingsCallOperationsByNameAndFailuresAreLogged) {
  Button* b = MakeButton("Next", canvas, {0, 0});
  GameObject* manager = GameObject::Create("Manager");
  auto* counter = manager->AddComponent<Counter>();
  // A call names its target either as a component, in the first field, or as a game object, in the
  // second, as the dialog's call does below. The operation and its argument follow.
  b->onClick.AddPersistentCall({counter, {}, "Count", {}, false});
  b->onClick.AddPersistentCall({counter, {}, "CountBy", Value(5), false});
  // Placed in the middle on purpose: the dialog call and the listener after it must still run.
  b->onClick.AddPersistentCall({counter, {}, "NoSuchOperation", {}, false});
  GameObject* dialog = GameObject::Create("Dialog");
  b->onClick.AddPersistentCall({{}, dialog, "SetActive", Value(false), false});
  int after = 0;
  b->onClick.AddListener([&] { ++after; });

  // Empties the recent log so that the check below can match nothing but messages from this click.
  Log::ClearRecent();
  std::string reason;
  ASSERT_TRUE(UiEvents::Click(b, &reason)) << reason;
  // Count adds 1 and CountBy adds 5.
  EXPECT_EQ(counter->clicks, 6);
  EXPECT_EQ(counter->last, 5);
  EXPECT_FALSE(dialog->activeSelf());
  EXPECT_EQ(after, 1);
  EXPECT_TRUE(Log::RecentContains("NoSuchOperation"));

  // A destroyed target is a missing reference: logged, the rest still run.
  DestroyImmediate(manager);
  Log::ClearRecent();
  // Click also takes the game object. It still succeeds with the three bindings to the destroyed
  // counter in place, because the button itself can be pressed.
  ASSERT_TRUE(UiEvents::Click(b->gameObject(), &reason));
  EXPECT_EQ(after, 2);
  EXPECT_FALSE(Log::Recent().empty());
}

TEST_F(UiTest, GuiCommandsAreRecordedWithRotationAndClearedEachFrame) {
  class Hud : public Behaviour {
   public:
    // The component owns the texture, since drawing passes a bare pointer.
    std::shared_ptr<Texture2D> tex = Texture2D::Create("Sweep", 8, 8);
    void OnGUI() override {
      GUI::color = Color(1, 0, 0, 0.5f);
      GUI::BeginGroup({0, 0, 1280, 720});
      // If the rotation carried over to the next frame, the second frame would draw at 180 degrees
      // and the corner checks below would fail.
      GUIUtility::RotateAroundPivot(90.0f, {100, 100});
      GUI::DrawTexture({100, 100, 100, 20}, tex.get());
      GUI::EndGroup();
    }
  };
  GameObject::Create("Hud")->AddComponent<Hud>();
  // Two frames each record one command. The list must still hold one, which shows that it is
  // emptied between frames.
  engine.Frame();
  engine.Frame();
  ASSERT_EQ(GUI::commands().size(), 1u);
  const GuiCommand& c = GUI::commands()[0];
  EXPECT_EQ(c.textureName, "Sweep");
  EXPECT_EQ(c.color, Color(1, 0, 0, 0.5f));
  // Clockwise on screen about (100, 100): the top-right corner (200, 100)
  // swings down to (100, 200).
  EXPECT_NEAR(c.corners[1].x, 100.0f, 1e-3f);
  EXPECT_NEAR(c.corners[1].y, 200.0f, 1e-3f);
  // Corner 3 starts at (100, 120), 20 below the pivot with y down, and the quarter turn takes it
  // to 20 left of the pivot.
  EXPECT_NEAR(c.corners[3].x, 80.0f, 1e-3f);
  EXPECT_NEAR(c.corners[3].y, 100.0f, 1e-3f);
  EXPECT_EQ(GUI::openGroups(), 0);
}

TEST_F(UiTest, DrawListFollowsHierarchyGroupAlphaAndFill) {
  RectTransform* bar = Rect("Bar", canvas, {0, 0}, {400, 20});
  auto* fill = bar->gameObject()->AddComponent<Image>();
  fill->type = ImageType::Filled;
  fill->fillMethod = FillMethod::Horizontal;
  fill->SetFillAmount(1.7f);
  EXPECT_EQ(fill->fillAmount(), 1.0f);
  fill->SetFillAmount(0.25f);
  RectTransform* label = Rect("Label", bar, {0, 0}, {400, 20});
  auto* text = label->gameObject()->AddComponent<Text>();
  text->text = "Loading";
  RectTransform* hidden = Rect("Hidden", canvas, {0, 0}, {10, 10});
  hidden->gameObject()->AddComponent<Image>();
  // A group with zero alpha keeps its graphics out of the draw list altogether, so two entries
  // remain below instead of three.
  hidden->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.0f;

  engine.Frame();
  ASSERT_EQ(ui.drawList().size(), 2u);
  // A parent is listed before its child, so the label is drawn over the bar.
  EXPECT_EQ(ui.drawList()[0].graphic.get(), fill);
  EXPECT_EQ(ui.drawList()[1].quad.text, "Loading");
  const OverlayQuad& q = ui.drawList()[0].quad;
  // A quarter fill cuts the quad to 400 * 0.25 = 100 wide. The texture area shrinks by the same
  // share, so the picture is cropped and not squeezed.
  EXPECT_NEAR(q.corners[3].x - q.corners[0].x, 100.0f, 1e-3f);
  EXPECT_FLOAT_EQ(q.uv.width, 0.25f);
}

TEST_F(UiTest, TextBestFitShrinksToTheBox) {
  RectTransform* r = Rect("T", canvas, {0, 0}, {110, 40});
  auto* t = r->gameObject()->AddComponent<Text>();
  t->text = "Hello world";
  t->resizeTextForBestFit = true;
  t->resizeTextMinSize = 8;
  t->resizeTextMaxSize = 40;
  const int size = t->cachedFontSize();
  EXPECT_LT(size, 40);
  EXPECT_GE(size, 8);
  // The lines at the chosen size stand within 40 units, each within 110.
  const auto lines = t->Lines(size, 110);
  // The height of all lines together decides the fit. The extra 0.01 absorbs float rounding.
  EXPECT_LE(static_cast<float>(lines.size()) * Text::LineHeight(static_cast<float>(size)), 40.01f);
  for (const std::string& line : lines) EXPECT_LE(Text::Measure(line, static_cast<float>(size)), 110.0f) << line;
}

// Wrapped text fills its box as the font draws it: each line fits, the next
// word would not, and the renderer is handed those very lines at the size
// the box was laid out for, on a card scaled down to fit too.
TEST_F(UiTest, WrappedTextFillsItsBoxAsTheFontDrawsIt) {
  const std::shared_ptr<const Font> font = Font::Default();
  ASSERT_TRUE(font) << "the renderer's font is needed";
  RectTransform* card = Rect("Card", canvas, {0, 0}, {800, 400});
  // The scale changes the drawn size but must not change where lines break, which the end of this
  // test checks.
  card->SetLocalScale({0.75f, 0.75f, 1});
  RectTransform* r = Rect("Body", card, {0, 0}, {700, 350});
  auto* t = r->gameObject()->AddComponent<Text>();
  t->fontSize = 26;
  t->text = "settings.db - your progress and settings: coins, the levels unlocked on each track, the robots you "
            "own and the one you chose, the music and sound volumes, the graphics quality, the daily bonus row "
            "(which day you are on and when you last claimed), whether the welcome bonus was claimed, and your "
            "answer to the question about play events.";
  const auto lines = t->Lines(26, 700);
  // The loop checks fullness on lines that have a successor, so a text that did not wrap would
  // prove nothing.
  ASSERT_GE(lines.size(), 3u);
  std::string rest = t->text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_LE(font->Measure(lines[i], 26), 700.0f) << lines[i];
    // Removes the line and the space that the wrap swallowed. On the last line size + 1 is one
    // past the end, where substr would throw, hence the min.
    rest = rest.substr(std::min(rest.size(), lines[i].size() + 1));
    if (i + 1 < lines.size()) {
      // When no space is left, find returns npos and substr takes the whole remainder, which is
      // then the last word.
      const std::string withNext = lines[i] + " " + rest.substr(0, rest.find(' '));
      EXPECT_GT(font->Measure(withNext, 26), 700.0f) << withNext;
      // A full line: more than nine tenths of the box.
      EXPECT_GT(font->Measure(lines[i], 26), 630.0f) << lines[i];
    }
  }
  EXPECT_FLOAT_EQ(Text::LineHeight(26), font->LineHeight(26));
  engine.Frame();
  const OverlayQuad* drawn = nullptr;
  for (const UiDrawCommand& c : ui.drawList())
    if (c.graphic.get() == t) drawn = &c.quad;
  ASSERT_NE(drawn, nullptr);
  const float scale = canvasObject->GetComponent<Canvas>()->scaleFactor() * 0.75f;
  EXPECT_FLOAT_EQ(drawn->fontSize, 26.0f * scale);
  // At the reference size the canvas factor is 1, so the scale is 0.75: the font is drawn at 19.5
  // in a width of 525. Wrapping the drawn text with those numbers must give the same lines as 26
  // in 700.
  EXPECT_EQ(font->Lines(drawn->text, drawn->fontSize, 700.0f * scale, true), lines);
}

TEST_F(UiTest, AnchoredPositionFollowsAMovedLocalPosition) {
  RectTransform* r = Rect("Moved", canvas, {10, 20}, {50, 50});
  // Changing the anchors keeps the anchored position, so the element itself moves: the same (10,
  // 20) now counts from the top-right corner.
  r->SetAnchors({1, 1}, {1, 1});
  EXPECT_EQ(r->anchoredPosition(), Vector2(10, 20));
  r->SetLocalPosition({r->localPosition().x + 5, r->localPosition().y, 0});
  EXPECT_EQ(r->anchoredPosition(), Vector2(15, 20));
  // The layout works from the anchored position. Had the move not been written back to it, this
  // call would undo the 5 units.
  ui.Layout();
  EXPECT_EQ(r->anchoredPosition(), Vector2(15, 20));
  // A resized screen keeps the element at its anchor (top-right).
  Screen::SetResolution(1280, 1440, false);
  ui.Layout();
  const ironshift::Rect cr = static_cast<RectTransform*>(canvas)->rect();
  // The canvas is now about 1280 / 1.414 = 905 units wide, so its right edge went from 640 to
  // about 452.5 and the element followed it.
  EXPECT_NEAR(r->localPosition().x, cr.xMax() + 15.0f, 1e-3f);
}

}  // namespace
}  // namespace ironshift
