#pragma once

#include "engine/core/component.h"
#include "engine/math/vector2.h"
#include "engine/render/text_anchor.h"

namespace ironshift {

struct RectOffset {
  int left = 0, right = 0, top = 0, bottom = 0;
  void Describe(Describer& d);
};

IRONSHIFT_ENUM(GridCorner, UpperLeft, UpperRight, LowerLeft, LowerRight);
IRONSHIFT_ENUM(GridAxis, Horizontal, Vertical);
IRONSHIFT_ENUM(GridConstraint, Flexible, FixedColumnCount, FixedRowCount);

// Places its active children in a grid of equal cells, filling rows (or
// columns) from the start corner; the block of cells is aligned in the
// padded rectangle by childAlignment. The UI system lays it out every frame.
class GridLayoutGroup : public Behaviour {
 public:
  RectOffset padding;
  Vector2 cellSize{100, 100};
  Vector2 spacing{0, 0};
  GridCorner startCorner = GridCorner::UpperLeft;
  GridAxis startAxis = GridAxis::Horizontal;
  TextAnchor childAlignment = TextAnchor::UpperLeft;
  GridConstraint constraint = GridConstraint::Flexible;
  int constraintCount = 2;

  void SetLayout();
  void Describe(Describer& d) override;
};

}  // namespace ironshift
