#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/math/bounds.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

namespace ironshift {

class Scene;
class NavMeshData;

struct NavMeshBuildSettings {
  float agentRadius = 0.5f;
  float agentHeight = 2.0f;
  // Steepest walkable slope, degrees.
  float agentSlope = 45.0f;
  // Highest step an agent walks up.
  float agentClimb = 0.4f;
  float voxelSize = 0.25f;
  float voxelHeight = 0.2f;
  // Tile edge in voxels; tiles are baked in parallel.
  int tileSize = 128;
  // Colliders on these layers can be walked on; static colliders on the others only block.
  int32_t walkableLayers = ~0;
  // Threads for the bake; 0 takes one per core.
  int threads = 0;

  void Describe(Describer& d);
};

// World-space triangles gathered from a scene's static colliders.
struct NavMeshSourceGeometry {
  std::vector<float> vertices;  // x, y, z
  std::vector<int> triangles;
  std::vector<uint8_t> walkable;  // one a triangle: its collider is on a walkable layer
  Bounds bounds;
  int triangleCount() const { return static_cast<int>(triangles.size() / 3); }
};

struct NavMeshHit {
  Vector3 position;
  float distance = 0.0f;
  bool hit = false;
};

// The navigation mesh of the loaded scene, baked with Recast from the static
// (body-less, non-trigger) colliders; queried and walked with Detour.
class NavMesh {
 public:
  // Main thread: the geometry of every enabled collider of the scene's active objects.
  static NavMeshSourceGeometry CollectSources(Scene& scene, const NavMeshBuildSettings& settings);
  // Any thread: the bake. Null (with a log line) when nothing walkable came out.
  // With a cache directory set, a mesh baked before from the same geometry
  // and settings is read from there instead, and a new bake is kept there.
  static std::shared_ptr<NavMeshData> Build(const NavMeshSourceGeometry& geometry, const NavMeshBuildSettings& settings);
  // Where baked meshes are kept (empty: nowhere, every load bakes).
  static void SetCacheDirectory(const std::string& directory);
  static std::string cacheDirectory();
  // Main thread: makes the mesh the running engine's navigation mesh.
  static void Install(std::shared_ptr<NavMeshData> data);
  // Collects, builds and installs at once (tests and plain loads).
  static bool Bake(Scene& scene, const NavMeshBuildSettings& settings = {});
  // For a scene builder: collects now, bakes in the load's worker job and
  // installs when the scene is activated.
  static void BakeOnLoad(Scene& scene, const NavMeshBuildSettings& settings = {});
  static void RemoveAllNavMeshData();
  static bool hasData();
  static int tileCount();

  // The nearest point of the mesh within maxDistance of source.
  static bool SamplePosition(const Vector3& source, NavMeshHit& hit, float maxDistance);
  // The corners of the shortest path on the mesh (partial when the end cannot be reached).
  static bool CalculatePath(const Vector3& from, const Vector3& to, std::vector<Vector3>& corners);
};

// Walks its object along paths on the navigation mesh. The object stands at
// the agent's point on the mesh raised by baseOffset.
class NavMeshAgent final : public Behaviour {
 public:
  NavMeshAgent();
  // Copies the settings; the copy has no path.
  NavMeshAgent(const NavMeshAgent& other);
  ~NavMeshAgent() override;

  float speed = 3.5f;
  // Degrees a second.
  float angularSpeed = 120.0f;
  float acceleration = 8.0f;
  float stoppingDistance = 0.0f;
  // Slows down so it halts at the stopping distance instead of running through it.
  bool autoBraking = true;
  float baseOffset = 0.0f;
  bool isStopped = false;
  bool updatePosition = true;
  bool updateRotation = true;

  // The path is worked out in the next navigation update (pathPending until then).
  bool SetDestination(const Vector3& target);
  Vector3 destination() const { return destination_; }
  void ResetPath();
  // Puts the agent at the mesh point nearest position; false when there is none.
  bool Warp(const Vector3& position);

  bool pathPending() const { return pathPending_; }
  bool hasPath() const { return hasPath_; }
  // Along the path to its end; infinite while unknown.
  float remainingDistance() const;
  Vector3 velocity() const { return velocity_; }
  bool isOnNavMesh() const { return onMesh_; }
  Vector3 nextPosition() const { return navPosition_; }
  // The corner the agent is heading for.
  Vector3 steeringTarget() const;

  void OnEnable() override;
  void OnDisable() override;

  void Describe(Describer& d) override;

 private:
  friend class NavigationSystem;
  void SetDestinationOp(Vector3 target) { SetDestination(target); }
  Vector3 destination_{};
  bool pathPending_ = false;
  bool hasPath_ = false;
  bool onMesh_ = false;
  bool registered_ = false;
  Vector3 navPosition_{};
  Vector3 velocity_{};
  float currentSpeed_ = 0.0f;
  uint64_t polyRef_ = 0;
  std::vector<Vector3> corners_;
  std::size_t nextCorner_ = 0;
  // The polygons the path runs through, kept so a destination that moves a
  // little moves only the path's end; seconds since the path was last planned
  // whole.
  struct Corridor;
  std::unique_ptr<Corridor> corridor_;
  float sincePlanned_ = 0.0f;
};

// Holds the installed mesh and moves the agents in the OnAdvance stage.
class NavigationSystem final : public EngineSystem {
 public:
  NavigationSystem();
  ~NavigationSystem() override;
  static NavigationSystem* Active();
  static NavigationSystem& Get();

  void OnAdvance() override;
  void OnSceneUnloading(Scene& scene) override;

  // Moves every agent by dt seconds.
  void UpdateAgents(float dt);
  std::size_t agentCount() const { return agents_.size(); }

 private:
  friend class NavMesh;
  friend class NavMeshAgent;
  struct Query;
  void SetData(std::shared_ptr<NavMeshData> data);
  void Place(NavMeshAgent& agent);
  void Plan(NavMeshAgent& agent);
  bool Follow(NavMeshAgent& agent);
  void Move(NavMeshAgent& agent, float dt);

  std::shared_ptr<NavMeshData> data_;
  std::unique_ptr<Query> query_;
  std::vector<Ref<NavMeshAgent>> agents_;
};

}  // namespace ironshift
