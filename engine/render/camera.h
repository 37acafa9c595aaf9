#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/color.h"
#include "engine/math/matrix4x4.h"
#include "engine/math/rect.h"
#include "engine/math/vector3.h"
#include "engine/render/ray.h"
#include "engine/render/texture.h"

namespace ironshift {

IRONSHIFT_ENUM(CameraClearFlags, Skybox, SolidColor, Depth, Nothing);

// A view of the world: where it looks from (its transform), how (perspective
// or orthographic) and into what (the screen or a render texture).
//
// Viewport points run 0..1 from the bottom-left of the camera's rect, screen
// points are pixels from the bottom-left; z in both is the distance in front
// of the camera along its forward axis (negative behind it).
class Camera : public Behaviour {
 public:
  Camera();
  Camera(const Camera& other);
  ~Camera() override = default;

  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  bool orthographic = false;
  float orthographicSize = 5.0f;  // half the view's height in world units
  // Cameras draw in increasing depth; the larger depth is drawn on top.
  float depth = 0.0f;
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  Color backgroundColor{0.192f, 0.302f, 0.475f, 0.0f};
  // Layers (bits 0..31) this camera draws.
  int32_t cullingMask = -1;
  // Normalised viewport rect on the target.
  Rect rect{0, 0, 1, 1};
  // Draws into this texture instead of the screen when set.
  std::shared_ptr<RenderTexture> targetTexture;
  // A camera that draws into a texture may draw only every this many frames;
  // the texture keeps its last picture in between (a map need not be live).
  int renderInterval = 1;
  // Whether the sun's shadows are drawn in this view.
  bool renderShadows = true;
  // The frame and the backend this camera last drew in (the render stage's).
  int lastRenderedFrame = -1;
  const void* lastRenderedBy = nullptr;

  int pixelWidth() const;
  int pixelHeight() const;
  Rect pixelRect() const;
  float aspect() const;

  Matrix4x4 projectionMatrix() const;
  // World to view space (x right, y up, +z in front).
  Matrix4x4 worldToCameraMatrix() const;
  Matrix4x4 cameraToWorldMatrix() const;

  Vector3 WorldToViewportPoint(Vector3 position) const;
  Vector3 WorldToScreenPoint(Vector3 position) const;
  // z is the distance in front of the camera.
  Vector3 ViewportToWorldPoint(Vector3 position) const;
  Vector3 ScreenToWorldPoint(Vector3 position) const;
  Vector3 ScreenToViewportPoint(Vector3 position) const;
  Vector3 ViewportToScreenPoint(Vector3 position) const;
  // From the near plane through the point.
  Ray ViewportPointToRay(Vector3 position) const;
  Ray ScreenPointToRay(Vector3 position) const;

  // The first enabled camera on an active object tagged "MainCamera".
  static Camera* main();
  // Enabled cameras on active objects, by depth.
  static std::vector<Camera*> allCameras();
  static int allCamerasCount() { return static_cast<int>(allCameras().size()); }

  void Describe(Describer& d) override;
};

}  // namespace ironshift
