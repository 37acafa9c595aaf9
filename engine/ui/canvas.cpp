/*
 * Works out how many screen pixels one canvas unit covers, keeps each canvas's rectangle sized to
 * the screen through that factor, and lists the canvases to draw. Construction puts a canvas in a
 * shared registry, which rootCanvases later filters and sorts. The scale factor feeds the size,
 * and Refresh writes that size to the rectangle. The group walk at the end stands apart: it folds
 * group settings from an object up through its parents.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/registry.h"
#include "engine/render/screen.h"
#include "engine/ui/rect_transform.h"

namespace ironshift {
namespace {

// A static inside a function is built on first use, so the registry exists before the first canvas
// adds itself.
Registry<Canvas>& Canvases() {
  static Registry<Canvas> registry;
  return registry;
}

}  // namespace

Canvas::Canvas() { Canvases().Add(this); }

// Written out so that the copy registers itself too; a defaulted copy would never show up in
// rootCanvases. A new field must be added to this list, or copies get its default.
Canvas::Canvas(const Canvas& other)
    : Behaviour(other),
      renderMode(other.renderMode),
      sortingOrder(other.sortingOrder),
      scaleMode(other.scaleMode),
      referenceResolution(other.referenceResolution),
      screenMatchMode(other.screenMatchMode),
      matchWidthOrHeight(other.matchWidthOrHeight),
      constantScaleFactor(other.constantScaleFactor) {
  Canvases().Add(this);
}

float Canvas::scaleFactor() const {
  if (scaleMode == CanvasScaleMode::ConstantPixelSize) return constantScaleFactor > 0.0f ? constantScaleFactor : 1.0f;
  if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f) return 1.0f;
  // With a 1280x720 reference and a 2560x720 screen, w is 1 and h is 0: Expand gives 1, Shrink
  // gives 2, and an even match gives 2^0.5, about 1.41. The floor of one pixel keeps log2 away
  // from zero.
  const float w = std::log2(static_cast<float>(std::max(1, Screen::width)) / referenceResolution.x);
  const float h = std::log2(static_cast<float>(std::max(1, Screen::height)) / referenceResolution.y);
  if (screenMatchMode == ScreenMatchMode::Expand) return std::exp2(std::min(w, h));
  if (screenMatchMode == ScreenMatchMode::Shrink) return std::exp2(std::max(w, h));
  return std::exp2(Mathf::Lerp(w, h, matchWidthOrHeight));
}

Vector2 Canvas::size() const {
  return Vector2(static_cast<float>(Screen::width), static_cast<float>(Screen::height)) / scaleFactor();
}

bool Canvas::isRootCanvas() const {
  for (const Transform* t = transform()->parent(); t; t = t->parent())
    if (auto* c = t->gameObject()->GetComponent<Canvas>(); c && c->enabled()) return false;
  return true;
}

RectTransform* Canvas::rectTransform() const { return ComponentCast<RectTransform>(transform()); }

void Canvas::Refresh() {
  RectTransform* rt = rectTransform();
  if (!rt) {
    // Remembers the last canvas reported, so repeated calls on it log once and not every frame.
    static Ref<Canvas> reported;
    if (reported != this) {
      reported = Ref<Canvas>(this);
      Log::ErrorF("canvas on ", gameObject()->name, " has a plain transform; make its object with a RectTransform");
    }
    return;
  }
  const Vector2 s = size();
  // With both anchors on one point, the size delta is the whole size. Each setter runs only on a
  // difference, so a settled canvas is not written again.
  if (rt->anchorMin() != Vector2(0, 0) || rt->anchorMax() != Vector2(0, 0)) rt->SetAnchors({0, 0}, {0, 0});
  if (rt->pivot() != Vector2(0.5f, 0.5f)) rt->SetPivot({0.5f, 0.5f});
  if (rt->sizeDelta() != s) rt->SetSizeDelta(s);
}

std::vector<Canvas*> Canvas::rootCanvases() {
  std::vector<Canvas*> out;
  Canvases().ForEach([&](Canvas* c) {
    if (c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c);
  });
  // The sort must be stable: canvases with equal sortingOrder keep their registry order.
  std::stable_sort(out.begin(), out.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

void Canvas::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("renderMode", renderMode);
  d.Field("sortingOrder", sortingOrder);
  d.Field("scaleMode", scaleMode);
  d.Field("referenceResolution", referenceResolution);
  d.Field("screenMatchMode", screenMatchMode);
  d.Field("matchWidthOrHeight", matchWidthOrHeight);
  d.Property<float>("scaleFactor", [this] { return scaleFactor(); });
}

void CanvasGroup::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("alpha", alpha);
  d.Field("interactable", interactable);
  d.Field("blocksRaycasts", blocksRaycasts);
  d.Field("ignoreParentGroups", ignoreParentGroups);
}

GroupState GroupStateOf(const Component* c) {
  GroupState s;
  for (const Transform* t = c->transform(); t; t = t->parent()) {
    bool stop = false;
    for (CanvasGroup* g : t->gameObject()->GetComponents<CanvasGroup>()) {
      if (!g->enabled()) continue;
      s.alpha *= g->alpha;
      s.interactable = s.interactable && g->interactable;
      s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
      stop = stop || g->ignoreParentGroups;
    }
    // Tested after the inner loop, so every enabled group on this object counts even when the
    // first one ignores its parents. A disabled group adds neither its values nor its stop.
    if (stop) break;
  }
  return s;
}

}  // namespace ironshift
