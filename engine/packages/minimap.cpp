/*
 * Renders the world from straight above into a square texture and marks objects with flat boxes
 * placed in the scene itself. Minimap makes its camera in Awake and moves it over the target in
 * each LateUpdate. Items do not register with the map; Items searches for them on each call. A
 * marker is made when its item is first enabled, then shown and hidden with it, and destroyed
 * along with it.
 */
#include "engine/packages/minimap.h"

#include "engine/math/quaternion.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"

namespace ironshift {

void Minimap::Awake() {
  if (!view_) view_ = RenderTexture::Create("MinimapView", resolution, resolution);
  Camera* cam = camera_.get();
  if (!cam) {
    GameObject* go = GameObject::Create("MinimapCamera", transform());
    cam = go->AddComponent<Camera>();
    camera_ = cam;
  }
  cam->orthographic = true;
  cam->orthographicSize = viewSize;
  cam->nearClipPlane = 0.3f;
  // With height 120 the far plane is at 340, so ground down to 220 below the target is still
  // drawn.
  cam->farClipPlane = height * 2.0f + 100.0f;
  cam->clearFlags = CameraClearFlags::SolidColor;
  cam->backgroundColor = Color(0.1f, 0.12f, 0.15f, 1.0f);
  cam->depth = -10.0f;
  cam->targetTexture = view_;
  cam->renderInterval = renderInterval;
  cam->renderShadows = renderShadows;
  // Places the camera now, so it does not start from the minimap's own position.
  LateUpdate();
}

void Minimap::LateUpdate() {
  Camera* cam = camera_.get();
  Transform* t = target.get();
  if (!cam || !t) return;
  // Applied again each frame so that a changed viewSize zooms the running map.
  cam->orthographicSize = viewSize;
  float heading = rotateWithTarget ? t->eulerAngles().y : 0.0f;
  // Looking straight down; a positive pitch looks down.
  cam->transform()->SetPositionAndRotation(t->position() + Vector3(0, height, 0),
                                           Quaternion::Euler(90.0f, heading, 0.0f));
}

std::vector<MinimapItem*> Minimap::Items() {
  std::vector<MinimapItem*> out;
  for (MinimapItem* item : FindObjectsOfType<MinimapItem>())
    if (!item->removed()) out.push_back(item);
  return out;
}

void Minimap::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("target", target);
  d.Field("height", height);
  d.Field("viewSize", viewSize);
  d.Field("rotateWithTarget", rotateWithTarget);
  d.Field("resolution", resolution);
  d.Field("renderInterval", renderInterval);
  d.Field("renderShadows", renderShadows);
  d.Field("view", view_);
  d.Field("viewCamera", camera_);
}

void MinimapItem::MakeMarker() {
  // Enabling again reuses the existing marker, and a removed item never gets a new one.
  if (marker_ || removed_) return;
  GameObject* go = GameObject::Create("MinimapMarker", transform());
  go->layer = Minimap::kLayer;
  // Held a little above the object so roofs around it do not hide it from above.
  go->transform()->SetLocalPosition(Vector3(0, 3, 0));
  // Scale is relative to the marked object, so a scaled object also scales its marker.
  go->transform()->SetLocalScale(Vector3(iconSize, 0.1f, iconSize));
  // The markers share one mesh, but each has its own material because colours differ; the colour
  // is read just once, here.
  static const std::shared_ptr<Mesh> square = Mesh::CreateCube();
  go->AddComponent<MeshFilter>()->sharedMesh = square;
  auto* renderer = go->AddComponent<MeshRenderer>();
  renderer->castShadows = false;
  renderer->receiveShadows = false;
  auto material = Material::Create("MinimapMarker", "Unlit");
  material->color = color;
  renderer->SetSharedMaterial(material);
  marker_ = go;
}

void MinimapItem::OnEnable() {
  MakeMarker();
  if (GameObject* m = marker_.get()) m->SetActive(true);
}

void MinimapItem::OnDisable() {
  if (GameObject* m = marker_.get()) m->SetActive(false);
}

void MinimapItem::OnDestroy() {
  if (GameObject* m = marker_.get()) Destroy(m);
}

void MinimapItem::Remove() {
  // The flag goes up first so MakeMarker refuses from here on, and clearing the reference leaves
  // OnDisable and OnDestroy nothing to hide or destroy twice.
  removed_ = true;
  if (GameObject* m = marker_.get()) Destroy(m);
  marker_.Reset();
  Destroy(this);
}

void MinimapItem::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("color", color);
  d.Field("iconSize", iconSize);
  d.Operation("Remove", &MinimapItem::Remove);
}

}  // namespace ironshift
