/*
 * Scrolls a grid of cells in a viewport by finger, mouse or wheel. Each Update first lets
 * TrackPointer turn a press into a drag, then applies the wheel or the glide, clamps offset to
 * range() and moves the content; FadeCells and PlaceThumb follow because they depend on the final
 * position. offset is the distance scrolled from the top, in canvas units, and pointer positions
 * are converted to the same units before use.
 */
#include "game/frontend/level_selection/grid_scroll.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/math/mathf.h"

namespace ironshift {

namespace {

RectTransform* RectOf(const Component* c) { return ComponentCast<RectTransform>(c->transform()); }

// Bottom and top of a rectangle in its root canvas's units.
Vector2 Span(const RectTransform* rt) {
  Vector2 c[4];
  rt->GetCanvasCorners(c);
  return {std::min(c[0].y, c[1].y), std::max(c[0].y, c[1].y)};
}

}  // namespace

float GridScroll::ContentHeight() const {
  const GridLayoutGroup* g = grid.get();
  if (!g) return content ? content->rect().height : 0.0f;
  int cells = 0;
  // Hidden cells are left out, so they add no height.
  for (Transform* child : g->transform()->children())
    if (child->gameObject()->activeSelf()) ++cells;
  const int columns = std::max(1, g->constraintCount);
  // Rounds up: 10 cells in 3 columns give (10 + 2) / 3 = 4 rows.
  const int rows = (cells + columns - 1) / columns;
  // With no rows, the sum below would take away one spacing.
  if (rows == 0) return static_cast<float>(g->padding.top + g->padding.bottom);
  // Four rows of 100 with a spacing of 10 give 400 + 30 = 430, plus the padding.
  return static_cast<float>(g->padding.top + g->padding.bottom) + static_cast<float>(rows) * g->cellSize.y +
         static_cast<float>(rows - 1) * g->spacing.y;
}

float GridScroll::range() const {
  const RectTransform* view = RectOf(this);
  // Content shorter than the view gives 0, which pins the list at the top.
  return view ? std::max(0.0f, ContentHeight() - view->rect().height) : 0.0f;
}

// Follows only the pointer that made the press. False means that it is up or gone, which
// TrackPointer treats as letting go.
bool GridScroll::PointerAt(Vector2& canvasPoint) const {
  const Canvas* canvas = RectOf(this)->rootCanvas();
  if (!canvas) return false;
  if (pointer_ == kMouse) {
    if (!Input::GetMouseButton(0)) return false;
    const Vector3 m = Input::mousePosition();
    canvasPoint = canvas->ScreenToCanvas({m.x, m.y});
    return true;
  }
  for (const Touch& t : Input::touches())
    if (t.fingerId == pointer_ && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) {
      canvasPoint = canvas->ScreenToCanvas(t.position);
      return true;
    }
  return false;
}

bool GridScroll::Inside(Vector2 p) const {
  Vector2 c[4];
  RectOf(this)->GetCanvasCorners(c);
  return p.x >= std::min(c[0].x, c[2].x) && p.x <= std::max(c[0].x, c[2].x) && p.y >= std::min(c[0].y, c[2].y) &&
         p.y <= std::max(c[0].y, c[2].y);
}

void GridScroll::TrackPointer() {
  const Canvas* canvas = RectOf(this)->rootCanvas();
  if (!canvas) return;
  if (pointer_ == kNoPointer) {
    // Fingers are looked at before the mouse. If several touch down inside the view in one frame,
    // the last one is followed.
    for (const Touch& t : Input::touches())
      if (t.phase == TouchPhase::Began && Inside(canvas->ScreenToCanvas(t.position))) {
        pointer_ = t.fingerId;
        pressAt_ = canvas->ScreenToCanvas(t.position);
      }
    if (pointer_ == kNoPointer && Input::GetMouseButtonDown(0)) {
      const Vector3 m = Input::mousePosition();
      const Vector2 p = canvas->ScreenToCanvas({m.x, m.y});
      if (Inside(p)) {
        pointer_ = kMouse;
        pressAt_ = p;
      }
    }
    // A press catches a gliding list by stopping it, and remembers the offset from which the drag
    // is measured.
    if (pointer_ != kNoPointer) {
      pressOffset_ = offset;
      velocity_ = 0.0f;
    }
    return;
  }
  Vector2 at;
  if (!PointerAt(at)) {
    // Let go: a drag glides on; the buttons answer again from the next press.
    pointer_ = kNoPointer;
    dragging = false;
    if (CanvasGroup* g = contentGroup.get()) g->interactable = true;
    return;
  }
  const float moved = at.y - pressAt_.y;
  // Up to the threshold the press still belongs to the button under it; past it the content stops
  // being interactable, so a drag does not end as a click.
  if (!dragging && std::abs(moved) > dragThreshold) {
    dragging = true;
    if (CanvasGroup* g = contentGroup.get()) g->interactable = false;
  }
  if (dragging) {
    const float before = offset;
    // Measured from the press rather than added up per frame: a press at offset 200 that has moved
    // 50 gives 250.
    offset = pressOffset_ + moved;
    const float dt = Time::unscaledDeltaTime;
    // The last frame's speed carries over into the glide. A zero time step is skipped because it
    // would divide by zero.
    if (dt > 0.0f) velocity_ = (offset - before) / dt;
  }
}

void GridScroll::Update() {
  TrackPointer();
  // Unscaled time keeps the list gliding while the game's time scale is zero.
  const float dt = Time::unscaledDeltaTime;
  const float wheel = Input::GetAxis("Mouse ScrollWheel");
  if (wheel != 0.0f) {
    // Turning the wheel away from you goes back up the list.
    offset -= wheel * wheelStep;
    velocity_ = 0.0f;
  } else if (!dragging && velocity_ != 0.0f) {
    offset += velocity_ * dt;
    // The decay follows elapsed time, not the frame count: with a deceleration of 2, half a second
    // leaves about 37 percent of the speed.
    velocity_ *= std::exp(-deceleration * dt);
    // The decay alone would only creep towards zero, so a slow glide is ended here.
    if (std::abs(velocity_) < 5.0f) velocity_ = 0.0f;
  }
  const float top = range();
  // Has to precede the clamp, after which an overshoot could no longer be seen and the glide would
  // keep pushing at the end.
  if (offset < 0.0f || offset > top) velocity_ = 0.0f;
  offset = Mathf::Clamp(offset, 0.0f, top);
  if (RectTransform* c = content.get()) {
    c->SetSizeDelta({c->sizeDelta().x, ContentHeight()});
    c->SetAnchoredPosition({c->anchoredPosition().x, offset});
  }
  FadeCells();
  PlaceThumb();
}

void GridScroll::FadeCells() {
  if (!content) return;
  const Vector2 view = Span(RectOf(this));
  for (Transform* child : content->children()) {
    auto* cell = ComponentCast<RectTransform>(child);
    CanvasGroup* group = child->gameObject()->GetComponent<CanvasGroup>();
    if (!cell || !group) continue;
    const Vector2 span = Span(cell);
    // The floor of 1 keeps a cell of no height from dividing by zero.
    const float height = std::max(span.y - span.x, 1.0f);
    const float shown = std::max(0.0f, std::min(span.y, view.y) - std::max(span.x, view.x)) / height;
    // Invisible up to 30 percent shown and solid from 95. A cell 100 high with 60 in view has
    // shown 0.6, which gives an alpha of about 0.44 and, being under 0.8, takes no presses.
    group->alpha = Mathf::SmoothStep(0.0f, 1.0f, Mathf::InverseLerp(0.3f, 0.95f, shown));
    group->blocksRaycasts = shown > 0.8f;
  }
}

void GridScroll::PlaceThumb() {
  RectTransform* t = thumb.get();
  if (!t) return;
  const float top = range();
  t->gameObject()->SetActive(top > 0.0f);
  const auto* track = ComponentCast<RectTransform>(t->parent());
  // Also keeps the division by top below from meeting zero.
  if (top <= 0.0f || !track) return;
  const float free = std::max(0.0f, track->rect().height - t->rect().height);
  // Negative because the thumb moves down as offset grows: a track of 300 and a thumb of 60 leave
  // 240 free, so halfway through the range it sits at -120.
  t->SetAnchoredPosition({t->anchoredPosition().x, -free * offset / top});
}

void GridScroll::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("content", content);
  d.Field("grid", grid);
  d.Field("contentGroup", contentGroup);
  d.Field("thumb", thumb);
  d.Field("wheelStep", wheelStep);
  d.Field("dragThreshold", dragThreshold);
  d.Field("deceleration", deceleration);
  d.Field("offset", offset);
  d.Field("dragging", dragging);
  d.Property<float>("range", [this] { return range(); });
}

}  // namespace ironshift
