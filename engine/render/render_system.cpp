/*
 * Turns the scene's renderers into one ordered draw list per camera and hands each list to the
 * backend. OnInput stamps the frame's start, OnRender draws the cameras and overlays, and
 * OnAfterGUI finishes the frame, so they must run in that order. When the backend draws no views,
 * only the camera records are kept, and culling waits until isVisible, lastViews or
 * culledLastFrame asks for it through ResolveVisibility.
 */
#include "engine/render/render_system.h"

#include <algorithm>
#include <chrono>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/render/screen.h"

namespace ironshift {

namespace {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// Counts the box corners beyond each of the six clip planes and rejects the box only when all
// eight are beyond the same one. With w = 1, a box spanning x from -3 to 3 has four corners past
// the left and four past the right, so it is kept.
bool OutsideView(const Matrix4x4& viewProjection, const Bounds& b) {
  const Vector3 lo = b.min(), hi = b.max();
  int outside[6] = {0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 8; ++i) {
    const Vector4 c = viewProjection * Vector4((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z, 1);
    outside[0] += c.x < -c.w;
    outside[1] += c.x > c.w;
    outside[2] += c.y < -c.w;
    outside[3] += c.y > c.w;
    outside[4] += c.z < -c.w;
    outside[5] += c.z > c.w;
  }
  for (int n : outside)
    if (n == 8) return true;
  return false;
}

RenderSystem::RenderSystem(std::unique_ptr<RenderBackend> backend)
    : backend_(backend ? std::move(backend) : std::make_unique<NullRenderBackend>()) {}

RenderSystem& RenderSystem::Install(Engine& engine) { return engine.GetOrAddSystem<RenderSystem>(); }

RenderSystem* RenderSystem::Find() { return Engine::Exists() ? Engine::Current().GetSystem<RenderSystem>() : nullptr; }

std::unique_ptr<RenderBackend> RenderSystem::SetBackend(std::unique_ptr<RenderBackend> backend) {
  std::unique_ptr<RenderBackend> previous = std::move(backend_);
  backend_ = backend ? std::move(backend) : std::make_unique<NullRenderBackend>();
  return previous;
}

// Layers draw in the order they were added, and a second add is ignored. The list does not own
// them, so a layer must be removed before it is destroyed.
void RenderSystem::AddLayer(RenderLayer* layer) {
  if (std::find(layers_.begin(), layers_.end(), layer) == layers_.end()) layers_.push_back(layer);
}

void RenderSystem::RemoveLayer(RenderLayer* layer) { std::erase(layers_, layer); }

std::vector<DrawItem> RenderSystem::Collect(const Camera& camera, const Matrix4x4& viewProjection, int* culled) {
  return Collect(camera.cullingMask, camera.worldToCameraMatrix(), viewProjection, culled);
}

std::vector<DrawItem> RenderSystem::Collect(int32_t cullingMask, const Matrix4x4& view,
                                            const Matrix4x4& viewProjection, int* culled) {
  std::vector<DrawItem> opaque, transparent;
  const uint32_t mask = static_cast<uint32_t>(cullingMask);
  ForEachRenderer([&](Renderer* r) {
    if (!r->enabled) return;
    GameObject* go = r->gameObject();
    // The range check comes before the shift, because shifting a 32-bit mask by a negative count
    // or by 32 or more is undefined.
    if (!go || go->layer < 0 || go->layer > 31 || ((mask >> go->layer) & 1u) == 0 || !go->activeInHierarchy()) return;
    const Bounds b = r->bounds();
    if (OutsideView(viewProjection, b)) {
      // Counted per view, so a renderer outside two cameras' views adds two.
      if (culled) ++*culled;
      return;
    }
    r->SetVisible(true);
    const RendererKind kind = r->kind();
    const Mesh* mesh = nullptr;
    if (kind == RendererKind::Mesh) {
      mesh = static_cast<const MeshRenderer*>(r)->mesh();
      if (!mesh) return;
    } else if (kind == RendererKind::SkinnedMesh) {
      mesh = static_cast<const SkinnedMeshRenderer*>(r)->sharedMesh.get();
      if (!mesh) return;
    }
    DrawItem item;
    item.renderer = r;
    item.kind = kind;
    item.model = r->transform()->localToWorldMatrix();
    item.viewDepth = view.MultiplyPoint3x4(b.center).z;
    item.mesh = mesh;
    const int parts = mesh ? std::max(1, mesh->subMeshCount()) : 1;
    const std::size_t materials = r->sharedMaterials.size();
    for (int i = 0; i < parts; ++i) {
      item.submesh = i;
      // Submeshes beyond the material list reuse its last entry: three submeshes with two
      // materials get 0, 1 and 1.
      item.material = materials ? r->sharedMaterials[std::min(static_cast<std::size_t>(i), materials - 1)].get() : nullptr;
      (item.material && item.material->transparent() ? transparent : opaque).push_back(item);
    }
  });
  auto queue = [](const DrawItem& d) { return d.material ? d.material->renderQueue : Material::kGeometryQueue; };
  // The queue decides first and depth only orders items within it; the stable sort keeps
  // collection order where both match.
  std::stable_sort(opaque.begin(), opaque.end(), [&](const DrawItem& a, const DrawItem& b) {
    if (queue(a) != queue(b)) return queue(a) < queue(b);
    return a.viewDepth < b.viewDepth;
  });
  std::stable_sort(transparent.begin(), transparent.end(), [&](const DrawItem& a, const DrawItem& b) {
    if (queue(a) != queue(b)) return queue(a) < queue(b);
    return a.viewDepth > b.viewDepth;
  });
  opaque.insert(opaque.end(), transparent.begin(), transparent.end());
  return opaque;
}

namespace {
// The render system whose last frame's visibility is still to be worked out.
const RenderSystem* gPendingVisibility = nullptr;
}  // namespace

bool Renderer::isVisible() const {
  if (gPendingVisibility) gPendingVisibility->ResolveVisibility();
  return isVisible_;
}

// Keeps isVisible from reaching a destroyed system through the global pointer.
RenderSystem::~RenderSystem() {
  if (gPendingVisibility == this) gPendingVisibility = nullptr;
}

// Culls the recorded views against the renderers as they stand now, so an object moved since the
// frame is judged by its new pose. The flag is cleared first, which makes later calls return at
// once until another frame sets it.
void RenderSystem::ResolveVisibility() const {
  if (!visibilityPending_) return;
  visibilityPending_ = false;
  if (gPendingVisibility == this) gPendingVisibility = nullptr;
  ForEachRenderer([](Renderer* r) { r->SetVisible(false); });
  for (ViewRecord& record : views_)
    record.items = Collect(record.cullingMask, record.view.view, record.view.projection * record.view.view, &culled_);
}

const std::vector<RenderSystem::ViewRecord>& RenderSystem::lastViews() const {
  ResolveVisibility();
  return views_;
}

int RenderSystem::culledLastFrame() const {
  ResolveVisibility();
  return culled_;
}

void RenderSystem::OnInput() {
  const double now = Now();
  // A negative start means no frame has begun, so the first call only records the time.
  if (frameStart_ >= 0) times_.frame = now - frameStart_;
  frameStart_ = now;
}

void RenderSystem::OnRender() {
  drawStart_ = Now();
  if (frameStart_ >= 0) times_.update = drawStart_ - frameStart_;
  for (RenderLayer* layer : layers_) layer->BeginRender();
  backend_->BeginFrame(Screen::width, Screen::height);
  const bool draws = backend_->drawsViews();
  if (draws) ForEachRenderer([](Renderer* r) { r->SetVisible(false); });
  views_.clear();
  culled_ = 0;
  visibilityPending_ = !draws;
  // A drawing backend withdraws only this system's claim, while one that draws nothing takes the
  // pointer over even from another system.
  gPendingVisibility = draws ? (gPendingVisibility == this ? nullptr : gPendingVisibility) : this;
  // With a renderInterval of 3 and a last render on frame 10, frames 11 and 12 are skipped and 13
  // draws. A changed backend or a frame counter that has gone backwards forces a redraw. A skipped
  // camera leaves no record, so it makes nothing visible that frame.
  for (Camera* camera : Camera::allCameras()) {
    // A texture drawn by this backend a moment ago keeps its picture.
    if (camera->targetTexture && camera->renderInterval > 1 && camera->lastRenderedBy == backend_.get() &&
        Time::frameCount - camera->lastRenderedFrame < camera->renderInterval &&
        Time::frameCount >= camera->lastRenderedFrame)
      continue;
    camera->lastRenderedFrame = Time::frameCount;
    camera->lastRenderedBy = backend_.get();
    ViewRecord record;
    record.view.camera = camera;
    record.view.view = camera->worldToCameraMatrix();
    record.view.projection = camera->projectionMatrix();
    record.view.pixelRect = camera->pixelRect();
    record.view.target = camera->targetTexture.get();
    record.view.clearFlags = camera->clearFlags;
    record.view.backgroundColor = camera->backgroundColor;
    record.view.shadows = camera->renderShadows;
    record.cullingMask = camera->cullingMask;
    if (draws) {
      record.items = Collect(record.cullingMask, record.view.view, record.view.projection * record.view.view, &culled_);
      backend_->DrawView(record.view, record.items);
    }
    views_.push_back(std::move(record));
  }
  for (RenderLayer* layer : layers_) layer->DrawOverlay(*backend_);
}

void RenderSystem::OnAfterGUI() {
  for (RenderLayer* layer : layers_) layer->DrawAfterGUI(*backend_);
  backend_->EndFrame();
  // Measured from the start of OnRender, so whatever runs between the two stages counts as drawing
  // time.
  times_.draw = Now() - drawStart_;
}

}  // namespace ironshift
