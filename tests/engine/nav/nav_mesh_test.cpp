#include "engine/nav/nav_mesh.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"

namespace ironshift {
namespace {

// Walks a loop of points the way a patrolling soldier does.
class Patroller : public Behaviour {
 public:
  std::vector<Vector3> points;
  std::vector<int> visits;
  int destPoint = 0;
  NavMeshAgent* agent = nullptr;

  void Start() override {
    agent = GetComponent<NavMeshAgent>();
    agent->autoBraking = false;
    Next();
  }
  void Update() override {
    if (!agent->pathPending() && agent->remainingDistance() < 0.5f) Next();
  }
  void Next() {
    if (points.empty()) return;
    visits.push_back(destPoint);
    agent->SetDestination(points[static_cast<std::size_t>(destPoint)]);
    destPoint = (destPoint + 1) % static_cast<int>(points.size());
  }
};

class NavTest : public ::testing::Test {
 protected:
  static EngineConfig Config() {
    EngineConfig c;
    c.fixedFrameTime = 0.02f;
    return c;
  }
  NavTest() : engine(Config()) {}

  static BoxCollider* Block(const std::string& name, const Vector3& centre, const Vector3& size) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(centre);
    auto* box = go->AddComponent<BoxCollider>();
    box->SetSize(size);
    return box;
  }
  // A 40 × 40 yard, top at y = 0, with a wall across its middle that leaves a gap at x > 12.
  void Yard() {
    Block("Ground", {0, -0.5f, 0}, {40, 1, 40});
    Block("Wall", {-4, 1.5f, 0}, {32, 3, 1});
    ASSERT_TRUE(NavMesh::Bake(engine.activeScene()));
  }
  NavMeshAgent* Agent(const Vector3& at) {
    GameObject* go = GameObject::Create("Soldier");
    go->transform()->SetPosition(at);
    return go->AddComponent<NavMeshAgent>();
  }
  Engine engine;
};

TEST_F(NavTest, BakedMeshCoversTheGroundButNotTheWall) {
  Yard();
  EXPECT_GE(NavMesh::tileCount(), 1);
  NavMeshHit hit;
  ASSERT_TRUE(NavMesh::SamplePosition({5, 0.3f, 10}, hit, 1.0f));
  EXPECT_NEAR(hit.position.y, 0.0f, 0.25f);
  // On top of the wall is too narrow to stand once the agent's radius is taken off.
  EXPECT_FALSE(NavMesh::SamplePosition({-4, 3.0f, 0}, hit, 0.3f));
  std::vector<Vector3> corners;
  ASSERT_TRUE(NavMesh::CalculatePath({-10, 0, -10}, {-10, 0, 10}, corners));
  // Round the end of the wall, not through it.
  float furthestX = -100;
  for (const Vector3& c : corners) furthestX = std::max(furthestX, c.x);
  EXPECT_GT(furthestX, 12.0f);
}

TEST_F(NavTest, AgentWalksItsWaypointLoopAroundTheWall) {
  Yard();
  NavMeshAgent* agent = Agent({-10, 0, -10});
  agent->speed = 6;
  agent->acceleration = 50;
  auto* patrol = agent->gameObject()->AddComponent<Patroller>();
  patrol->points = {{-10, 0, 10}, {10, 0, 10}, {-10, 0, -10}};
  for (int i = 0; i < 50 * 40; ++i) {
    engine.Frame();
    Vector3 p = agent->transform()->position();
    // Never inside the wall.
    EXPECT_FALSE(p.x > -20.0f && p.x < 12.0f && std::fabs(p.z) < 0.5f) << p;
    if (patrol->visits.size() >= 7) break;
  }
  ASSERT_GE(patrol->visits.size(), 7u);
  EXPECT_EQ(std::vector<int>(patrol->visits.begin(), patrol->visits.begin() + 7), (std::vector<int>{0, 1, 2, 0, 1, 2, 0}));
}

TEST_F(NavTest, AgentStopsAtItsStoppingDistanceAndStandsAtItsBaseOffset) {
  Yard();
  NavMeshAgent* agent = Agent({10, 5, -10});
  agent->baseOffset = 1.0f;
  agent->stoppingDistance = 3.0f;
  EXPECT_EQ(agent->remainingDistance(), Mathf::Infinity);
  agent->SetDestination({10, 0, -18});
  EXPECT_TRUE(agent->pathPending());
  EXPECT_EQ(agent->remainingDistance(), Mathf::Infinity);
  engine.Frame();
  EXPECT_FALSE(agent->pathPending());
  EXPECT_TRUE(agent->hasPath());
  EXPECT_NEAR(agent->remainingDistance(), 8.0f, 0.3f);
  engine.RunSeconds(5);
  EXPECT_NEAR(agent->remainingDistance(), 3.0f, 0.05f);
  EXPECT_EQ(agent->velocity(), Vector3::zero());
  Vector3 p = agent->transform()->position();
  EXPECT_NEAR(p.y, 1.0f, 0.25f);
  EXPECT_NEAR(p.z, -15.0f, 0.3f);
  // It turned to face where it went.
  EXPECT_LT(agent->transform()->forward().z, -0.9f);

  agent->isStopped = true;
  agent->stoppingDistance = 0;
  engine.RunSeconds(1);
  EXPECT_NEAR(agent->transform()->position().z, -15.0f, 0.3f);
}

TEST_F(NavTest, UnreachablePointsAreApproachedAsNearAsTheMeshAllows) {
  Yard();
  NavMeshAgent* agent = Agent({0, 0, 10});
  agent->speed = 10;
  agent->SetDestination({100, 0, 10});
  engine.RunSeconds(5);
  Vector3 p = agent->transform()->position();
  // The yard ends at x = 20, less the agent's radius.
  EXPECT_GT(p.x, 18.5f);
  EXPECT_NEAR(p.z, 10.0f, 0.5f);
}

static float PathLength(const Vector3& from, const std::vector<Vector3>& corners) {
  float d = 0;
  Vector3 at = from;
  for (const Vector3& c : corners) d += Vector3::Distance(at, c), at = c;
  return d;
}

// A chaser sent each frame after a target that walks behind the wall keeps
// its way, moving only its end, and is as near as a new plan would take it;
// a target that leaps across the yard is planned for anew.
TEST_F(NavTest, ChaserAfterAMovingTargetKeepsItsWayAndPlansAnewWhenItLeaps) {
  Yard();
  NavMeshAgent* agent = Agent({-10, 0, -10});
  agent->speed = 3;
  agent->stoppingDistance = 1.0f;
  Vector3 target{-10, 0, 10};
  std::vector<Vector3> fresh;
  for (int i = 0; i < 50 * 12; ++i) {
    target.x = std::min(target.x + 0.04f, 14.0f);  // two metres a second
    agent->SetDestination(target);
    EXPECT_TRUE(agent->pathPending());
    engine.Frame();
    ASSERT_FALSE(agent->pathPending());
    ASSERT_TRUE(agent->hasPath()) << i;
    Vector3 p = agent->transform()->position();
    EXPECT_FALSE(p.x > -20.0f && p.x < 12.0f && std::fabs(p.z) < 0.5f) << p;
    ASSERT_TRUE(NavMesh::CalculatePath(agent->nextPosition(), target, fresh));
    const float best = PathLength(agent->nextPosition(), fresh);
    EXPECT_GE(agent->remainingDistance(), best - 0.01f) << i;
    EXPECT_LE(agent->remainingDistance(), best * 1.05f + 0.3f) << i;
    EXPECT_LE(Vector3::Distance(agent->steeringTarget(), agent->nextPosition()), best + 0.01f);
  }
  // Round the wall's end, heading for the target.
  EXPECT_GT(agent->transform()->position().z, 1.0f);

  // Across the wall, far from the kept end: the way there is a new plan's.
  target = {-15, 0, -15};
  agent->SetDestination(target);
  engine.Frame();
  ASSERT_TRUE(agent->hasPath());
  ASSERT_TRUE(NavMesh::CalculatePath(agent->nextPosition(), target, fresh));
  EXPECT_NEAR(agent->remainingDistance(), PathLength(agent->nextPosition(), fresh), 0.05f);

  // Standing still, the chaser halts at its stopping distance of a target that edges about.
  for (int i = 0; i < 50 * 20; ++i) {
    target.x += (i / 25) % 2 ? -0.01f : 0.01f;
    agent->SetDestination(target);
    engine.Frame();
  }
  EXPECT_NEAR(agent->remainingDistance(), 1.0f, 0.1f);
  EXPECT_LT(agent->velocity().magnitude(), 0.6f);
}

// A baked mesh is kept on disk under everything the bake read: the same yard
// baked again reads it back and walks the same; a damaged file is never used
// but baked over; a changed yard never takes the kept mesh.
TEST_F(NavTest, BakedMeshesAreKeptOnDiskAndReadOnlyForTheirOwnInputs) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / "ironshift-navcache";
  fs::remove_all(dir);
  NavMesh::SetCacheDirectory(dir.string());
  struct Reset {
    fs::path dir;
    ~Reset() {
      NavMesh::SetCacheDirectory("");
      fs::remove_all(dir);
    }
  } reset{dir};
  auto files = [&] {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir)) found.push_back(e.path());
    return found;
  };
  auto path = [] {
    std::vector<Vector3> corners;
    EXPECT_TRUE(NavMesh::CalculatePath({-10, 0, -10}, {-10, 0, 10}, corners));
    return corners;
  };
  auto bake = [&](const char* expected) {
    Log::ClearRecent();
    EXPECT_TRUE(NavMesh::Bake(engine.activeScene()));
    EXPECT_EQ(Log::RecentContains("read from"), std::string(expected) == "read") << expected;
    if (std::string(expected) == "damaged") {
      EXPECT_TRUE(Log::RecentContains("is damaged; baking it again"));
    }
  };

  Yard();
  ASSERT_EQ(files().size(), 1u);
  const fs::path kept = files()[0];
  const std::vector<Vector3> baked = path();
  bake("read");
  EXPECT_EQ(path(), baked);

  // One byte changed, then half the file gone.
  const auto size = fs::file_size(kept);
  for (int damage = 0; damage < 2; ++damage) {
    if (damage == 0) {
      std::fstream f(kept, std::ios::in | std::ios::out | std::ios::binary);
      f.seekg(static_cast<std::streamoff>(size / 2));
      const char was = static_cast<char>(f.get());
      f.seekp(static_cast<std::streamoff>(size / 2));
      f.put(static_cast<char>(was ^ 0x55));
    } else {
      fs::resize_file(kept, size / 2);
    }
    bake("damaged");
    EXPECT_EQ(path(), baked);
    EXPECT_EQ(fs::file_size(kept), size);
    bake("read");
  }

  // The wall's gap moves to the other end: a new bake, a second file.
  for (GameObject* go : engine.activeScene().rootGameObjects())
    if (go->name == "Wall") go->transform()->SetPosition({4, 1.5f, 0});
  bake("baked");
  EXPECT_EQ(files().size(), 2u);
  float nearestX = 100;
  for (const Vector3& c : path()) nearestX = std::min(nearestX, c.x);
  EXPECT_LT(nearestX, -12.0f);
}

TEST_F(NavTest, BakesOnTheWorkerOfAnAsyncLoad) {
  SceneManager::Register(0, "Empty", [](Scene&) {});
  SceneManager::Register(1, "Street", [](Scene& scene) {
    Block("Road", {0, -0.5f, 0}, {30, 1, 30});
    NavMesh::BakeOnLoad(scene);
  });
  auto op = SceneManager::LoadSceneAsync("Street");
  // The bake runs on a real thread: give it real time.
  for (int i = 0; i < 10000 && !op->isDone(); ++i) {
    engine.Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(op->isDone());
  EXPECT_TRUE(NavMesh::hasData());
  NavMeshHit hit;
  EXPECT_TRUE(NavMesh::SamplePosition({3, 0, 3}, hit, 1.0f));
  SceneManager::LoadScene("Empty");
  engine.Frame();
  EXPECT_FALSE(NavMesh::hasData());
  SceneManager::ClearBuildList();
}

}  // namespace
}  // namespace ironshift
