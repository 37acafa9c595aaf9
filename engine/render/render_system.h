#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/render_backend.h"

namespace ironshift {

// True when the box lies wholly outside one plane of the view-projection's
// clip volume (the cheap test renderers cull with).
bool OutsideView(const Matrix4x4& viewProjection, const Bounds& b);

// Something drawn over the cameras' views: the UI, the immediate-mode GUI.
class RenderLayer {
 public:
  virtual ~RenderLayer() = default;
  // At the start of the render stage, before anything is drawn.
  virtual void BeginRender() {}
  // After the cameras (the canvases).
  virtual void DrawOverlay(RenderBackend& backend) { (void)backend; }
  // After the OnGUI hooks (the immediate-mode GUI).
  virtual void DrawAfterGUI(RenderBackend& backend) { (void)backend; }
};

// The render stage: every enabled camera by depth, with the renderers it sees
// (enabled, active, on a layer in its culling mask, inside its view), then the
// overlay layers, handed to the backend.
class RenderSystem : public EngineSystem {
 public:
  explicit RenderSystem(std::unique_ptr<RenderBackend> backend = nullptr);
  // Installs the render system with the null backend when it is not there yet.
  static RenderSystem& Install(Engine& engine);
  static RenderSystem* Find();

  void OnInput() override;
  void OnRender() override;
  void OnAfterGUI() override;

  // Wall-clock seconds of the last whole frame: its update (from the input
  // stage to drawing), its drawing (cameras, UI and GUI), and from one frame's
  // start to the next.
  struct FrameTimes {
    double update = 0;
    double draw = 0;
    double frame = 0;
  };
  const FrameTimes& lastFrameTimes() const { return times_; }

  RenderBackend& backend() { return *backend_; }
  // Puts a backend in (null: the null backend) and hands back the one it replaces.
  std::unique_ptr<RenderBackend> SetBackend(std::unique_ptr<RenderBackend> backend);
  void AddLayer(RenderLayer* layer);
  void RemoveLayer(RenderLayer* layer);

  bool Screenshot(const std::string& path, std::string& error) { return backend_->Screenshot(path, error); }

  ~RenderSystem() override;

  // The last frame's views and what each drew, for tests and the debug overlay.
  struct ViewRecord {
    CameraView view;
    int32_t cullingMask = -1;
    std::vector<DrawItem> items;
  };
  const std::vector<ViewRecord>& lastViews() const;
  int culledLastFrame() const;

  // Collects what camera would draw, in order: opaque front to back, then
  // transparent back to front.
  static std::vector<DrawItem> Collect(const Camera& camera, const Matrix4x4& viewProjection, int* culled);
  // The same from a view's matrices and layers.
  static std::vector<DrawItem> Collect(int32_t cullingMask, const Matrix4x4& view, const Matrix4x4& viewProjection,
                                       int* culled);

  // A frame drawn by a backend that draws nothing leaves its views' contents
  // and the renderers' visibility to be worked out when first asked for.
  void ResolveVisibility() const;

 private:
  std::unique_ptr<RenderBackend> backend_;
  std::vector<RenderLayer*> layers_;
  mutable std::vector<ViewRecord> views_;
  mutable int culled_ = 0;
  mutable bool visibilityPending_ = false;
  FrameTimes times_;
  double frameStart_ = -1, drawStart_ = 0;
};

}  // namespace ironshift
