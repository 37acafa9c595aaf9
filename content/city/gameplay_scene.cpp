/*
 * Sets up the light and air around the city and adds what play needs on top of it. BuildCityWorld
 * does the shared part: render settings, sun, then the city itself. BuildGamePlayScene calls it
 * first, adds the overview camera, the level root and the two groups of spawn points, and asks for
 * the navigation mesh last. The objects a caller needs later are handed back in a GamePlaySite,
 * whose pointers refer to objects made here.
 */
#include "content/city/gameplay_scene.h"

#include <string>

#include "content/city/city.h"
#include "content/city/debug_camera.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/nav/nav_mesh.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"

namespace ironshift {
namespace {

constexpr uint64_t kCitySeed = 20240611u;

// Makes a root with one child per point, in list order and all facing the same yaw. Children take
// the root's name less its last letter plus a number from 1, so "SpawnPoints" holds "SpawnPoint1",
// "SpawnPoint2" and so on.
GameObject* Points(const std::string& rootName, const std::vector<Vector3>& points, float yaw) {
  GameObject* root = GameObject::Create(rootName);
  int n = 0;
  for (const Vector3& p : points) {
    GameObject* point = GameObject::Create(rootName.substr(0, rootName.size() - 1) + std::to_string(++n), root->transform());
    point->transform()->SetPositionAndRotation(p, Quaternion::Euler(0, yaw, 0));
  }
  return root;
}

}  // namespace

Transform* BuildCityWorld(Scene& scene) {
  // Has to come before the settings below, as it would wipe them; it keeps values from a scene
  // shown earlier from leaking into this one.
  RenderSettings::Reset();
  RenderSettings::skyZenithColor = {0.26f, 0.48f, 0.84f, 1};
  RenderSettings::skyHorizonColor = {0.78f, 0.86f, 0.94f, 1};
  RenderSettings::fogColor = {0.76f, 0.84f, 0.92f, 1};
  RenderSettings::fogDensity = 0.0045f;
  RenderSettings::ambientSkyColor = {0.50f, 0.56f, 0.66f, 1};
  RenderSettings::ambientGroundColor = {0.34f, 0.31f, 0.27f, 1};

  GameObject* sun = GameObject::Create("Sun");
  sun->transform()->SetRotation(Quaternion::Euler(48.0f, -38.0f, 0.0f));
  auto* light = sun->AddComponent<Light>();
  light->color = {1.0f, 0.95f, 0.84f, 1};
  light->intensity = 1.05f;

  return BuildCity(scene, kCitySeed);
}

GamePlaySite BuildGamePlayScene(Scene& scene) {
  GamePlaySite site;
  BuildCityWorld(scene);

  // Looking north up the middle avenue, over the canal bridge, into downtown.
  GameObject* cameraObject = GameObject::Create("Main Camera");
  cameraObject->SetTag("MainCamera");
  cameraObject->transform()->SetPositionAndRotation({-1.0f, 26.0f, -138.0f}, Quaternion::Euler(13.0f, 3.0f, 0.0f));
  auto* camera = cameraObject->AddComponent<Camera>();
  camera->fieldOfView = 60.0f;
  camera->nearClipPlane = 0.3f;
  camera->farClipPlane = 700.0f;
  camera->clearFlags = CameraClearFlags::Skybox;
  cameraObject->AddComponent<AudioListener>();
  cameraObject->AddComponent<DebugFlyCamera>();
  site.overviewCamera = cameraObject;

  site.level = GameObject::Create("Level");

  // Enemy spawn points: first three in the streets just over 50 units from
  // each player start (the spawner fills the first free ones it may use, so
  // soldiers arrive soon), then four street crossings around the city.
  std::vector<Vector3> spawns = {{48, 0, 68},   {-48, 0, 28},  {20, 0, 96},  {-26, 0, -96}, {48, 0, -130},
                                 {74, 0, -96},  {-34, 0, 96},  {-96, 0, 20}};
  const int crossings[4][2] = {{1, 1}, {5, 1}, {1, 5}, {5, 5}};
  for (const auto& c : crossings) spawns.emplace_back(CityPlan::StreetLine(c[0]), 0.0f, CityPlan::StreetLine(c[1]));
  site.spawnPoints = Points("SpawnPoints", spawns, 0.0f);
  const Vector3 plaza = CityPlan::BlockCenter(CityPlan::kPlazaI, CityPlan::kPlazaJ);
  const Vector3 park = CityPlan::BlockCenter(CityPlan::kParkI, CityPlan::kParkJ);
  // The plaza and park starts are raised by the kerb's height; the third stands on a street
  // crossing at height 0.
  site.playerSpawnPoints = Points("PlayerSpawnPoints",
         {plaza + Vector3(0, CityPlan::kKerb, -13.0f), park + Vector3(CityPlan::kParkStartX, CityPlan::kKerb, CityPlan::kParkStartZ),
          Vector3(CityPlan::StreetLine(3), 0.0f, CityPlan::StreetLine(4))},
         0.0f);

  NavMeshBuildSettings nav;
  nav.agentRadius = 0.5f;
  nav.agentHeight = 2.0f;
  nav.agentClimb = 0.45f;
  nav.voxelSize = 0.3f;
  nav.voxelHeight = 0.2f;
  NavMesh::BakeOnLoad(scene, nav);
  return site;
}

}  // namespace ironshift
