/*
 * Converts points between world, view, viewport and screen space, and keeps the list behind
 * allCameras() and main(). Both constructors enter the camera in one shared registry, which the
 * two lookups walk. The way to the screen runs through the view matrix, the projection and then
 * pixelRect(); the way back starts from pixelRect() and rebuilds the view-space point from the
 * field of view or the orthographic size. No matrix or size is cached here, so a changed field
 * takes effect on the next call.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/render/registry.h"
#include "engine/render/screen.h"

namespace ironshift {
namespace {

// Function-local, so it is built on first use, even by a camera constructed during static
// initialisation.
Registry<Camera>& Cameras() {
  static Registry<Camera> registry;
  return registry;
}

}  // namespace

Camera::Camera() { Cameras().Add(this); }

// The copy registers itself, since the registry holds an entry per object. lastRenderedFrame and
// lastRenderedBy are not copied, so the copy starts at -1 and null, as a camera that has not drawn
// yet.
Camera::Camera(const Camera& other) : Behaviour(other) {
  fieldOfView = other.fieldOfView;
  nearClipPlane = other.nearClipPlane;
  farClipPlane = other.farClipPlane;
  orthographic = other.orthographic;
  orthographicSize = other.orthographicSize;
  depth = other.depth;
  clearFlags = other.clearFlags;
  backgroundColor = other.backgroundColor;
  cullingMask = other.cullingMask;
  rect = other.rect;
  targetTexture = other.targetTexture;
  renderInterval = other.renderInterval;
  renderShadows = other.renderShadows;
  Cameras().Add(this);
}

// At least 1, so an empty rect reports one pixel rather than none.
int Camera::pixelWidth() const { return std::max(1, static_cast<int>(std::lround(pixelRect().width))); }
int Camera::pixelHeight() const { return std::max(1, static_cast<int>(std::lround(pixelRect().height))); }

Rect Camera::pixelRect() const {
  const float w = static_cast<float>(targetTexture ? targetTexture->width() : Screen::width);
  const float h = static_cast<float>(targetTexture ? targetTexture->height() : Screen::height);
  // The edges are clamped, not the width, which trims a rect hanging over the target: x 0.5 with
  // width 0.8 on 1920 pixels spans 960 to 1920.
  const float x0 = Mathf::Clamp01(rect.x), y0 = Mathf::Clamp01(rect.y);
  const float x1 = Mathf::Clamp01(rect.x + rect.width), y1 = Mathf::Clamp01(rect.y + rect.height);
  return Rect::MinMaxRect(x0 * w, y0 * h, x1 * w, y1 * h);
}

float Camera::aspect() const {
  const Rect r = pixelRect();
  // An empty rect counts as square, which keeps a zero or infinite aspect out of the projection.
  return r.height > 0.0f && r.width > 0.0f ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::projectionMatrix() const {
  const float a = aspect();
  if (orthographic)
    return Matrix4x4::Ortho(-orthographicSize * a, orthographicSize * a, -orthographicSize, orthographicSize,
                            nearClipPlane, farClipPlane);
  return Matrix4x4::Perspective(fieldOfView, a, nearClipPlane, farClipPlane);
}

Matrix4x4 Camera::cameraToWorldMatrix() const {
  const Transform* t = Require(transform(), "camera without a transform");
  // Scale is fixed at one, so a scaled object does not stretch the view and view-space z stays in
  // world units.
  return Matrix4x4::TRS(t->position(), t->rotation(), Vector3::one());
}

Matrix4x4 Camera::worldToCameraMatrix() const { return cameraToWorldMatrix().inverse(); }

Vector3 Camera::WorldToViewportPoint(Vector3 position) const {
  const Vector3 v = worldToCameraMatrix().MultiplyPoint3x4(position);
  const Vector4 clip = projectionMatrix() * Vector4(v.x, v.y, v.z, 1.0f);
  float w = clip.w;
  // A point in the camera's own plane has no projection; keep the result finite.
  if (std::fabs(w) < 1e-7f) w = w < 0.0f ? -1e-7f : 1e-7f;
  // z is the view-space depth, not the clip-space one, so ViewportToWorldPoint can take the result
  // back.
  return {(clip.x / w + 1.0f) * 0.5f, (clip.y / w + 1.0f) * 0.5f, v.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 p) const {
  const Rect r = pixelRect();
  return {r.x + p.x * r.width, r.y + p.y * r.height, p.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 p) const {
  const Rect r = pixelRect();
  // An axis without pixels gives 0 instead of a division by zero.
  return {r.width > 0 ? (p.x - r.x) / r.width : 0.0f, r.height > 0 ? (p.y - r.y) / r.height : 0.0f, p.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 position) const {
  return ViewportToScreenPoint(WorldToViewportPoint(position));
}

Vector3 Camera::ViewportToWorldPoint(Vector3 p) const {
  const float nx = p.x * 2.0f - 1.0f, ny = p.y * 2.0f - 1.0f;
  Vector3 view;
  if (orthographic) {
    view = {nx * orthographicSize * aspect(), ny * orthographicSize, p.z};
  } else {
    // Half the view's height at depth z is tanHalf * z: at 60 degrees and z 10 that is about 5.77,
    // so p.y 1 lands 5.77 above the axis. At z 0 every point falls on the eye.
    const float tanHalf = std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
    view = {nx * tanHalf * aspect() * p.z, ny * tanHalf * p.z, p.z};
  }
  return cameraToWorldMatrix().MultiplyPoint3x4(view);
}

Vector3 Camera::ScreenToWorldPoint(Vector3 p) const { return ViewportToWorldPoint(ScreenToViewportPoint(p)); }

Ray Camera::ViewportPointToRay(Vector3 p) const {
  if (orthographic) {
    const Vector3 origin = ViewportToWorldPoint({p.x, p.y, nearClipPlane});
    return Ray(origin, transform()->forward());
  }
  // Through the point on the plane one unit ahead, which is well conditioned
  // however small the near plane is.
  const Vector3 ahead = ViewportToWorldPoint({p.x, p.y, 1.0f});
  const Vector3 eye = transform()->position();
  const Vector3 dir = (ahead - eye).normalized();
  // ahead - eye reaches exactly one unit along forward, so scaling it by nearClipPlane puts the
  // origin on the near plane even off centre. The normalised dir would stop short of it there.
  return Ray(eye + (ahead - eye) * nearClipPlane, dir);
}

Ray Camera::ScreenPointToRay(Vector3 p) const { return ViewportPointToRay(ScreenToViewportPoint(p)); }

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  Cameras().ForEach([&](Camera* c) {
    if (c->isActiveAndEnabled()) out.push_back(c);
  });
  // Stable, so cameras of equal depth stay in creation order from call to call.
  std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  return out;
}

Camera* Camera::main() {
  Camera* found = nullptr;
  Cameras().ForEach([&](Camera* c) {
    // ForEach has no early exit; testing found keeps the first match.
    if (!found && c->isActiveAndEnabled() && c->CompareTag("MainCamera")) found = c;
  });
  return found;
}

void Camera::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("fieldOfView", fieldOfView);
  d.Field("nearClipPlane", nearClipPlane);
  d.Field("farClipPlane", farClipPlane);
  d.Field("orthographic", orthographic);
  d.Field("orthographicSize", orthographicSize);
  d.Field("depth", depth);
  d.Field("clearFlags", clearFlags);
  d.Field("backgroundColor", backgroundColor);
  d.Field("cullingMask", cullingMask);
  d.Field("targetTexture", targetTexture);
  d.Field("renderInterval", renderInterval);
  d.Field("renderShadows", renderShadows);
}

}  // namespace ironshift
