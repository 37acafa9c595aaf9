#pragma once

#include "engine/core/transform.h"
#include "engine/math/rect.h"
#include "engine/math/vector2.h"

namespace ironshift {

class Canvas;

// A transform that is a rectangle in its parent's rectangle: anchors (0..1 of
// the parent) with the pivot placed anchoredPosition from the anchors'
// reference point, and sizeDelta added to the anchors' span. Units are canvas
// units; the local position follows from these values and the parent's size,
// and a local position moved by other code (a tween) is taken back into
// anchoredPosition on the next layout.
class RectTransform : public Transform {
 public:
  RectTransform() = default;
  RectTransform(const RectTransform& other) = default;

  Vector2 anchorMin() const { return anchorMin_; }
  Vector2 anchorMax() const { return anchorMax_; }
  Vector2 pivot() const { return pivot_; }
  Vector2 anchoredPosition() const;
  Vector2 sizeDelta() const { return sizeDelta_; }
  void SetAnchorMin(Vector2 v);
  void SetAnchorMax(Vector2 v);
  void SetAnchors(Vector2 min, Vector2 max);
  void SetPivot(Vector2 v);
  void SetAnchoredPosition(Vector2 v);
  void SetSizeDelta(Vector2 v);
  // Edges from the anchors: lower-left and upper-right.
  Vector2 offsetMin() const;
  Vector2 offsetMax() const;
  void SetOffsetMin(Vector2 v);
  void SetOffsetMax(Vector2 v);
  // Sets the size along one axis (0 x, 1 y) whatever the anchors.
  void SetSizeWithCurrentAnchors(int axis, float size);

  // The rectangle in local space: its corner at -pivot × size.
  Rect rect() const;
  // Bottom-left, top-left, top-right, bottom-right in world space.
  void GetWorldCorners(Vector3 corners[4]) const;
  // The same in the root canvas's space (canvas units from its bottom-left).
  void GetCanvasCorners(Vector2 corners[4]) const;
  Vector2 CanvasCenter() const;
  // The root canvas this rectangle belongs to, if any.
  Canvas* rootCanvas() const;
  // Moves the pivot onto a screen point (pixels from the bottom left): the
  // canvas counts in its own units, from its middle, so a point is placed
  // through the root canvas's scale and rectangle. Without a canvas the
  // pixels are taken as they are.
  void PlaceAtScreenPoint(Vector2 pixels);

  // Writes the local position from the anchored position (or adopts a local
  // position moved by someone else).
  void SyncLocalPosition();

  void Describe(Describer& d) override;

 private:
  Vector2 AnchorReference() const;
  Vector2 ParentSize() const;

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 anchored_{0, 0};
  Vector2 sizeDelta_{100, 100};
  Vector2 lastWritten_{0, 0};
  Vector2 lastReference_{0, 0};
};

}  // namespace ironshift
