#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/render/render_backend.h"

namespace ironshift {

// The OpenGL 3.3 core renderer: lit meshes with the sun's shadow map, the
// sky, fog, lines, 3D text, particles, render textures and the UI overlay.
// Frames are drawn into an off-screen framebuffer, so screenshots read the
// same pixels windowed or headless; EndFrame copies the frame to the window
// when a present size is set.
class GlRenderBackend final : public RenderBackend {
 public:
  // Needs an OpenGL 3.3 core context current on this thread; null with the
  // reason otherwise.
  static std::unique_ptr<GlRenderBackend> Create(std::string& error);
  ~GlRenderBackend() override;

  std::string name() const override { return "opengl"; }
  void BeginFrame(int width, int height) override;
  void DrawView(const CameraView& view, std::span<const DrawItem> items) override;
  void DrawOverlay(std::span<const OverlayQuad> quads) override;
  void EndFrame() override;
  bool Screenshot(const std::string& path, std::string& error) override;

  // The window's drawable size the frame is copied to; 0 keeps frames off screen.
  void SetPresentSize(int width, int height);
  // The sun's shadow map: off, or its edge in texels.
  bool shadows = true;
  int shadowMapSize = 2048;
  // Half the side of the square the shadow map covers, centred ahead of the camera.
  float shadowExtent = 90.0f;

  const RenderStats& lastFrame() const;
  int drawCallsLastFrame() const;
  // The widest and tallest frame this GL implementation can draw into.
  int maxFrameSize() const;
  // Meshes, skinned buffers, textures and render targets copied to the GL.
  std::size_t cachedCopies() const;
  // The last finished frame's pixels, RGBA rows from the bottom.
  std::vector<uint8_t> ReadPixels(int& width, int& height);
  // Waits until the GPU has drawn everything asked of it (benchmarks).
  void Finish();

 private:
  GlRenderBackend();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The renderer's floor for benchmarks: given triangles in one buffer, drawn
// with one call and a flat shader into an off-screen frame.
class GlFlatBatch {
 public:
  static std::unique_ptr<GlFlatBatch> Create(const std::vector<Vector3>& triangles, int width, int height,
                                             std::string& error);
  ~GlFlatBatch();
  void Draw(const Matrix4x4& viewProjection);
  void Finish();

 private:
  GlFlatBatch() = default;
  unsigned program_ = 0, vao_ = 0, vbo_ = 0, fbo_ = 0, color_ = 0, depth_ = 0;
  int count_ = 0, width_ = 0, height_ = 0, viewProjection_ = -1;
};

}  // namespace ironshift
