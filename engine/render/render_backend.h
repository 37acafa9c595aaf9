#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/matrix4x4.h"
#include "engine/math/rect.h"
#include "engine/math/vector2.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/text_anchor.h"

namespace ironshift {

// One camera's view as the backend draws it.
struct CameraView {
  const Camera* camera = nullptr;
  Matrix4x4 view;
  Matrix4x4 projection;
  Rect pixelRect;
  // Null for the screen.
  RenderTexture* target = nullptr;
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  Color backgroundColor;
  bool shadows = true;
};

// One renderer (one submesh of it) to draw in a view, in drawing order.
struct DrawItem {
  Renderer* renderer = nullptr;
  RendererKind kind = RendererKind::Mesh;
  Matrix4x4 model;
  const Mesh* mesh = nullptr;
  int submesh = 0;
  const Material* material = nullptr;
  float viewDepth = 0.0f;
};

// A textured quad (or a run of text in it) on the screen, in pixels from the
// bottom-left; what the UI and the immediate-mode GUI hand the backend.
IRONSHIFT_ENUM(OverlayFill, None, Horizontal, Vertical, Radial90, Radial180, Radial360);

struct OverlayQuad {
  // Bottom-left, top-left, top-right, bottom-right.
  Vector2 corners[4];
  Color color = Color::white();
  std::shared_ptr<const Texture> texture;  // null: untextured
  Rect uv{0, 0, 1, 1};
  // A filled image keeps only part of its quad.
  OverlayFill fill = OverlayFill::None;
  float fillAmount = 1.0f;
  int fillOrigin = 0;
  bool fillClockwise = true;
  // Text drawn in the quad, when not empty.
  std::string text;
  // A label's quad: only its glyphs are drawn, never the box.
  bool textOnly = false;
  // Only the ellipse inscribed in the quad is drawn (a round view of a map).
  bool ellipse = false;
  float fontSize = 14.0f;
  TextAnchor alignment = TextAnchor::UpperLeft;
};

struct RenderStats {
  int cameras = 0;
  int drawItems = 0;
  int triangles = 0;
  int lines = 0;
  int texts = 0;
  int overlayQuads = 0;
  int culled = 0;
};

// Where the frame goes: OpenGL when windowed, nothing headless. The render
// system calls BeginFrame, DrawView once per camera, DrawOverlay for the UI
// and the GUI, then EndFrame.
class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  virtual std::string name() const = 0;
  // False for a backend that draws nothing: it is handed no view's contents,
  // and the frame skips working them out.
  virtual bool drawsViews() const { return true; }
  virtual void BeginFrame(int width, int height) = 0;
  virtual void DrawView(const CameraView& view, std::span<const DrawItem> items) = 0;
  virtual void DrawOverlay(std::span<const OverlayQuad> quads) = 0;
  virtual void EndFrame() = 0;
  // Writes the last finished frame as PNG; false with a reason otherwise.
  virtual bool Screenshot(const std::string& path, std::string& error) = 0;
};

// The headless backend: draws nothing, and counts what it is asked to draw
// when told to count (culling every renderer for every camera each frame
// costs a headless run more than the rest of its frame).
class NullRenderBackend : public RenderBackend {
 public:
  std::string name() const override { return "null"; }
  bool drawsViews() const override { return countDraws; }
  bool countDraws = false;
  void BeginFrame(int width, int height) override;
  void DrawView(const CameraView& view, std::span<const DrawItem> items) override;
  void DrawOverlay(std::span<const OverlayQuad> quads) override;
  void EndFrame() override;
  bool Screenshot(const std::string& path, std::string& error) override;

  int frames = 0;
  int width = 0;
  int height = 0;
  // The frame being drawn, and the last one finished.
  RenderStats current;
  RenderStats lastFrame;
};

}  // namespace ironshift
