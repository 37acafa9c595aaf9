#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/math/vector2.h"

namespace ironshift {

class RectTransform;

IRONSHIFT_ENUM(RenderMode, ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace);
IRONSHIFT_ENUM(CanvasScaleMode, ConstantPixelSize, ScaleWithScreenSize);
// How a scaled canvas meets a screen of another shape: blend the width and
// height ratios by matchWidthOrHeight, or expand (the canvas is never smaller
// than the reference in either direction, so a layout made for the reference
// fits every screen), or shrink (never larger).
IRONSHIFT_ENUM(ScreenMatchMode, MatchWidthOrHeight, Expand, Shrink);

// The root of a screen-space UI, with its scaler: at the reference resolution
// one canvas unit is one pixel; elsewhere the canvas is scaled by the blend
// (in log space) of the width and height ratios that matchWidthOrHeight picks.
// Its object's transform must be a RectTransform; the UI system sizes it to
// the screen every frame. Canvases draw in increasing sortingOrder.
class Canvas : public Behaviour {
 public:
  Canvas();
  Canvas(const Canvas& other);

  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  int sortingOrder = 0;
  CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
  Vector2 referenceResolution{1280, 720};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  // 0 follows the width, 1 the height.
  float matchWidthOrHeight = 0.5f;
  float constantScaleFactor = 1.0f;

  float scaleFactor() const;
  // The canvas in canvas units.
  Vector2 size() const;
  Vector2 ScreenToCanvas(Vector2 screenPoint) const { return screenPoint / scaleFactor(); }
  Vector2 CanvasToScreen(Vector2 canvasPoint) const { return canvasPoint * scaleFactor(); }
  // A canvas with no enabled canvas above it.
  bool isRootCanvas() const;
  RectTransform* rectTransform() const;

  // Sizes the root rectangle to the screen.
  void Refresh();

  // Enabled root canvases on active objects, by sortingOrder then creation.
  static std::vector<Canvas*> rootCanvases();

  void Describe(Describer& d) override;
};

// Alpha, interactable and blocks-input for a subtree of UI. Groups multiply
// down the hierarchy until one that ignores its parents.
class CanvasGroup : public Behaviour {
 public:
  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  void Describe(Describer& d) override;
};

// The combined effect of every group above (and on) an object.
struct GroupState {
  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;
};
GroupState GroupStateOf(const Component* c);

}  // namespace ironshift
