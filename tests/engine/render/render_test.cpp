/*
 * These tests check the renderer's logic without a graphics device: camera projection, the choice
 * of main camera, mesh winding, material instancing, culling and texture access. Those that need
 * cameras or renderers create objects in a real engine, and the culling tests run frames through
 * the null backend and read its counters or the render system's views. Expected values come from
 * simple geometry, such as a 60 degree field of view at a 16 to 9 screen.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/render.h"

namespace ironshift {
namespace {

class RenderTest : public ::testing::Test {
 protected:
  // Fixes the aspect ratio that the projection numbers below rely on. The engine member is already
  // constructed when this runs.
  void SetUp() override { Screen::SetResolution(1280, 720, false); }
  Camera* MakeCamera(const char* name, bool main) {
    GameObject* go = GameObject::Create(name);
    // The tag is what makes a camera a candidate for Camera::main, and it is set before the
    // component is added.
    if (main) go->SetTag("MainCamera");
    return go->AddComponent<Camera>();
  }
  Engine engine{EngineConfig{}};
};

TEST_F(RenderTest, ViewportPointsAtTheEdgesAndBehindTheCamera) {
  Camera* cam = MakeCamera("Cam", true);
  const float d = 10.0f;
  // Half of a 60 degree vertical field of view is 30 degrees, so at depth 10 the view reaches
  // about 5.77 up and, times 16 / 9, about 10.26 sideways. Points at those distances must land
  // exactly on the viewport's edges.
  const float halfH = d * std::tan(30.0f * Mathf::Deg2Rad);
  const float halfW = halfH * 1280.0f / 720.0f;
  struct Case {
    Vector3 world;
    Vector3 viewport;
  } cases[] = {
      {{0, 0, d}, {0.5f, 0.5f, d}},
      {{-halfW, 0, d}, {0.0f, 0.5f, d}},
      {{halfW, halfH, d}, {1.0f, 1.0f, d}},
      {{0, -halfH, d}, {0.5f, 0.0f, d}},
  };
  for (const Case& c : cases) {
    const Vector3 v = cam->WorldToViewportPoint(c.world);
    EXPECT_NEAR(v.x, c.viewport.x, 1e-4f);
    EXPECT_NEAR(v.y, c.viewport.y, 1e-4f);
    EXPECT_NEAR(v.z, c.viewport.z, 1e-4f);
    // Going back from the viewport uses v.z as the depth, so the round trip also checks that depth
    // is kept in world units.
    const Vector3 back = cam->ViewportToWorldPoint(v);
    EXPECT_NEAR((back - c.world).magnitude(), 0.0f, 1e-3f);
  }
  // Behind the camera the depth is negative, so "in front" checks reject it.
  const Vector3 behind = cam->WorldToViewportPoint({1, 0, -5});
  EXPECT_LT(behind.z, 0.0f);
  // A point at the camera's own position has zero depth, and the division by depth must still give
  // a finite number.
  EXPECT_TRUE(std::isfinite(cam->WorldToViewportPoint({0, 0, 0}).x));

  const Vector3 s = cam->WorldToScreenPoint({halfW, halfH, d});
  EXPECT_NEAR(s.x, 1280.0f, 1e-2f);
  EXPECT_NEAR(s.y, 720.0f, 1e-2f);

  // A turned camera: a point to its right lands right of centre.
  cam->transform()->SetPosition({5, 2, 0});
  cam->transform()->SetEulerAngles({0, 90, 0});
  // After a yaw of 90 degrees the camera looks along +x and its right is -z. From (5, 2, 0) this
  // point is 10 ahead and 1 to the right.
  const Vector3 v = cam->WorldToViewportPoint({15, 2, -1});
  EXPECT_GT(v.x, 0.5f);
  EXPECT_NEAR(v.z, 10.0f, 1e-4f);

  const Ray ray = cam->ScreenPointToRay({640, 360, 0});
  EXPECT_NEAR((ray.direction - Vector3(1, 0, 0)).magnitude(), 0.0f, 1e-4f);
  // The ray starts on the near plane, 0.3 in front of the camera at x = 5, and not at the camera
  // itself.
  EXPECT_NEAR(Vector3::Distance(ray.origin, {5.3f, 2, 0}), 0.0f, 1e-4f);
}

TEST_F(RenderTest, MainCameraIsTheEnabledOneTaggedMainCamera) {
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* other = MakeCamera("Other", false);
  Camera* first = MakeCamera("First", true);
  Camera* second = MakeCamera("Second", true);
  // With two candidates enabled, the one created first wins. The untagged camera is never chosen,
  // even when no other is left.
  EXPECT_EQ(Camera::main(), first);
  first->SetEnabled(false);
  EXPECT_EQ(Camera::main(), second);
  second->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
  other->depth = -1;
  first->SetEnabled(true);
  first->depth = 2;
  const auto all = Camera::allCameras();
  // The second camera's object is inactive, so only two are listed, and depth -1 sorts before
  // depth 2 regardless of creation order.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0], other);
  // Takes effect at once, so no frame is needed before the camera disappears from both lookups.
  DestroyImmediate(first->gameObject());
  EXPECT_EQ(Camera::main(), nullptr);
  EXPECT_EQ(Camera::allCameras().size(), 1u);
}

TEST(MeshTest, PrimitivesAreValidAndFaceOutwards) {
  for (int i = 0; i <= static_cast<int>(PrimitiveType::Quad); ++i) {
    const auto type = static_cast<PrimitiveType>(i);
    auto mesh = Mesh::CreatePrimitive(type);
    std::string error;
    ASSERT_TRUE(mesh->Validate(error)) << EnumNamesOf(type)[static_cast<std::size_t>(i)] << ": " << error;
    ASSERT_GT(mesh->triangleCount(), 0);
    const auto tris = mesh->triangles();
    for (std::size_t t = 0; t < tris.size(); t += 3) {
      const Vector3 a = mesh->vertices[static_cast<std::size_t>(tris[t])];
      const Vector3 b = mesh->vertices[static_cast<std::size_t>(tris[t + 1])];
      const Vector3 c = mesh->vertices[static_cast<std::size_t>(tris[t + 2])];
      const Vector3 face = Vector3::Cross(b - a, c - a);
      // Outward: away from the centre for closed shapes, along the normal for flat ones.
      const Vector3 out = type == PrimitiveType::Plane ? Vector3(0, 1, 0)
                          : type == PrimitiveType::Quad ? Vector3(0, 0, -1)
                                                        : (a + b + c) / 3.0f;
      // Being strictly greater than zero also rejects triangles without area, whose cross product
      // is zero.
      ASSERT_GT(Vector3::Dot(face, out), 0.0f) << EnumNamesOf(type)[static_cast<std::size_t>(i)] << " triangle " << t / 3;
    }
  }
  EXPECT_EQ(Mesh::CreateCube()->bounds.size(), Vector3(1, 1, 1));
  EXPECT_NEAR(Mesh::CreateCapsule()->bounds.size().y, 2.0f, 1e-5f);
  EXPECT_NEAR(Mesh::CreateSphere()->bounds.size().x, 1.0f, 1e-5f);
  EXPECT_EQ(Mesh::CreatePlane()->bounds.size(), Vector3(10, 0, 10));

  Mesh broken;
  broken.vertices = {{0, 0, 0}, {1, 0, 0}};
  // Index 2 needs a third vertex, but there are only two. Validate has to name the offending index
  // in its message.
  broken.SetTriangles({0, 1, 2});
  std::string error;
  EXPECT_FALSE(broken.Validate(error));
  EXPECT_NE(error.find("vertex 2"), std::string::npos);
}

TEST_F(RenderTest, MaterialInstanceIsPrivateToItsRenderer) {
  auto shared = Material::Create("Body");
  GameObject* a = GameObject::Create("A");
  GameObject* b = GameObject::Create("B");
  auto* ra = a->AddComponent<MeshRenderer>();
  auto* rb = b->AddComponent<MeshRenderer>();
  ra->SetSharedMaterial(shared);
  rb->SetSharedMaterial(shared);
  // Asking for material() gives the renderer a copy of its own on first use and swaps it in, so
  // the red stays with this renderer. Later calls return the same copy.
  ra->material()->color = Color::red();
  EXPECT_EQ(shared->color, Color::white());
  EXPECT_EQ(rb->sharedMaterial(), shared);
  EXPECT_NE(ra->sharedMaterial(), shared);
  EXPECT_EQ(ra->material(), ra->sharedMaterial().get());  // made once
  // Re-texturing the shared asset reaches every renderer still holding it.
  shared->mainTexture = Texture2D::Create("Skin", 2, 2);
  EXPECT_EQ(rb->sharedMaterial()->mainTexture->name, "Skin");
}

TEST_F(RenderTest, RenderSystemCullsAndCountsThroughTheNullBackend) {
  RenderSystem& rs = RenderSystem::Install(engine);
  static_cast<NullRenderBackend&>(rs.backend()).countDraws = true;
  Camera* cam = MakeCamera("Cam", true);
  auto target = RenderTexture::Create("Minimap", 128, 128);
  Camera* mapCam = MakeCamera("MapCam", false);
  mapCam->targetTexture = target;
  // The map camera sees only layer 5, where nothing is placed. It still counts as a camera and
  // renders its target once, with an empty item list.
  mapCam->cullingMask = 1 << 5;
  mapCam->depth = -1;
  (void)cam;

  auto cube = Mesh::CreateCube();
  auto make = [&](const char* name, Vector3 pos) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(pos);
    go->AddComponent<MeshFilter>()->sharedMesh = cube;
    return go->AddComponent<MeshRenderer>();
  };
  MeshRenderer* inFront = make("InFront", {0, 0, 5});
  MeshRenderer* behind = make("Behind", {0, 0, -5});
  MeshRenderer* off = make("Off", {0, 0, 6});
  off->enabled = false;
  auto* line = GameObject::Create("Line")->AddComponent<LineRenderer>();
  line->SetPositions({{-1, 0, 3}, {1, 0, 3}});

  engine.Frame();
  const auto& nb = static_cast<NullRenderBackend&>(rs.backend());
  EXPECT_EQ(nb.lastFrame.cameras, 2);
  EXPECT_EQ(nb.lastFrame.drawItems, 2);  // the cube in front and the line
  // One cube has 6 faces of 2 triangles each. The line is counted separately, and the cubes behind
  // the camera and switched off add nothing.
  EXPECT_EQ(nb.lastFrame.triangles, 12);
  EXPECT_EQ(nb.lastFrame.lines, 1);
  EXPECT_TRUE(inFront->isVisible());
  EXPECT_FALSE(behind->isVisible());
  EXPECT_EQ(target->framesRendered, 1);
  ASSERT_EQ(rs.lastViews().size(), 2u);
  EXPECT_EQ(rs.lastViews()[0].view.camera, mapCam);  // lower depth first
  EXPECT_TRUE(rs.lastViews()[0].items.empty());       // nothing on layer 5

  std::string error;
  // The null backend has no image to write, so the call fails with a reason.
  EXPECT_FALSE(rs.Screenshot("/tmp/x.png", error));
  EXPECT_NE(error.find("no renderer in this build"), std::string::npos);
}

// A headless frame culls nothing until someone asks what was seen; then the
// answer is the one a counting frame gives, and it follows the renderers.
TEST_F(RenderTest, AHeadlessFrameWorksOutVisibilityWhenAsked) {
  RenderSystem& rs = RenderSystem::Install(engine);
  Camera* cam = MakeCamera("Cam", true);
  cam->transform()->SetPosition({0, 0, 0});
  auto cube = Mesh::CreateCube();
  GameObject* go = GameObject::Create("Box");
  go->AddComponent<MeshFilter>()->sharedMesh = cube;
  auto* box = go->AddComponent<MeshRenderer>();
  // Draw counting is left off here, unlike in the test above, so the frame itself hands over no
  // items.
  const auto& nb = static_cast<NullRenderBackend&>(rs.backend());

  go->transform()->SetPosition({0, 0, 5});
  engine.Frame();
  EXPECT_EQ(nb.lastFrame.drawItems, 0);  // nothing handed over, nothing culled
  // This question triggers the culling that the frame put off, and lastViews then lists the same
  // box.
  EXPECT_TRUE(box->isVisible());
  ASSERT_EQ(rs.lastViews().size(), 1u);
  EXPECT_EQ(rs.lastViews()[0].items.size(), 1u);

  go->transform()->SetPosition({0, 0, -5});
  engine.Frame();
  EXPECT_EQ(rs.culledLastFrame(), 1);
  EXPECT_FALSE(box->isVisible());
  EXPECT_TRUE(rs.lastViews()[0].items.empty());
  // The world box follows a change of scale under the same position.
  go->transform()->SetPosition({0, 0, 5});
  engine.Frame();
  EXPECT_TRUE(box->isVisible());
  EXPECT_NEAR(box->bounds().size().x, 1.0f, 1e-5f);
  // No frame runs after the scaling, so the bounds must be worked out again from the transform
  // when they are read: 1 * 4 = 4.
  go->transform()->SetLocalScale({4, 1, 1});
  EXPECT_NEAR(box->bounds().size().x, 4.0f, 1e-5f);
}

TEST(TextureTest, PixelsClampAndSetPixelsChecksTheCount) {
  auto t = Texture2D::Create("T", 2, 2, Color32(0, 0, 0, 255));
  t->SetPixel(1, 1, Color32(255, 0, 0, 255));
  t->SetPixel(5, 5, Color32(0, 255, 0, 255));  // ignored
  // Reading clamps (9, 9) to the corner (1, 1), which is red. Had the write at (5, 5) been clamped
  // in the same way, that corner would be green.
  EXPECT_EQ(t->GetPixel(9, 9), Color32(255, 0, 0, 255));
  EXPECT_TRUE(t->dirty());
  t->Apply();
  EXPECT_FALSE(t->dirty());
  // A 2 by 2 texture takes exactly 4 pixels, so 3 are refused.
  EXPECT_FALSE(t->SetPixels32(std::vector<Color32>(3)));
  EXPECT_TRUE(t->SetPixels32(std::vector<Color32>(4)));
}

}  // namespace
}  // namespace ironshift
