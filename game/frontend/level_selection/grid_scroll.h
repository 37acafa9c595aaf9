#pragma once

#include "engine/core/game_object.h"
#include "engine/math/vector2.h"
#include "engine/ui/canvas.h"
#include "engine/ui/grid_layout_group.h"
#include "engine/ui/rect_transform.h"

namespace ironshift {

// Scrolls a grid up and down inside the rectangle of its own object (the
// viewport): a finger or the mouse drags it and lets it glide, the wheel turns
// it. The grid hangs from the viewport's top and is as tall as its rows. Cells
// fade out towards the viewport's edges and take no press there; while the grid
// is being dragged its buttons take no click, so a drag never plays a level.
class GridScroll : public Behaviour {
 public:
  Ref<RectTransform> content;
  Ref<GridLayoutGroup> grid;
  // On the content: blocks its buttons during a drag.
  Ref<CanvasGroup> contentGroup;
  // A thumb riding its parent's height, hidden when all rows fit.
  Ref<RectTransform> thumb;
  float wheelStep = 40.0f;      // canvas units per unit of the wheel axis, each frame
  float dragThreshold = 12.0f;  // canvas units a press moves before it drags
  float deceleration = 5.0f;    // how fast a glide dies away, per second

  // How far the grid is scrolled from its top, in canvas units.
  float offset = 0.0f;
  bool dragging = false;

  // How far it can scroll: the grid's height beyond the viewport's.
  float range() const;
  void Update() override;
  void Describe(Describer& d) override;

 private:
  static constexpr int kNoPointer = -2;
  static constexpr int kMouse = -1;

  float ContentHeight() const;
  bool PointerAt(Vector2& canvasPoint) const;
  bool Inside(Vector2 canvasPoint) const;
  void TrackPointer();
  void FadeCells();
  void PlaceThumb();

  int pointer_ = kNoPointer;
  Vector2 pressAt_;
  float pressOffset_ = 0.0f;
  float velocity_ = 0.0f;
};

}  // namespace ironshift
