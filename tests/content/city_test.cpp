/*
 * Checks the generated city in three ways: the loaded gameplay scene, the generated textures and
 * sounds, and the street lookup. The scene tests share one engine and one loaded scene, built
 * before the first of them and read by all, so a test that changed the scene would affect the
 * next. Only the screenshot test needs OpenGL; without a context the engine still runs and the
 * other tests still count. The asset and street tests use no fixture.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "content/assets/asset_library.h"
#include "content/city/city.h"
#include "content/city/gameplay_scene.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/nav/nav_mesh.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/platform/gl_backend.h"
#include "engine/platform/window.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/ui/ui_system.h"

namespace ironshift {
namespace {

// The gameplay scene loaded once for the suite, drawn offscreen when a context can be made.
class CityScene : public ::testing::Test {
 protected:
  // Tries for a context, then builds the engine, attaches a backend if there is one, and loads the
  // scene. A failure on the graphics side is kept in glReason instead of failing the suite, so
  // that only the picture test is skipped.
  static void SetUpTestSuite() {
    window = new Window();
    std::string error;
    if (!window->OpenOffscreen(640, 360, error)) {
      delete window;
      window = nullptr;
      glReason = "no offscreen OpenGL context: " + error;
    }
    engine = new Engine(EngineConfig{});
    UiSystem::Install(*engine);
    Screen::SetResolution(640, 360, false);
    if (window) {
      auto backend = GlRenderBackend::Create(error);
      if (backend) {
        // The raw pointer is taken before the move, because the render system owns the backend
        // from the next statement on and the tests still need to read pixels through it.
        gl = backend.get();
        engine->GetSystem<RenderSystem>()->SetBackend(std::move(backend));
      } else {
        glReason = error;
      }
    }
    SceneManager::ClearBuildList();
    SceneManager::Register(4, "GamePlay", BuildGamePlayScene);
    SceneManager::LoadScene(4);
    // Frames have to run here, since the tests read the last frame drawn and draw none themselves.
    engine->RunFrames(3);
  }
  static void TearDownTestSuite() {
    // The engine goes before the window: its render system holds the backend, which was made for
    // that window's context.
    delete engine;
    engine = nullptr;
    gl = nullptr;
    delete window;
    window = nullptr;
  }

  // Mean colour of a box of the last frame, in 0..255, from the bottom-left.
  static Color Mean(float x0, float y0, float x1, float y1) {
    int w = 0, h = 0;
    auto px = gl->ReadPixels(w, h);
    double r = 0, g = 0, b = 0;
    int n = 0;
    // The fractions are cut down to whole pixels and the far edges are left out. At 640 by 360,
    // the sky box 0.40..0.60 by 0.80..0.86 covers columns 256 to 383 and rows 288 to 308. A box
    // must cover at least one pixel, because the sums are divided by the count.
    for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); ++y)
      for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); ++x, ++n) {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
        r += px[i];
        g += px[i + 1];
        b += px[i + 2];
      }
    return Color(static_cast<float>(r / n), static_cast<float>(g / n), static_cast<float>(b / n), 1);
  }

  static inline Window* window = nullptr;
  static inline Engine* engine = nullptr;
  static inline GlRenderBackend* gl = nullptr;
  static inline std::string glReason;
};

TEST_F(CityScene, GamePlayLoadsWithTheNamedObjects) {
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "GamePlay");
  Camera* main = Camera::main();
  ASSERT_NE(main, nullptr);
  for (const char* name : {"Level", "SpawnPoints", "PlayerSpawnPoints", "Sun"})
    EXPECT_NE(GameObject::Find(name), nullptr) << name;
  EXPECT_EQ(GameObject::Find("Level")->transform()->childCount(), 0);
  const int spawns = GameObject::Find("SpawnPoints")->transform()->childCount();
  EXPECT_GE(spawns, 8);
  EXPECT_LE(spawns, 12);
  EXPECT_EQ(GameObject::Find("PlayerSpawnPoints")->transform()->childCount(), 3);
}

TEST_F(CityScene, StaticGeometryCollidesIsWalkableAndTheCanalIsAWaterTrigger) {
  GameObject* water = GameObject::Find("WaterTrigger");
  ASSERT_NE(water, nullptr);
  EXPECT_EQ(water->layer, LayerMask::NameToLayer("Water"));
  ASSERT_NE(water->GetComponent<BoxCollider>(), nullptr);
  EXPECT_TRUE(water->GetComponent<BoxCollider>()->isTrigger());
  // Roofs and streets stop a ray from above; the canal's water does not (it is a trigger).
  RaycastHit hit;
  GameObject* building = GameObject::Find("Building");
  ASSERT_NE(building, nullptr);
  // The expected height comes from the building's own collider, so the check holds whichever
  // building the lookup returns.
  const Bounds roof = building->GetComponent<BoxCollider>()->bounds();
  ASSERT_TRUE(Physics::Raycast(roof.center + Vector3(0, 200, 0), Vector3::down(), hit, 400.0f,
                               Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore));
  EXPECT_NEAR(hit.point.y, roof.max().y, 0.05f);
  EXPECT_GT(hit.point.y, 5.0f);
  ASSERT_TRUE(Physics::Raycast({CityPlan::StreetLine(1), 50, CityPlan::StreetLine(1)}, Vector3::down(), hit, 100.0f));
  EXPECT_NEAR(hit.point.y, 0.0f, 0.05f);
  // Triggers must be ignored here, or the ray could stop at the water's collider instead of
  // reaching the bed under it.
  ASSERT_TRUE(Physics::Raycast({CityPlan::StreetLine(0) + 20, 50, 0}, Vector3::down(), hit, 100.0f,
                               Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore));
  EXPECT_NEAR(hit.point.y, CityPlan::kCanalBed, 0.05f);
  // The level flow places players and enemies on the navigation mesh.
  ASSERT_TRUE(NavMesh::hasData());
  for (Transform* root : {GameObject::Find("SpawnPoints")->transform(), GameObject::Find("PlayerSpawnPoints")->transform()})
    for (int i = 0; i < root->childCount(); ++i) {
      // Each spawn point may lie up to one unit off the mesh.
      NavMeshHit near;
      EXPECT_TRUE(NavMesh::SamplePosition(root->GetChild(i)->position(), near, 1.0f)) << root->GetChild(i)->gameObject()->name;
    }
}

TEST_F(CityScene, ScreenshotShowsSkyAboveGroundBelowAndBuildingsBetween) {
  if (!gl) GTEST_SKIP() << glReason;
  const std::string path = ::testing::TempDir() + "city.png";
  std::string error;
  ASSERT_TRUE(gl->Screenshot(path, error)) << error;
  // When the variable is set, the same frame is also written to the path it names, so the picture
  // outlives the temporary directory.
  if (const char* keep = std::getenv("IRONSHIFT_KEEP_SCREENSHOT")) {
    ASSERT_TRUE(gl->Screenshot(keep, error)) << error;
  }
  // Sky: bright and blue at the top middle, under the top bar.
  const Color sky = Mean(0.40f, 0.80f, 0.60f, 0.86f);
  EXPECT_GT(sky.b, 150.0f);
  EXPECT_GT(sky.b, sky.r + 15.0f);
  // Ground: the avenue at the bottom middle, grey and darker than the sky.
  const Color road = Mean(0.42f, 0.02f, 0.58f, 0.12f);
  EXPECT_LT(road.b, sky.b - 40.0f);
  EXPECT_LT(std::abs(road.r - road.b), 40.0f);
  // Buildings: the left of the view at mid height is not sky, and the picture varies.
  const Color leftWall = Mean(0.02f, 0.40f, 0.15f, 0.55f);
  EXPECT_LT(leftWall.b, sky.b - 20.0f);
  int w = 0, h = 0;
  auto px = gl->ReadPixels(w, h);
  int distinct = 0;
  // One flag for each coarse colour: the top four bits of three channels give 16 * 16 * 16 = 4096
  // keys. Pixel (200, 100, 50) becomes 12, 6, 3 and so key 3171. Slight noise mostly stays within
  // one key and does not pass for variety.
  std::vector<bool> seen(4096, false);
  for (std::size_t i = 0; i < px.size(); i += 4) {
    const int key = (px[i] >> 4) << 8 | (px[i + 1] >> 4) << 4 | (px[i + 2] >> 4);
    if (!seen[static_cast<std::size_t>(key)]) {
      seen[static_cast<std::size_t>(key)] = true;
      ++distinct;
    }
  }
  EXPECT_GT(distinct, 150) << "a flat picture";
}

TEST(CityAssets, GeneratedAssetsAreDeterministicAndFoundByName) {
  for (const std::string& name : AssetLibrary::TextureNames()) {
    auto a = MakeTexture(name, 7), b = MakeTexture(name, 7);
    ASSERT_NE(a, nullptr) << name;
    // Comparing first and checking the bool keeps a failure from printing both pixel arrays.
    EXPECT_EQ(a->GetPixels32() == b->GetPixels32(), true) << name;
  }
  // The seed has to matter too: a generator that ignored it would pass the loop above.
  EXPECT_NE(MakeTexture("asphalt", 7)->GetPixels32(), MakeTexture("asphalt", 8)->GetPixels32());
  AssetLibrary::Build();
  for (const std::string& name : AssetLibrary::SoundNames()) {
    auto clip = AudioClip::Find(name);
    ASSERT_NE(clip, nullptr) << name;
    EXPECT_GT(clip->length(), 0.02f) << name;
    float peak = 0;
    for (float s : clip->data()) peak = std::max(peak, std::abs(s));
    // The peak bounds reject a clip that is almost silent as well as one whose samples go beyond
    // full scale.
    EXPECT_GT(peak, 0.1f) << name;
    EXPECT_LE(peak, 1.0f) << name;
    EXPECT_EQ(MakeSound(name, 3)->data(), MakeSound(name, 3)->data()) << name;
  }
  EXPECT_EQ(MakeTexture("no such texture", 1), nullptr);
  for (const std::string& name : AssetLibrary::MaterialNames()) EXPECT_NE(AssetLibrary::FindMaterial(name), nullptr);
  EXPECT_TRUE(AssetLibrary::FindMaterial("Water")->transparent());
}

}  // namespace
}  // namespace ironshift

namespace ironshift {
namespace {

// The expected height is 0 in each case, however deep the starting point, and the coordinate along
// the chosen street is kept. From (44, 30) the line x = 48 is 4 away and z = 48 is 18 away, so x
// snaps to 48 and z stays 30.
TEST(CityPlanTest, NearestStreetPointIsOnARoadwayOrABridge) {
  struct Case {
    Vector3 from, street;
  };
  const Case cases[] = {
      {{44, -40, 30}, {48, 0, 30}},      // under a block: the north-south street beside it
      {{20, -30, 44}, {20, 0, 48}},      // nearer the east-west street
      {{20, -30, 1}, {0, 0, 1}},         // in the canal: over the nearest bridge, never the water
      {{400, -50, 10}, {144, 0, 10}},    // outside the walls: the outer street
      {{-10, -25, -500}, {-10, 0, -144}},
  };
  for (const Case& c : cases) {
    const Vector3 p = CityPlan::NearestStreetPoint(c.from);
    EXPECT_NEAR(p.x, c.street.x, 1e-4f) << c.from.x << "," << c.from.z;
    EXPECT_NEAR(p.y, c.street.y, 1e-4f);
    EXPECT_NEAR(p.z, c.street.z, 1e-4f) << c.from.x << "," << c.from.z;
  }
}

}  // namespace
}  // namespace ironshift
