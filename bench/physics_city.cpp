// Program bench_physics: one physics step of a city through our layer against
// the same world on raw Bullet, the water jet's colliding particles, and the
// navigation bake of a 1 km street grid.
#include <benchmark/benchmark.h>
#include <bullet/btBulletCollisionCommon.h>
#include <bullet/btBulletDynamicsCommon.h>

#include <memory>
#include <random>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/nav/nav_mesh.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"

namespace ironshift {
namespace {

// The grid is filled row by row, so the 25 empty blocks are all in the last row, columns 20 to 44.
constexpr int kBuildingsPerSide = 45;  // 2,025 blocks, 2,000 of them built
constexpr int kBuildings = 2000;
constexpr float kCity = 1000.0f;
// About 22.2 m from block to block; the 14 m footprint leaves streets some 8.2 m wide.
constexpr float kPitch = kCity / kBuildingsPerSide;
constexpr float kFootprint = 14.0f;
constexpr int kBodies = 300;
constexpr int kRays = 1000;
constexpr int kOverlaps = 50;
constexpr int kAgents = 200;

struct Building {
  Vector3 centre, size;
};
struct Mover {
  Vector3 start;
  bool capsule;
};

// One seeded city, laid out the same for both worlds.
struct City {
  // All the lists draw from one generator in sequence, so an extra draw in an early loop changes
  // everything laid out after it.
  std::vector<Building> buildings;
  std::vector<Mover> movers;
  std::vector<Vector3> rayFrom, rayDir;
  std::vector<Vector3> blasts;
  std::vector<Vector3> pushes;  // per body and step, what a controller would set

  City() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int i = 0; i < kBuildingsPerSide * kBuildingsPerSide && static_cast<int>(buildings.size()) < kBuildings; ++i) {
      // Column and row come from i, and the half step puts the centre mid-block: i = 46 is column
      // 1, row 1, so x = 1.5 * 22.2 - 500, about -466.7.
      float x = (static_cast<float>(i % kBuildingsPerSide) + 0.5f) * kPitch - kCity / 2;
      float z = (static_cast<float>(i / kBuildingsPerSide) + 0.5f) * kPitch - kCity / 2;
      float h = 8.0f + 40.0f * u(rng);
      // Heights run from 8 to 48 m; centring at h / 2 stands each building on y = 0, the top of
      // the ground box.
      buildings.push_back({{x, h / 2, z}, {kFootprint, h, kFootprint}});
    }
    for (int i = 0; i < kBodies; ++i) {
      // Along the streets, between the blocks.
      float x = (std::floor(u(rng) * kBuildingsPerSide)) * kPitch - kCity / 2;
      // Stays within 490 m of the middle, 10 m short of the ground's edge.
      float z = (u(rng) - 0.5f) * (kCity - 20);
      movers.push_back({{x, 1.2f, z}, i % 2 == 0});
    }
    for (int i = 0; i < kRays; ++i) {
      Vector3 p((u(rng) - 0.5f) * kCity, 1.0f + 60.0f * u(rng), (u(rng) - 0.5f) * kCity);
      rayFrom.push_back(p);
      // Mostly ground rays, the rest aim lines.
      rayDir.push_back(i % 4 == 0 ? Vector3(u(rng) - 0.5f, -0.1f, u(rng) - 0.5f).normalized() : Vector3::down());
    }
    for (int i = 0; i < kOverlaps; ++i) blasts.emplace_back((u(rng) - 0.5f) * kCity, 1.0f, (u(rng) - 0.5f) * kCity);
    // Enough for 64 steps of 300 bodies, 19,200 in all, after which the readers wrap round; x and
    // z each lie between -3 and 3 m/s.
    for (int i = 0; i < kBodies * 64; ++i) pushes.emplace_back((u(rng) - 0.5f) * 6, 0, (u(rng) - 0.5f) * 6);
  }
};

// Built on the first call and shared by the benchmarks, which call it before their timed loops, so
// the layout is not part of any measurement.
const City& TheCity() {
  static City city;
  return city;
}

// Creates its objects in the running engine's scene, so callers construct their Engine first.
void BuildStatics(const City& city) {
  GameObject* ground = GameObject::Create("Ground");
  ground->transform()->SetPosition({0, -0.5f, 0});
  ground->AddComponent<BoxCollider>()->SetSize({kCity, 1, kCity});
  for (const Building& b : city.buildings) {
    GameObject* go = GameObject::Create("Building");
    go->transform()->SetPosition(b.centre);
    go->AddComponent<BoxCollider>()->SetSize(b.size);
  }
}

// Runs the step's queries and drives the bodies, as game code does in FixedUpdate.
class CityDriver : public Behaviour {
 public:
  // Not owned; must be set before the first fixed step, which reads it unchecked.
  const City* city = nullptr;
  std::vector<Rigidbody*> bodies;
  int step = 0;
  int hits = 0;
  void FixedUpdate() override {
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      // Each step takes the next block of 300 pushes: body 5 reads entry 5 at step 0 and 305 at
      // step 1, and step 64 is back at entry 5. The floor uses the same formula, so both worlds
      // get the same pushes.
      Vector3 v = city->pushes[(i + static_cast<std::size_t>(step) * bodies.size()) % city->pushes.size()];
      // Keeps the vertical speed the simulation gave the body; overwriting it with the push's zero
      // would cancel gravity's pull every step.
      v.y = bodies[i]->velocity().y;
      bodies[i]->SetVelocity(v);
    }
    RaycastHit hit;
    for (int i = 0; i < kRays; ++i)
      hits += Physics::Raycast(city->rayFrom[static_cast<std::size_t>(i)], city->rayDir[static_cast<std::size_t>(i)],
                               hit, 1000.0f);
    // Adds every collider found, where the floor adds at most one per blast, so the two totals are
    // not comparable. They exist to keep the query results in use.
    for (const Vector3& c : city->blasts) hits += static_cast<int>(Physics::OverlapSphere(c, 14.0f).size());
    ++step;
  }
};

class Wanderer : public Behaviour {
 public:
  NavMeshAgent* agent = nullptr;
  uint32_t seed = 1;
  void Update() override {
    // A new goal is picked only once the path is computed and the agent is within 1 m of the old
    // one, so path requests are spread over the frames rather than made by all agents in each.
    if (agent->pathPending() || agent->remainingDistance() > 1.0f) return;
    seed = seed * 1664525u + 1013904223u;
    float x = static_cast<float>(seed % 1000) - 500.0f;
    seed = seed * 1664525u + 1013904223u;
    float z = static_cast<float>(seed % 1000) - 500.0f;
    // Along a street: snap one coordinate to the street grid.
    x = std::floor(x / kPitch) * kPitch;
    agent->SetDestination({x, 0, z});
  }
};

void CityStepEngine(benchmark::State& state) {
  const City& city = TheCity();
  EngineConfig config;
  // The same 0.02 s that the floor passes to stepSimulation.
  config.fixedFrameTime = 0.02f;
  Engine engine(config);
  BuildStatics(city);
  NavMeshBuildSettings nav;
  nav.voxelSize = 0.5f;
  // Baked while the scene holds only the ground and buildings, so the movers created below leave
  // no holes in the mesh, and before any agent needs a path.
  NavMesh::Bake(engine.activeScene(), nav);
  GameObject* driverObject = GameObject::Create("Driver");
  auto* driver = driverObject->AddComponent<CityDriver>();
  driver->city = &city;
  for (const Mover& m : city.movers) {
    GameObject* go = GameObject::Create("Mover");
    go->transform()->SetPosition(m.start);
    if (m.capsule) {
      go->AddComponent<CapsuleCollider>();
    } else {
      go->AddComponent<BoxCollider>()->SetSize({1.5f, 1.5f, 3.0f});
    }
    auto* rb = go->AddComponent<Rigidbody>();
    // The counterpart of the zero angular factor on the floor's bodies.
    rb->SetConstraints(kFreezeRotation);
    driver->bodies.push_back(rb);
  }
  for (int i = 0; i < kAgents; ++i) {
    GameObject* go = GameObject::Create("Soldier");
    go->transform()->SetPosition({(std::floor(static_cast<float>(i) / 5) - 20) * kPitch, 0, static_cast<float>(i % 5) * 50 - 100});
    auto* agent = go->AddComponent<NavMeshAgent>();
    auto* w = go->AddComponent<Wanderer>();
    w->agent = agent;
    // A different seed for each agent, or they would all draw the same destinations.
    w->seed = static_cast<uint32_t>(i + 1);
  }
  // Lets the bodies drop from their 1.2 m start and the agents get their first paths before
  // timing; the floor warms up for 25 steps too.
  engine.RunFrames(25);
  for (auto _ : state) engine.Frame(0.02f);
  benchmark::DoNotOptimize(driver->hits);
  // Accumulated over the warm-up as well as the timed frames, so it grows with the iteration
  // count.
  state.counters["hits"] = static_cast<double>(driver->hits);
}

void CityStepBulletFloor(benchmark::State& state) {
  const City& city = TheCity();
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  // The world only borrows the four objects above, so they are declared before it and destroyed
  // after it.
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
  world.setGravity(btVector3(0, -9.81f, 0));
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> statics;
  auto addStatic = [&](const Vector3& c, const Vector3& size) {
    // Bullet boxes take half extents, while the city stores full sizes.
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(size.x / 2, size.y / 2, size.z / 2)));
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(shapes.back().get());
    o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(c.x, c.y, c.z)));
    // Statics are masked against one another, so the ground and buildings produce no pairs among
    // themselves.
    world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                             btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    statics.push_back(std::move(o));
  };
  addStatic({0, -0.5f, 0}, {kCity, 1, kCity});
  for (const Building& b : city.buildings) addStatic(b.centre, b.size);
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  for (const Mover& m : city.movers) {
    // Bullet's capsule height leaves out the round caps, so radius 0.5 and height 1 stand 2 m
    // tall. The box is the engine's 1.5 by 1.5 by 3 m in half extents.
    if (m.capsule)
      shapes.push_back(std::make_unique<btCapsuleShape>(0.5f, 1.0f));
    else
      shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.75f, 0.75f, 1.5f)));
    auto compound = std::make_unique<btCompoundShape>();
    // The compound only borrows its child. Here shapes.back() is still that child, so the compound
    // may join the list only after this call; the list then keeps both alive for the body.
    compound->addChildShape(btTransform::getIdentity(), shapes.back().get());
    btVector3 inertia;
    compound->calculateLocalInertia(1, inertia);
    auto body = std::make_unique<btRigidBody>(1, nullptr, compound.get(), inertia);
    shapes.push_back(std::move(compound));
    // The body was given no motion state, so its start has to be set directly.
    body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(m.start.x, m.start.y, m.start.z)));
    body->setAngularFactor(btVector3(0, 0, 0));
    world.addRigidBody(body.get());
    bodies.push_back(std::move(body));
  }
  btSphereShape blast(14.0f);
  btCollisionObject probe;
  probe.setCollisionShape(&blast);
  // Bullet can also report points where the shapes are merely close, with a positive distance;
  // only touching or penetrating points count as an overlap.
  struct Count : btCollisionWorld::ContactResultCallback {
    int n = 0;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
      if (cp.getDistance() <= 0) ++n;
      return 0;
    }
  };
  int step = 0, hits = 0;
  // Follows the order of CityDriver::FixedUpdate: velocities, rays, blasts, and only then the
  // simulation step.
  auto stepOnce = [&] {
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      Vector3 v = city.pushes[(i + static_cast<std::size_t>(step) * bodies.size()) % city.pushes.size()];
      bodies[i]->setLinearVelocity(btVector3(v.x, bodies[i]->getLinearVelocity().y(), v.z));
      // Setting a velocity does not wake a sleeping body, so without this a body that had come to
      // rest would ignore its push.
      bodies[i]->activate(true);
    }
    for (int i = 0; i < kRays; ++i) {
      const Vector3& f = city.rayFrom[static_cast<std::size_t>(i)];
      Vector3 t = f + city.rayDir[static_cast<std::size_t>(i)] * 1000.0f;
      btCollisionWorld::ClosestRayResultCallback cb(btVector3(f.x, f.y, f.z), btVector3(t.x, t.y, t.z));
      world.rayTest(cb.m_rayFromWorld, cb.m_rayToWorld, cb);
      hits += cb.hasHit();
    }
    for (const Vector3& c : city.blasts) {
      probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(c.x, c.y, c.z)));
      Count cb;
      world.contactTest(&probe, cb);
      hits += cb.n > 0;
    }
    // With zero substeps Bullet advances once by exactly the time given, instead of collecting
    // time and interpolating, so each call is one step.
    world.stepSimulation(0.02f, 0, 0.02f);
    ++step;
  };
  for (int i = 0; i < 25; ++i) stepOnce();
  for (auto _ : state) stepOnce();
  benchmark::DoNotOptimize(hits);
  // The bodies, statics and shapes are freed before the world, whose destructor still walks its
  // object list, so everything is taken out first.
  for (auto& b : bodies) world.removeRigidBody(b.get());
  for (auto& o : statics) world.removeCollisionObject(o.get());
}

void ParticlesWater(benchmark::State& state) {
  EngineConfig config;
  config.fixedFrameTime = 0.02f;
  Engine engine(config);
  BuildStatics(TheCity());
  GameObject* jet = GameObject::Create("Water");
  // In a street, aimed along x at the building centred on the origin, whose near face is about 4.1
  // m away; at 15 m/s particles reach it well within their 1 s life.
  jet->transform()->SetPosition({-kPitch / 2, 2, 0});
  jet->transform()->SetForward({1, 0.05f, 0});
  auto* ps = jet->AddComponent<ParticleSystem>();
  ps->main.maxParticles = static_cast<int32_t>(state.range(0));
  ps->main.startLifetime = 1.0f;
  ps->main.startSpeed = 15.0f;
  ps->main.gravityModifier = 1.0f;
  // Far above what the cap admits: 20,000 particles per 0.02 s step against 2,000, so the system
  // stays full and dead particles are replaced at once.
  ps->emission.rateOverTime = 1.0e6f;
  ps->shape.angle = 10;
  ps->collision.enabled = true;
  ps->collision.bounce = 0.2f;
  engine.RunFrames(3);
  // Steps the particle system alone, leaving the rest of the engine's frame out of the timing.
  for (auto _ : state) ps->Simulate(0.02f);
  state.counters["particles"] = ps->particleCount();
}

void NavBakeCity(benchmark::State& state) {
  EngineConfig config;
  Engine engine(config);
  BuildStatics(TheCity());
  NavMeshBuildSettings settings;
  // Gathered once outside the loop, so the timing covers building and installing the mesh but not
  // the walk through the scene.
  NavMeshSourceGeometry geometry = NavMesh::CollectSources(engine.activeScene(), settings);
  int tiles = 0;
  for (auto _ : state) {
    std::shared_ptr<NavMeshData> data = NavMesh::Build(geometry, settings);
    benchmark::DoNotOptimize(data);
    NavMesh::Install(data);
    // Read after Install, since the count is that of the installed mesh.
    tiles = NavMesh::tileCount();
  }
  state.counters["tiles"] = tiles;
}

BENCHMARK(CityStepEngine)->Name("CityStep/engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(CityStepBulletFloor)->Name("CityStep/bullet_floor")->Unit(benchmark::kMicrosecond);
BENCHMARK(ParticlesWater)->Name("Particles/Water")->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(NavBakeCity)->Name("NavBake/City1km")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace ironshift
