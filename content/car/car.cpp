/*
 * Builds the player's car, the camera that follows it, and the trigger volumes and tunnels that
 * affect that camera. The car is made of simple meshes under one root that carries the collider,
 * body and controller. The camera builder takes the finished car as its target, and the resulting
 * CarCamera is what the trigger and tunnel builders expect. BuildTunnel calls BuildCameraTriggers
 * for its own volume.
 */
#include "content/car/car.h"

#include <string>

#include "content/frontend/skins/robot_roster.h"
#include "content/models/machines.h"
#include "engine/packages/car_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "game/camera/simple_cameras.h"

namespace ironshift {
namespace {

// Glass and tyre materials are made on first use and kept in statics, so all cars share them and a
// change to one shows on every car. The value must be 0, 1 or 2, as it also indexes the tables
// below.
std::shared_ptr<Material> CarMaterial(int which) {
  // The body wears the chosen robot's fire-fighter skin.
  if (which == 0) return SkinMaterial(SkinSet::FireFighter);
  static std::shared_ptr<Material> paint, glass, tyre;
  std::shared_ptr<Material>& slot = which == 0 ? paint : which == 1 ? glass : tyre;
  if (!slot) {
    const char* names[] = {"CarPaint", "CarGlass", "CarTyre"};
    const Color colors[] = {{0.75f, 0.12f, 0.1f, 1}, {0.2f, 0.3f, 0.38f, 1}, {0.08f, 0.08f, 0.08f, 1}};
    slot = Material::Create(names[which]);
    slot->color = colors[which];
  }
  return slot;
}

// Makes a visible piece only, placed relative to its parent. It adds no collider, so the car's
// shape for physics is the single box on its root.
GameObject* Part(const std::string& name, Transform* parent, std::shared_ptr<Mesh> mesh, Vector3 position,
                 Vector3 scale, std::shared_ptr<Material> material, Quaternion rotation = Quaternion::identity()) {
  GameObject* go = GameObject::Create(name, parent);
  go->transform()->SetLocalPosition(position);
  go->transform()->SetLocalRotation(rotation);
  go->transform()->SetLocalScale(scale);
  go->AddComponent<MeshFilter>()->sharedMesh = std::move(mesh);
  go->AddComponent<MeshRenderer>()->SetSharedMaterial(std::move(material));
  return go;
}

}  // namespace

GameObject* BuildPlayerCar(Scene& scene, Vector3 position) {
  (void)scene;
  static std::shared_ptr<Mesh> cube = Mesh::CreateCube();
  // With radius 0.5 and height 1, a scale of twice the wheel radius gives the right tyre size, and
  // the y scale is its width.
  static std::shared_ptr<Mesh> wheelMesh = Mesh::CreateCylinder(0.5f, 1.0f, 16);

  GameObject* car = GameObject::Create("PlayerCar");
  car->SetTag("Player");
  car->transform()->SetPosition(position);
  auto* box = car->AddComponent<BoxCollider>();
  box->SetSize({1.8f, 0.8f, 4.0f});
  // Centred at 0.7 and 0.8 tall, the box spans 0.3 to 1.1 above the car's origin, so the top of
  // the cabin stands out of it.
  box->SetCenter({0, 0.7f, 0});
  car->AddComponent<Rigidbody>()->SetMass(1200.0f);

  Transform* t = car->transform();
  Part("Body", t, cube, {0, 0.7f, 0}, {1.8f, 0.6f, 4.0f}, CarMaterial(0));
  Part("Cabin", t, cube, {0, 1.25f, -0.3f}, {1.6f, 0.55f, 2.0f}, CarMaterial(1));
  auto* controller = car->AddComponent<CarController>();
  // The list is emptied and refilled in the order of wheelPoints, so entry i of both belongs to
  // the same wheel.
  controller->wheelMeshes.clear();
  for (std::size_t i = 0; i < controller->wheelPoints.size(); ++i) {
    const Vector3 at = controller->wheelPoints[i];
    // The hub stays unscaled and unrotated, with the tyre's scale and quarter turn on a child. The
    // controller is given the hub, so turning it does not overwrite how the tyre lies on the axle.
    GameObject* hub = GameObject::Create("Wheel" + std::to_string(i), t);
    hub->transform()->SetLocalPosition({at.x, controller->wheelRadius * 0.9f, at.z});
    // The cylinder's axis is y; lay it on the axle.
    Part("Tyre", hub->transform(), wheelMesh, {}, {2 * controller->wheelRadius, 0.3f, 2 * controller->wheelRadius},
         CarMaterial(2), Quaternion::Euler(0, 0, 90));
    controller->wheelMeshes.push_back(hub->transform());
  }
  // Its engine, heard from the car, revving with its speed.
  AddEngineSound(car, 8.0f, 150.0f)->topSpeed = controller->maxSpeed;
  return car;
}

GameObject* BuildCarCamera(Scene& scene, GameObject* car) {
  (void)scene;
  GameObject* go = GameObject::Create("robotCarCamera");
  go->SetTag("MainCamera");
  auto* camera = go->AddComponent<Camera>();
  camera->fieldOfView = 62.0f;
  camera->farClipPlane = 1200.0f;
  auto* follow = go->AddComponent<CarCamera>();
  // Without a car the camera is still made, but has no target or starting place. With one, it
  // starts at the follow distance along world z, whatever the car's heading.
  if (car) {
    follow->target = car->transform();
    go->transform()->SetPosition(car->transform()->position() + Vector3(0, follow->height, -follow->distance));
  }
  return go;
}

// The returned list holds the tunnel volumes first, then the fog-free zones, in the order given.
// The triggers keep plain pointers to the cameras, which must outlive their use.
std::vector<GameObject*> BuildCameraTriggers(Scene& scene, CarCamera* carCamera, GameObject* fogCamera,
                                             const std::vector<Bounds>& tunnels,
                                             const std::vector<Bounds>& fogFreeZones) {
  (void)scene;
  std::vector<GameObject*> made;
  auto volume = [&](const std::string& name, const Bounds& b) {
    GameObject* go = GameObject::Create(name);
    go->layer = 2;  // Ignore Raycast: camera arms and ground probes pass through
    go->transform()->SetPosition(b.center);
    auto* box = go->AddComponent<BoxCollider>();
    box->SetSize(b.size());
    // A trigger reports what enters it without blocking the way.
    box->SetIsTrigger(true);
    made.push_back(go);
    return go;
  };
  for (std::size_t i = 0; i < tunnels.size(); ++i)
    volume("CarCamTunnel" + std::to_string(i), tunnels[i])->AddComponent<CarCamTriger>()->carCamera = carCamera;
  for (std::size_t i = 0; i < fogFreeZones.size(); ++i)
    volume("FogFreeZone" + std::to_string(i), fogFreeZones[i])->AddComponent<turncameraon>()->camera_fog = fogCamera;
  return made;
}

// The tunnel is a roof and one wall along x; the other long side and both ends stay open. A
// positive wallSide puts the wall at the high z side, and zero or less at the low one.
GameObject* BuildTunnel(Scene& scene, const Bounds& inside, float wallSide, CarCamera* carCamera) {
  GameObject* tunnel = GameObject::Create("Tunnel");
  static std::shared_ptr<Mesh> cube = Mesh::CreateCube();
  auto concrete = Material::Create("TunnelConcrete");
  concrete->color = Color(0.62f, 0.60f, 0.57f, 1);
  auto slab = [&](const char* name, Vector3 center, Vector3 size) {
    GameObject* go = GameObject::Create(name, tunnel->transform());
    go->transform()->SetPosition(center);
    // The scale sits on a child so that it does not multiply the collider's size, which is set in
    // full on the unscaled parent.
    GameObject* model = GameObject::Create("Model", go->transform());
    model->transform()->SetLocalScale(size);
    model->AddComponent<MeshFilter>()->sharedMesh = cube;
    model->AddComponent<MeshRenderer>()->SetSharedMaterial(concrete);
    go->AddComponent<BoxCollider>()->SetSize(size);
  };
  const Vector3 lo = inside.min(), hi = inside.max();
  const float thickness = 0.6f;
  // Slabs lie outside the given bounds, so the inner space keeps its size: a ceiling at 6 puts the
  // roof's centre at 6.3. The extra depth in z carries the roof over the wall's top.
  slab("Roof", {inside.center.x, hi.y + thickness / 2, inside.center.z},
       {inside.size().x, thickness, inside.size().z + 2 * thickness});
  const float wallZ = wallSide > 0 ? hi.z + thickness / 2 : lo.z - thickness / 2;
  slab("Wall", {inside.center.x, (lo.y + hi.y) / 2, wallZ}, {inside.size().x, hi.y - lo.y, thickness});
  // The null fog camera is never used, because the list of fog-free zones is empty. Parenting the
  // volume keeps it with the tunnel.
  for (GameObject* volume : BuildCameraTriggers(scene, carCamera, nullptr, {inside}, {}))
    volume->transform()->SetParent(tunnel->transform());
  return tunnel;
}

}  // namespace ironshift
