/*
 * Tallies the work it is handed instead of drawing it. BeginFrame zeroes the counters, the draw
 * calls add to them, and EndFrame copies them to lastFrame, so a half-counted frame stays out of
 * it.
 */
#include "engine/render/render_backend.h"

namespace ironshift {

void NullRenderBackend::BeginFrame(int w, int h) {
  width = w;
  height = h;
  current = RenderStats{};
}

void NullRenderBackend::DrawView(const CameraView& view, std::span<const DrawItem> items) {
  ++current.cameras;
  if (view.target) ++view.target->framesRendered;
  for (const DrawItem& item : items) {
    ++current.drawItems;
    if (item.kind == RendererKind::Line) ++current.lines;
    if (item.kind == RendererKind::Text) ++current.texts;
    // The index list holds three entries per triangle, so 36 indices add 12.
    if (item.mesh) current.triangles += static_cast<int>(item.mesh->GetTriangles(item.submesh).size() / 3);
  }
}

void NullRenderBackend::DrawOverlay(std::span<const OverlayQuad> quads) {
  current.overlayQuads += static_cast<int>(quads.size());
  for (const OverlayQuad& q : quads)
    if (!q.text.empty()) ++current.texts;
}

void NullRenderBackend::EndFrame() {
  lastFrame = current;
  ++frames;
}

bool NullRenderBackend::Screenshot(const std::string& path, std::string& error) {
  error = "cannot write " + path + ": no renderer in this build (headless null backend)";
  return false;
}

}  // namespace ironshift
