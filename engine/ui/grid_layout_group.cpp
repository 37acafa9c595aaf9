/*
 * Lays out the active children of a rectangle in a grid of equal cells. One pass gathers the
 * children, settles the column and row counts, aligns the block they use, then places each child.
 * Nothing is kept between calls, and each pass overwrites the children's anchors, size and
 * position. Corner and alignment enums are decoded by arithmetic, so the order of their values
 * matters.
 */
#include "engine/ui/grid_layout_group.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"

namespace ironshift {

void RectOffset::Describe(Describer& d) {
  d.Field("left", left);
  d.Field("right", right);
  d.Field("top", top);
  d.Field("bottom", bottom);
}

void GridLayoutGroup::SetLayout() {
  const auto* self = ComponentCast<RectTransform>(transform());
  if (!self) return;
  std::vector<RectTransform*> children;
  // Inactive children and those with a plain transform take no cell, so the others close up.
  for (Transform* t : transform()->children())
    if (auto* rt = ComponentCast<RectTransform>(t); rt && rt->gameObject()->activeSelf()) children.push_back(rt);
  const int n = static_cast<int>(children.size());
  if (n == 0) return;

  const Rect r = self->rect();
  const float padX = static_cast<float>(padding.left + padding.right);
  const float padY = static_cast<float>(padding.top + padding.bottom);
  // n cells need n - 1 gaps, so adding one gap to the space allows a plain division: 320 wide with
  // cells of 100 and gaps of 10 gives 330 / 110 = 3. The 0.001 stops rounding from losing an exact
  // fit.
  auto fitting = [](float space, float cell, float gap) {
    const float step = cell + gap;
    return step > 0.0f ? std::max(1, static_cast<int>(std::floor((space + gap + 0.001f) / step))) : 1;
  };
  const int safeCount = std::max(1, constraintCount);
  int cellsX = 1, cellsY = 1;
  if (constraint == GridConstraint::FixedColumnCount) {
    cellsX = safeCount;
    // Rounds up: 7 children in 3 columns need 3 rows.
    cellsY = (n + cellsX - 1) / cellsX;
  } else if (constraint == GridConstraint::FixedRowCount) {
    cellsY = safeCount;
    cellsX = (n + cellsY - 1) / cellsY;
  } else {
    cellsX = fitting(r.width - padX, cellSize.x, spacing.x);
    cellsY = fitting(r.height - padY, cellSize.y, spacing.y);
  }

  // The remainder picks the right side and the quotient the bottom, so value 3 flips both.
  const int cornerX = static_cast<int>(startCorner) % 2;
  const int cornerY = static_cast<int>(startCorner) / 2;
  int perMain, actualX, actualY;
  if (startAxis == GridAxis::Horizontal) {
    perMain = cellsX;
    // Limits the counts to cells in use: 3 children with room for 5 columns make a block 3 wide,
    // and that block is what gets aligned.
    actualX = std::clamp(cellsX, 1, n);
    actualY = std::clamp(cellsY, 1, (n + perMain - 1) / perMain);
  } else {
    perMain = cellsY;
    actualY = std::clamp(cellsY, 1, n);
    actualX = std::clamp(cellsX, 1, (n + perMain - 1) / perMain);
  }
  const Vector2 required(static_cast<float>(actualX) * cellSize.x + static_cast<float>(actualX - 1) * spacing.x,
                         static_cast<float>(actualY) * cellSize.y + static_cast<float>(actualY - 1) * spacing.y);
  // Reads the alignment as a 3 by 3 table: value 5 gives 1.0 across and 0.5 down.
  const float alignX = static_cast<float>(static_cast<int>(childAlignment) % 3) * 0.5f;
  const float alignY = static_cast<float>(static_cast<int>(childAlignment) / 3) * 0.5f;
  // Offsets from the top-left corner, x right and y down.
  const Vector2 start(static_cast<float>(padding.left) + (r.width - padX - required.x) * alignX,
                      static_cast<float>(padding.top) + (r.height - padY - required.y) * alignY);

  for (int i = 0; i < n; ++i) {
    int x = startAxis == GridAxis::Horizontal ? i % perMain : i / perMain;
    int y = startAxis == GridAxis::Horizontal ? i / perMain : i % perMain;
    // Mirrors within the used block, so with 3 columns x = 0 becomes 2.
    if (cornerX == 1) x = actualX - 1 - x;
    if (cornerY == 1) y = actualY - 1 - y;
    RectTransform* c = children[static_cast<std::size_t>(i)];
    const float left = start.x + (cellSize.x + spacing.x) * static_cast<float>(x);
    const float top = start.y + (cellSize.y + spacing.y) * static_cast<float>(y);
    c->SetAnchors({0, 1}, {0, 1});
    c->SetSizeDelta(cellSize);
    // The position is that of the pivot, with y upward from the top-left anchor. With left 10, top
    // 20, a 100x40 cell and a centred pivot it is (60, -40).
    c->SetAnchoredPosition({left + cellSize.x * c->pivot().x, -(top + cellSize.y * (1.0f - c->pivot().y))});
  }
}

void GridLayoutGroup::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("padding", padding);
  d.Field("cellSize", cellSize);
  d.Field("spacing", spacing);
  d.Field("startCorner", startCorner);
  d.Field("startAxis", startAxis);
  d.Field("childAlignment", childAlignment);
  d.Field("constraint", constraint);
  d.Field("constraintCount", constraintCount);
}

}  // namespace ironshift
