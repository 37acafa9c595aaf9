#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/engine.h"
#include "engine/math/matrix4x4.h"
#include "engine/math/rect.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

namespace ironshift {

class InputSystem;

// One entry of the UI draw list: what the backend draws for a graphic, in
// drawing order (canvases by sort order, then hierarchy order).
struct UiDrawCommand {
  Ref<Graphic> graphic;
  const Canvas* canvas = nullptr;
  OverlayQuad quad;  // corners in screen pixels, y up
};

// Lays out the canvases, hit-tests pointers against their graphics and
// dispatches presses, drags and clicks (in the input stage, before the named
// inputs are computed, so an on-screen button counts on the frame it is
// pressed), and hands the canvases and the immediate-mode GUI to the backend.
class UiSystem : public EngineSystem, public RenderLayer {
 public:
  // Installs the input and render systems too, in that order.
  static UiSystem& Install(Engine& engine);
  static UiSystem* Find();
  ~UiSystem() override;

  // Sizes canvases, runs grid layouts and places every rectangle; cheap to
  // call again.
  void Layout();
  // The topmost graphic a pointer at the screen point would hit (raycast
  // targets under groups that block), or null.
  Graphic* Raycast(Vector2 screenPoint);
  // Every hit graphic, topmost first.
  std::vector<Graphic*> RaycastAll(Vector2 screenPoint);
  // The element a hit graphic passes pointer events to: the nearest pointer
  // target on it or above it.
  static PointerTarget* HandlerOf(Graphic* g);

  // The UI as drawn: the last frame's draw list, or (headless, where
  // nothing is drawn) one made when asked for.
  const std::vector<UiDrawCommand>& drawList();

  void BeginRender() override;
  void OnBeforeGUIHook() override;
  void DrawOverlay(RenderBackend& backend) override;
  void DrawAfterGUI(RenderBackend& backend) override;

  // The input system's pointer hook.
  void DispatchPointers();

  // F3 shows a small readout of frames per second and frame time (update,
  // draw) over everything; F3 again hides it.
  bool frameReadout = false;
  // The readout's text of the last frame it was drawn.
  const std::string& frameReadoutText() const { return readoutText_; }

 private:
  struct Element {
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;
    Matrix4x4 toCanvas;
    Matrix4x4 fromCanvas;
    Rect rect;
    float alpha = 1.0f;
    bool blocks = true;
  };
  struct Pointer {
    Ref<PointerTarget> target;
    Vector2 pressPosition;
    // Where it is now.
    Vector2 position;
  };

  void LayoutCanvas(Canvas* canvas);
  void Visit(Transform* t, GroupState inherited, Canvas* canvas, const Matrix4x4& rootInverse, Vector2 rootMin);
  // What Layout does to the rectangles (canvas sizes, grids, anchored places)
  // without gathering what pointers can hit: the input stage's pass when no
  // pointer is down or moving, since the render stage lays the UI out anyway.
  void Place();
  void PlaceUnder(Transform* t);
  void Press(int id, Vector2 position);
  void Drag(int id, Vector2 position, Vector2 delta);
  void Release(int id, Vector2 position, Vector2 delta, bool canceled);
  // A held pointer whose control stopped taking touches lets it go; one with
  // no control presses the control under it that answers a held finger.
  void Rehold(int id, Pointer& p);
  PointerEventData EventFor(int id, Vector2 position, Vector2 delta, const PointerTarget* target) const;

  std::vector<Canvas*> canvases_;
  std::vector<Element> elements_;
  // False after Place: the hit list is gathered again before it is used.
  bool elementsCurrent_ = false;
  std::vector<UiDrawCommand> drawList_;
  bool drawListStale_ = false;
  void BuildDrawList();
  std::vector<OverlayQuad> quads_;
  std::unordered_map<int, Pointer> pointers_;
  InputSystem* input_ = nullptr;
  RenderSystem* render_ = nullptr;
  // Smoothed seconds: frame, update, draw.
  double readoutFrame_ = 0, readoutUpdate_ = 0, readoutDraw_ = 0;
  std::string readoutText_;
  void AddFrameReadout();
};

// What the scenario runner's click and the platform layer use.
class UiEvents {
 public:
  // Clicks the button (or toggle) as a pointer would: it must be active,
  // enabled and interactable, every UI group above it must allow interaction,
  // it must be on an enabled canvas and, when its centre is on screen, no
  // other element may cover that point. False with the reason otherwise.
  static bool Click(PointerTarget* target, std::string* reason = nullptr);
  // The first button or toggle on the object.
  static bool Click(GameObject* object, std::string* reason = nullptr);
  // Whether a click would go through, and why not.
  static bool CanClick(const PointerTarget* target, std::string* reason = nullptr);

  // A finger (or pointer id) at a screen point, taking effect in the next
  // input stage through the same dispatch as real touches.
  static void PointerDown(int pointerId, Vector2 screenPoint);
  static void PointerMove(int pointerId, Vector2 screenPoint);
  static void PointerUp(int pointerId, Vector2 screenPoint);
};

}  // namespace ironshift
