/*
 * Computes a rectangle from its parent's rectangle and keeps the transform's local position in
 * step with it. Sizes are not cached: rect() asks the parent's rect(), which asks its own parent,
 * until a parent is no RectTransform. Setters run SyncLocalPosition before and after changing a
 * field, so a move made by other code is taken in first and the new position is written last. A
 * child follows a resized parent once SyncLocalPosition runs on that child.
 */
#include "engine/ui/rect_transform.h"

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"

namespace ironshift {

Vector2 RectTransform::ParentSize() const {
  const auto* p = ComponentCast<RectTransform>(parent());
  // A zero size cancels the anchors' share in rect(), leaving sizeDelta as the whole size.
  return p ? p->rect().size() : Vector2();
}

Vector2 RectTransform::AnchorReference() const {
  const auto* p = ComponentCast<RectTransform>(parent());
  if (!p) return {};
  const Rect pr = p->rect();
  // The pivot picks the point within the anchors' span: with anchors 0 and 0.5 on x, pivot 0 gives
  // 0 and pivot 1 gives 0.5. In a parent spanning -400 to 400 those are x = -400 and x = 0.
  const Vector2 a(Mathf::LerpUnclamped(anchorMin_.x, anchorMax_.x, pivot_.x),
                  Mathf::LerpUnclamped(anchorMin_.y, anchorMax_.y, pivot_.y));
  return {pr.x + pr.width * a.x, pr.y + pr.height * a.y};
}

Rect RectTransform::rect() const {
  const Vector2 ps = ParentSize();
  // With anchors 0 and 1 in a parent 800 wide, a sizeDelta of -20 gives a width of 780, and pivot
  // 0.5 then puts xMin at -390.
  const Vector2 size(ps.x * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x,
                     ps.y * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y);
  return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

// Say the last write was x = 15 against reference 10, so anchored_ is 5. If a tween then moves x
// to 18 while the reference becomes 30, anchored_ becomes 18 - 10 = 8 and x is written as 38.
// Subtracting the new reference instead would mistake the parent's change for part of the move.
void RectTransform::SyncLocalPosition() {
  const Vector3 local = localPosition();
  const Vector2 ref = AnchorReference();
  // A move by other code happened against the reference of the last write.
  if (local.x != lastWritten_.x || local.y != lastWritten_.y) anchored_ = Vector2(local.x, local.y) - lastReference_;
  const Vector2 want = ref + anchored_;
  lastWritten_ = want;
  lastReference_ = ref;
  if (want.x != local.x || want.y != local.y) SetLocalPosition({want.x, want.y, local.z});
}

// Reports a move not yet taken in by SyncLocalPosition, without changing any state.
Vector2 RectTransform::anchoredPosition() const {
  const Vector3 local = localPosition();
  if (local.x != lastWritten_.x || local.y != lastWritten_.y) return Vector2(local.x, local.y) - lastReference_;
  return anchored_;
}

void RectTransform::SetAnchorMin(Vector2 v) {
  SyncLocalPosition();
  anchorMin_ = v;
  SyncLocalPosition();
}
void RectTransform::SetAnchorMax(Vector2 v) {
  SyncLocalPosition();
  anchorMax_ = v;
  SyncLocalPosition();
}
void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
  SyncLocalPosition();
  anchorMin_ = min;
  anchorMax_ = max;
  SyncLocalPosition();
}
void RectTransform::SetPivot(Vector2 v) {
  SyncLocalPosition();
  pivot_ = v;
  SyncLocalPosition();
}
void RectTransform::SetAnchoredPosition(Vector2 v) {
  // Must come before the assignment: otherwise a pending outside move would be adopted by the
  // second call and overwrite v.
  SyncLocalPosition();
  anchored_ = v;
  SyncLocalPosition();
}
void RectTransform::SetSizeDelta(Vector2 v) {
  SyncLocalPosition();
  sizeDelta_ = v;
  SyncLocalPosition();
}

Vector2 RectTransform::offsetMin() const { return anchoredPosition() - Vector2::Scale(sizeDelta_, pivot_); }
Vector2 RectTransform::offsetMax() const {
  return anchoredPosition() + Vector2::Scale(sizeDelta_, Vector2(1, 1) - pivot_);
}

void RectTransform::SetOffsetMin(Vector2 v) {
  const Vector2 offset = v - offsetMin();
  SetSizeDelta(sizeDelta_ - offset);
  // Shifting by the share beyond the pivot keeps offsetMax fixed. With pivot 0.5, sizeDelta 100
  // and position 0, moving offsetMin from -50 to -30 gives sizeDelta 80 and position 10, so
  // offsetMax is still 50.
  SetAnchoredPosition(anchoredPosition() + Vector2::Scale(offset, Vector2(1, 1) - pivot_));
}

void RectTransform::SetOffsetMax(Vector2 v) {
  const Vector2 offset = v - offsetMax();
  SetSizeDelta(sizeDelta_ + offset);
  SetAnchoredPosition(anchoredPosition() + Vector2::Scale(offset, pivot_));
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
  const Vector2 ps = ParentSize();
  Vector2 s = sizeDelta_;
  // Solves rect() for sizeDelta: 300 wide under anchors 0 and 1 in an 800 wide parent needs -500.
  // The result holds for the parent's present size; a later resize changes the width again.
  if (axis == 0) s.x = size - ps.x * (anchorMax_.x - anchorMin_.x);
  if (axis == 1) s.y = size - ps.y * (anchorMax_.y - anchorMin_.y);
  SetSizeDelta(s);
}

void RectTransform::GetWorldCorners(Vector3 corners[4]) const {
  const Rect r = rect();
  const Matrix4x4& m = localToWorldMatrix();
  corners[0] = m.MultiplyPoint3x4({r.xMin(), r.yMin(), 0});
  corners[1] = m.MultiplyPoint3x4({r.xMin(), r.yMax(), 0});
  corners[2] = m.MultiplyPoint3x4({r.xMax(), r.yMax(), 0});
  corners[3] = m.MultiplyPoint3x4({r.xMax(), r.yMin(), 0});
}

Canvas* RectTransform::rootCanvas() const {
  Canvas* found = nullptr;
  // Walks the whole chain, this object included, overwriting found each time, so the outermost
  // enabled canvas wins.
  for (const Transform* t = this; t; t = t->parent())
    if (auto* c = t->gameObject()->GetComponent<Canvas>(); c && c->enabled()) found = c;
  return found;
}

void RectTransform::GetCanvasCorners(Vector2 corners[4]) const {
  Vector3 world[4];
  GetWorldCorners(world);
  const Canvas* canvas = rootCanvas();
  const auto* root = canvas ? ComponentCast<RectTransform>(canvas->transform()) : nullptr;
  if (!root) {
    for (int i = 0; i < 4; ++i) corners[i] = Vector2(world[i].x, world[i].y);
    return;
  }
  const Matrix4x4 inv = root->worldToLocalMatrix();
  const Rect rr = root->rect();
  for (int i = 0; i < 4; ++i) {
    const Vector3 p = inv.MultiplyPoint3x4(world[i]);
    // Moves the origin from the root's pivot to its bottom-left corner: with rr.x = -400, a point
    // at x = -100 becomes 300.
    corners[i] = Vector2(p.x - rr.x, p.y - rr.y);
  }
}

void RectTransform::PlaceAtScreenPoint(Vector2 pixels) {
  const Canvas* canvas = rootCanvas();
  const auto* root = canvas ? ComponentCast<RectTransform>(canvas->transform()) : nullptr;
  if (!root) {
    SetPosition(Vector3(pixels.x, pixels.y, 0.0f));
    return;
  }
  const Vector2 at = canvas->ScreenToCanvas(pixels);
  const Rect area = root->rect();
  SetPosition(root->TransformPoint(Vector3(area.x + at.x, area.y + at.y, 0.0f)));
}

Vector2 RectTransform::CanvasCenter() const {
  Vector2 c[4];
  GetCanvasCorners(c);
  // Opposite corners, so the midpoint holds for a rotated rectangle too.
  return (c[0] + c[2]) * 0.5f;
}

void RectTransform::Describe(Describer& d) {
  Transform::Describe(d);
  d.Property("anchorMin", &RectTransform::anchorMin, &RectTransform::SetAnchorMin);
  d.Property("anchorMax", &RectTransform::anchorMax, &RectTransform::SetAnchorMax);
  d.Property("pivot", &RectTransform::pivot, &RectTransform::SetPivot);
  d.Property("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::SetAnchoredPosition);
  d.Property("sizeDelta", &RectTransform::sizeDelta, &RectTransform::SetSizeDelta);
}

}  // namespace ironshift
