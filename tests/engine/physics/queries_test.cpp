/*
 * Each test builds a small scene with the fixture's helpers, asks the static Physics class for
 * rays, lines or spheres, and compares the answer with positions worked out by hand from box sizes
 * and offsets. The later tests change transforms, layers or components between queries, some with
 * a Step between and some without, to pin down when a change becomes visible. Hits are compared by
 * collider pointer or by object name, so a query that finds the wrong shape at the right height
 * still fails.
 */
#include <cmath>
#include <functional>

#include "engine/core/scene.h"
#include "tests/engine/physics/physics_fixture.h"

namespace ironshift::testing {
namespace {

TEST(LayerMaskTest, EngineLayersAndGameNames) {
  EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
  EXPECT_EQ(LayerMask::NameToLayer("TransparentFX"), 1);
  EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), 2);
  EXPECT_EQ(LayerMask::NameToLayer("Water"), 4);
  EXPECT_EQ(LayerMask::NameToLayer("UI"), 5);
  // An unknown name gives -1, which must not be used as a shift count. GetMask below leaves
  // unknown names out instead, so "Default" with "no layer" is just bit 0, the value 1.
  EXPECT_EQ(LayerMask::NameToLayer("Nothing such"), -1);
  EXPECT_EQ(LayerMask::GetMask("Water", "UI"), (1 << 4) | (1 << 5));
  EXPECT_EQ(LayerMask::GetMask("Default", "no layer"), 1);

  // Layer 2 belongs to the engine and refuses a new name, while layer 9 is free for the game. The
  // name table is reached through static calls.
  EXPECT_FALSE(LayerMask::SetLayerName(2, "Mine"));
  EXPECT_TRUE(LayerMask::SetLayerName(9, "Balance"));
  EXPECT_EQ(LayerMask::NameToLayer("Balance"), 9);
  EXPECT_EQ(LayerMask::GetMask("Balance"), 1 << 9);
  EXPECT_TRUE(LayerMask::SetLayerName(9, ""));
  // The default mask is every bit but bit 2, so layers without a name are hit by default too.
  EXPECT_EQ(Physics::DefaultRaycastLayers, ~(1 << 2));
}

using QueryTest = PhysicsTest;

TEST_F(QueryTest, RaycastReportsFirstHitWithPointNormalDistanceAndCollider) {
  BoxCollider* ground = Box("Ground", {0, 0, 0}, {10, 1, 10});
  Box("Roof", {0, 5, 0}, {2, 1, 2});

  RaycastHit hit;
  // The roof's top face is at 5 + 0.5 = 5.5, so a ray starting at 20 travels 14.5 units. The
  // ground below it is also on the ray and must lose to the nearer hit.
  ASSERT_TRUE(Physics::Raycast({0, 20, 0}, Vector3::down(), hit, 1000.0f));
  EXPECT_EQ(hit.collider->gameObject()->name, "Roof");
  EXPECT_NEAR(hit.point.y, 5.5f, 1e-3f);
  EXPECT_NEAR(hit.distance, 14.5f, 1e-3f);
  EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);

  // At x = 4, z = 4 the ray passes beside the roof, which reaches only 1 unit from the centre, and
  // meets the ground. Without a rigidbody, the hit's transform is the collider's own.
  ASSERT_TRUE(Physics::Raycast({4, 20, 4}, Vector3::down(), hit));
  EXPECT_EQ(hit.collider.get(), ground);
  EXPECT_EQ(hit.transform(), ground->transform());
  EXPECT_EQ(hit.rigidbody(), nullptr);

  // The ground's top is at 0.5, which is 19.5 units below the start, so a limit of 19 ends the ray
  // just short of it.
  EXPECT_FALSE(Physics::Raycast({4, 20, 4}, Vector3::down(), hit, 19.0f));
  EXPECT_FALSE(Physics::Raycast({20, 20, 0}, Vector3::down(), hit));
  EXPECT_FALSE(Physics::Raycast({0, 20, 0}, Vector3::up(), hit));

  EXPECT_TRUE(Physics::Linecast({4, 3, 4}, {4, -3, 4}, hit));
  EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
  // This segment ends at y = 1, half a unit above the ground, while the one before it crosses the
  // surface at 0.5.
  EXPECT_FALSE(Physics::Linecast({4, 3, 4}, {4, 1, 4}));

  std::vector<RaycastHit> all = Physics::RaycastAll({0, 20, 0}, Vector3::down());
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].collider->gameObject()->name, "Roof");
  EXPECT_EQ(all[1].collider.get(), ground);
}

TEST_F(QueryTest, LayerMasksAndTriggers) {
  Box("Hidden", {0, 0, 0}, {2, 2, 2}, 2);
  Box("Water", {10, 0, 0}, {2, 2, 2}, 4)->SetIsTrigger(true);

  // The default layers skip "Ignore Raycast".
  EXPECT_FALSE(Physics::Raycast({0, 10, 0}, Vector3::down()));
  EXPECT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::down(), 100.0f, Physics::AllLayers));
  // This mask has the same bits as the default one, so passing it explicitly must give the same
  // miss.
  EXPECT_FALSE(Physics::Raycast({0, 10, 0}, Vector3::down(), 100.0f, ~0 & ~(1 << 2)));

  // Triggers are hit unless the query says otherwise.
  EXPECT_TRUE(Physics::Raycast({10, 10, 0}, Vector3::down()));
  EXPECT_TRUE(Physics::Raycast({10, 10, 0}, Vector3::down(), 100.0f, LayerMask::GetMask("Water")));
  EXPECT_FALSE(Physics::Raycast({10, 10, 0}, Vector3::down(), 100.0f, LayerMask::GetMask("Default")));
  EXPECT_FALSE(Physics::Raycast({10, 10, 0}, Vector3::down(), 100.0f, Physics::AllLayers,
                                QueryTriggerInteraction::Ignore));
  // The mask accepts the layer here, so only the trigger setting can empty the result. The next
  // line shows that the sphere does reach the box when triggers count.
  EXPECT_EQ(Physics::OverlapSphere({10, 0, 0}, 1.0f, Physics::AllLayers, QueryTriggerInteraction::Ignore).size(), 0u);
  EXPECT_EQ(Physics::OverlapSphere({10, 0, 0}, 1.0f).size(), 1u);
}

// A blast of radius 14 catches what its surface reaches within 14 units, and nothing further.
TEST_F(QueryTest, OverlapSphereCatchesGeometryWithinTheRadius) {
  struct Case {
    const char* name;
    float gap;  // distance from the centre to the nearest surface point
    bool caught;
  };
  const Case cases[] = {{"box 13.9", 13.9f, true}, {"box 14.1", 14.1f, false}};
  // Each case is built 100 units further along x, so the shapes left from the case before stay far
  // outside the 14-unit sphere.
  float x = 0;
  for (const Case& c : cases) {
    x += 100;
    SCOPED_TRACE(c.name);
    // A 2-unit box whose near face is gap away along x.
    BoxCollider* box = Box(c.name, {x + c.gap + 1.0f, 0, 0}, {2, 2, 2});
    // The ball lies along z with its centre at gap + 0.5 and a radius of 0.5, so its surface
    // starts exactly gap away. For 13.9 the centre is at 14.4, beyond the sphere's radius, and the
    // ball must still be caught.
    SphereCollider* ball = Ball(std::string(c.name) + " ball", {x, 0, c.gap + 0.5f}, 0.5f);
    // The capsule hangs below the centre at gap + 1, which puts its top at gap when its half
    // height is 1. Using one axis per shape keeps the three from touching each other.
    CapsuleCollider* capsule = Object(std::string(c.name) + " capsule", {x, -(c.gap + 1.0f), 0})
                                   ->AddComponent<CapsuleCollider>();
    std::vector<Collider*> found = Physics::OverlapSphere({x, 0, 0}, 14.0f);
    auto has = [&](Collider* col) { return std::find(found.begin(), found.end(), col) != found.end(); };
    EXPECT_EQ(has(box), c.caught);
    EXPECT_EQ(has(ball), c.caught);
    EXPECT_EQ(has(capsule), c.caught);
    // The exact count also rejects duplicates and strangers, which the three membership checks
    // alone would let through.
    EXPECT_EQ(found.size(), c.caught ? 3u : 0u);
  }
  BoxCollider* far = Box("Far", {1000, 0, 0}, {2, 2, 2}, 9);
  EXPECT_EQ(Physics::OverlapSphere({1000, 0, 0}, 1.0f, LayerMask::GetMask("Default")).size(), 0u);
  EXPECT_EQ(Physics::OverlapSphere({1000, 0, 0}, 1.0f, 1 << 9), std::vector<Collider*>{far});
}

TEST_F(QueryTest, MovedTransformsMoveTheirColliders) {
  BoxCollider* box = Box("Crate", {0, 0, 0}, {1, 1, 1});
  Step();
  box->transform()->SetPosition({50, 0, 0});
  // No Step has run since the move, yet the ray at the old place must already miss: a query has to
  // take up moved transforms by itself.
  EXPECT_FALSE(Physics::Raycast({0, 10, 0}, Vector3::down()));
  Step();
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({50, 10, 0}, Vector3::down(), hit));
  EXPECT_EQ(hit.collider.get(), box);

  // Scale reaches the shape, centre offsets count in the object's space.
  box->transform()->SetLocalScale({4, 4, 4});
  box->SetCenter({0, 1, 0});
  Step();
  // The centre offset is scaled as well: 1 * 4 puts the centre at y = 4, and half of the 4-unit
  // height puts the top at 6. The box now spans x from 48 to 52, so a ray at 51.5 hits only if the
  // scale has reached the shape.
  ASSERT_TRUE(Physics::Raycast({51.5f, 10, 0}, Vector3::down(), hit));
  EXPECT_NEAR(hit.point.y, 6.0f, 1e-3f);
  EXPECT_NEAR(box->bounds().max().y, 6.0f, 1e-4f);

  // Disabling takes effect without a Step, and a disabled collider reports bounds with zero
  // extents.
  box->SetEnabled(false);
  EXPECT_FALSE(Physics::Raycast({50, 10, 0}, Vector3::down()));
  EXPECT_EQ(box->bounds().extents, Vector3::zero());
}

// The world looks again only at colliders whose transform moved or whose
// layer changed: every way a collider comes to stand elsewhere, or to be
// another collider, must reach the next query and the next step.
TEST_F(QueryTest, EveryChangeReachesTheNextQueryAndStep) {
  struct Case {
    const char* name;
    // Builds what stands at x = 0, then moves or changes it to stand at x = 20.
    std::function<Collider*()> build;
    std::function<void(Collider*)> change;
  };
  const Case cases[] = {
      {"moved by its parent's transform",
       [this] {
         GameObject* holder = Object("Holder", {0, 0, 0});
         return Object("Held", {0, 0, 0}, 0, holder->transform())->AddComponent<BoxCollider>();
       },
       [](Collider* c) { c->transform()->parent()->SetPosition({20, 0, 0}); }},
      {"moved by its grandparent after a reparenting",
       [this] {
         Object("Grandparent", {0, 0, 0});
         Object("Parent", {0, 0, 0});
         return Box("Crate", {0, 0, 0}, {1, 1, 1});
       },
       [](Collider* c) {
         // The three objects start as separate roots. Only the top one is moved, after the links
         // are made, so the crate's own position is never set and the change has to travel down
         // two levels.
         Transform* grandparent = GameObject::Find("Grandparent")->transform();
         Transform* parent = GameObject::Find("Parent")->transform();
         parent->SetParent(grandparent);
         c->transform()->SetParent(parent);
         grandparent->SetPosition({20, 0, 0});
       }},
      {"re-enabled where it was moved while off",
       [this] { return Box("Crate", {0, 0, 0}, {1, 1, 1}); },
       [](Collider* c) {
         c->SetEnabled(false);
         c->transform()->SetPosition({20, 0, 0});
         c->SetEnabled(true);
       }},
      {"on a kinematic body teleported",
       [this] {
         BoxCollider* box = Box("Lift", {0, 0, 0}, {1, 1, 1});
         Body(box, false)->SetIsKinematic(true);
         return box;
       },
       [](Collider* c) { c->transform()->SetPosition({20, 0, 0}); }},
      {"sharing its transform with one that left",
       [this] {
         // Both colliders hang on one object, and the sphere is the one returned. Once the box is
         // switched off, the sphere must still follow the transform they shared.
         BoxCollider* box = Box("Pair", {0, 0, 0}, {1, 1, 1});
         return box->gameObject()->AddComponent<SphereCollider>();
       },
       [](Collider* c) {
         c->GetComponent<BoxCollider>()->SetEnabled(false);
         c->transform()->SetPosition({20, 0, 0});
       }},
      {"removed, and another added in its place",
       [this] { return Box("Old", {0, 0, 0}, {1, 1, 1}); },
       [](Collider* c) {
         // The collider passed in is destroyed here, so the loop below must not use its pointer
         // after calling change.
         Destroy(c->gameObject());
         GameObject* fresh = GameObject::Create("New");
         fresh->transform()->SetPosition({20, 0, 0});
         fresh->AddComponent<BoxCollider>();
       }},
  };
  RaycastHit hit;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Collider* collider = c.build();
    Step();
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::down(), hit));
    c.change(collider);
    Step();
    EXPECT_FALSE(Physics::Raycast({0, 10, 0}, Vector3::down(), hit));
    ASSERT_TRUE(Physics::Raycast({20, 10, 0}, Vector3::down(), hit));
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);

    // The step meets it there too: a ball dropped on it comes to rest on top.
    Body(Ball("Ball", {20, 1.0f, 0}, 0.5f));
    Step(25);
    EXPECT_NEAR(GameObject::Find("Ball")->transform()->position().y, 1.0f, 0.05f);

    // The loop walks a copy of the root list, so destroying objects cannot disturb the iteration.
    // The clearing matters to the next case, which looks up "Ball" by name and expects x = 20 to
    // be free.
    for (Transform* root : std::vector<Transform*>(SceneManager::GetActiveScene().roots()))
      Destroy(root->gameObject());
    Step();
    EXPECT_FALSE(Physics::Raycast({20, 10, 0}, Vector3::down(), hit));
  }
}

// A layer changed without the object moving reaches the next query.
TEST_F(QueryTest, ALayerChangeReachesTheNextQuery) {
  BoxCollider* box = Box("Crate", {0, 0, 0}, {1, 1, 1});
  Step();
  EXPECT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::down()));
  box->gameObject()->layer = 2;  // Ignore Raycast
  Step();
  EXPECT_FALSE(Physics::Raycast({0, 10, 0}, Vector3::down()));
  // Asking for layer 2 by its bit shows that the box is still there and was only filtered out
  // above.
  EXPECT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::down(), 100.0f, 1 << 2));
  box->gameObject()->layer = 0;
  Step();
  EXPECT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::down()));
}

TEST_F(QueryTest, CompoundChildrenReportTheirOwnColliderAndTheBody) {
  GameObject* car = Object("Car", {0, 0, 0});
  Rigidbody* rb = car->AddComponent<Rigidbody>();
  rb->SetIsKinematic(true);
  car->AddComponent<BoxCollider>()->SetSize({2, 1, 4});
  GameObject* turret = Object("Turret", {0, 2, 0}, 0, car->transform());
  auto* turretBox = turret->AddComponent<BoxCollider>();

  RaycastHit hit;
  // The turret's top is at 2.5 and covers the middle, so it is hit first. The collider is the
  // child's, but the rigidbody and transform are those of the car that carries the body.
  ASSERT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::down(), hit));
  EXPECT_EQ(hit.collider.get(), turretBox);
  EXPECT_EQ(hit.rigidbody(), rb);
  EXPECT_EQ(hit.transform(), car->transform());
  // At z = 1.5 the ray clears the turret, which ends at 0.5, and lands on the car's own box, which
  // reaches 2 units along z.
  ASSERT_TRUE(Physics::Raycast({0, 10, 1.5f}, Vector3::down(), hit));
  EXPECT_EQ(hit.collider->gameObject(), car);
  EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
  EXPECT_EQ(turretBox->attachedRigidbody(), rb);
}

TEST_F(QueryTest, MeshColliderIsHitOnItsTriangles) {
  auto mesh = std::make_shared<CollisionMesh>();
  // Two triangles form a flat square wound to face up, towards the ray. The point (2, 2) lies on
  // the diagonal they share, so the hit also shows that no gap opens at the seam.
  mesh->vertices = {{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}};
  mesh->triangles = {0, 1, 2, 0, 2, 3};
  auto* ground = Object("Ramp", {0, 1, 0})->AddComponent<MeshCollider>();
  ground->SetSharedMesh(mesh);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({2, 10, 2}, Vector3::down(), hit));
  EXPECT_NEAR(hit.point.y, 1.0f, 1e-3f);
}

}  // namespace
}  // namespace ironshift::testing
