/*
 * Times whole engine frames with a touch-driven HUD on a canvas, and the same frames without it as
 * a floor. HudFrame sets the screen, installs the UI and, if asked, has BuildHud fill the canvas.
 * The pointer events are sent in both cases, so their cost is part of the floor too.
 */
#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/render/screen.h"
#include "engine/ui/ui.h"

namespace ironshift {
namespace {

// A HUD of 200 widgets: 40 panels under groups, each with a button, an image
// with a fill, a label and a slider; a finger presses and releases a button
// every other frame while another holds a joystick.
void BuildHud(Transform* canvas) {
  // The cast relies on CreateWith having given the object a RectTransform as its transform.
  auto rect = [](const char* name, Transform* parent, Vector2 pos, Vector2 size) {
    auto* rt = static_cast<RectTransform*>(GameObject::CreateWith<RectTransform>(name, parent)->transform());
    rt->SetAnchoredPosition(pos);
    rt->SetSizeDelta(size);
    return rt;
  };
  RectTransform* grid = rect("Grid", canvas, {0, 0}, {1200, 680});
  auto* layout = grid->gameObject()->AddComponent<GridLayoutGroup>();
  layout->cellSize = {140, 80};
  layout->spacing = {10, 10};
  // Panel, Fill, Label and Slider are four objects, so 50 rounds make the 200. Eight columns take
  // 8 × 140 + 7 × 10 = 1190 of the grid's 1200, and seven rows take 620 of its 680.
  for (int i = 0; i < 50; ++i) {
    RectTransform* panel = rect("Panel", grid, {0, 0}, {140, 80});
    panel->gameObject()->AddComponent<CanvasGroup>();
    auto* img = panel->gameObject()->AddComponent<Image>();
    auto* button = panel->gameObject()->AddComponent<Button>();
    button->targetGraphic = img;
    button->onClick.AddListener([] {});
    RectTransform* fill = rect("Fill", panel, {0, 20}, {120, 10});
    auto* fillImage = fill->gameObject()->AddComponent<Image>();
    fillImage->type = ImageType::Filled;
    fillImage->fillMethod = FillMethod::Horizontal;
    fillImage->SetFillAmount(0.5f);
    // Fill and label lie over the button's image, so they are kept from catching the press meant
    // for it.
    fillImage->raycastTarget = false;
    auto* text = rect("Label", panel, {0, 0}, {120, 20})->gameObject()->AddComponent<Text>();
    text->text = "Level";
    text->raycastTarget = false;
    RectTransform* sliderArea = rect("Slider", panel, {0, -25}, {120, 10});
    sliderArea->gameObject()->AddComponent<Image>();
    sliderArea->gameObject()->AddComponent<Slider>();
  }
  RectTransform* stick = rect("Stick", canvas, {-500, -250}, {160, 160});
  stick->gameObject()->AddComponent<Image>();
  stick->gameObject()->AddComponent<TouchJoystick>();
  RectTransform* knob = rect("Knob", stick, {0, 0}, {60, 60});
  knob->gameObject()->AddComponent<Image>()->raycastTarget = false;
  stick->gameObject()->GetComponent<TouchJoystick>()->knob = knob;
  rect("Pad", canvas, {300, 0}, {400, 400})->gameObject()->AddComponent<Image>()->raycastTarget = false;
}

void HudFrame(benchmark::State& state, bool withHud) {
  Screen::SetResolution(1920, 1080, false);
  Engine engine{EngineConfig{}};
  UiSystem& ui = UiSystem::Install(engine);
  if (withHud) {
    GameObject* canvasObject = GameObject::CreateWith<RectTransform>("Canvas");
    canvasObject->AddComponent<Canvas>();
    BuildHud(canvasObject->transform());
  }
  // One untimed frame before the first press, so the HUD has been through a frame when the finger
  // lands.
  engine.Frame();
  // With a centred anchor and 1.5 pixels per canvas unit, 960 - 500 × 1.5 = 210 and 540 - 250 ×
  // 1.5 = 165, the middle of the stick.
  UiEvents::PointerDown(0, {210, 165});
  int frame = 0;
  for (auto _ : state) {
    if (frame % 2 == 0)
      UiEvents::PointerDown(1, {200, 1000});
    else
      UiEvents::PointerUp(1, {200, 1000});
    // The holding finger shifts between x 210 and 216, so the pointer's position changes every
    // frame.
    UiEvents::PointerMove(0, {210.0f + static_cast<float>(frame % 7), 165});
    engine.Frame();
    ++frame;
  }
  state.counters["drawn"] = static_cast<double>(ui.drawList().size());
  // The resolution is static state that outlives this engine, so it is set again for whatever runs
  // next.
  Screen::SetResolution(1280, 720, false);
}

void BM_CanvasHud200(benchmark::State& state) { HudFrame(state, true); }
// The floor: the same frame with no UI at all.
void BM_CanvasEmptyFrame(benchmark::State& state) { HudFrame(state, false); }

BENCHMARK(BM_CanvasHud200)->Name("Canvas/Hud200")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CanvasEmptyFrame)->Name("Canvas/EmptyFrame")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ironshift
