/*
 * Turns a scene's static colliders into a tiled Detour mesh, finds ways over it and moves agents
 * along them. CollectSources gathers triangles, Build reads a matching mesh from the disk cache or
 * bakes one tile by tile on several threads, and Install hands it to the NavigationSystem, which
 * pairs it with a query object. From then on OnAdvance places each enabled agent on the mesh,
 * plans its way when a destination is pending, and moves it. The static NavMesh calls and the
 * agents reach the system through one shared pointer, which may be null.
 */
#include "engine/nav/nav_mesh.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/core/cache_file.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

namespace ironshift {

namespace {
// The system constructed last. Active returns it as it is, null included, while Get creates a
// system when there is none.
NavigationSystem* gActive = nullptr;
// The bake sets this flag on walkable polygons and the query filter asks for it, so a polygon
// without it cannot be found or crossed.
constexpr unsigned short kWalkFlag = 1;
// Sizes both a planned path and an agent's corridor, so a whole path fits when Plan copies it
// across.
constexpr int kMaxPathPolys = 512;
constexpr int kMaxCorners = 128;
// Half sizes of the search box: 2 to each side and 4 up and down from the point.
const float kNearExtents[3] = {2.0f, 4.0f, 2.0f};
const float kFarExtents[3] = {50.0f, 50.0f, 50.0f};
// A path whose destination moves a little keeps its polygons and moves only its
// end; it is planned whole again after this long, or when the destination
// moved farther than this from the path's end.
constexpr float kKeepPathSeconds = 0.5f;
// Measured between the two ends as they lie on the mesh, so a target far outside it may move
// further than this and still keep the path.
constexpr float kKeepPathReach = 2.0f;
}  // namespace

// A finished mesh with what the system needs to know about it. It is shared by pointer between the
// build, the load job and the system.
class NavMeshData {
 public:
  struct Free {
    void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
  };
  // Owns the tile memory too, because tiles are added with DT_TILE_FREE_DATA.
  std::unique_ptr<dtNavMesh, Free> mesh;
  // Not owned, and compared only by address when a scene unloads. Build leaves it null, and a mesh
  // installed that way is not dropped with any scene.
  const Scene* scene = nullptr;
  Bounds bounds;
  int tiles = 0;
};

// The Detour query for one mesh, its filter and the last path end looked up. SetData makes a new
// one for each mesh, which is also what drops the remembered end. Detour keeps its search state
// inside the query object, so two threads must not share one.
struct NavigationSystem::Query {
  struct Free {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
  };
  std::unique_ptr<dtNavMeshQuery, Free> query;
  dtQueryFilter filter;

  Query() { filter.setIncludeFlags(kWalkFlag); }

  // The extents are half sizes of a box around p. On failure out is left untouched.
  bool Nearest(const Vector3& p, const float* extents, dtPolyRef& ref, Vector3& out) const {
    float c[3] = {p.x, p.y, p.z}, r[3];
    ref = 0;
    // Detour reports success with a zero reference when the box holds no polygon, so both have to
    // be tested.
    if (dtStatusFailed(query->findNearestPoly(c, extents, &filter, &ref, r)) || !ref) return false;
    out = {r[0], r[1], r[2]};
    return true;
  }

  // Where a path to `to` ends: the mesh point nearest it, or for a target off
  // the mesh the one nearest it pulled inside the mesh's box, searched in
  // widening steps. A crowd chasing one target asks the same many times a
  // frame; the last answer is kept, as it holds while the mesh does.
  bool PathEnd(const Vector3& to, const Bounds& meshBounds, dtPolyRef& ref, Vector3& out) {
    if (!(endValid && to.x == endTo.x && to.y == endTo.y && to.z == endTo.z)) {
      // Set before the search, so that a failed answer is remembered as well and not searched for
      // again every time.
      endValid = true;
      endTo = to;
      endFound = Nearest(to, kNearExtents, endRef, endPoint);
      if (!endFound) {
        const Vector3 inside = meshBounds.ClosestPoint(to);
        // The height is at least 50 in every step: the first box reaches 5 sideways and 50 up and
        // down, the third 125 each way. Stopping at the first hit spares the costly wide searches.
        for (float reach : {5.0f, 25.0f, 125.0f, 625.0f}) {
          const float ext[3] = {reach, std::max(reach, kFarExtents[1]), reach};
          if ((endFound = Nearest(inside, ext, endRef, endPoint))) break;
        }
      }
    }
    ref = endRef;
    out = endPoint;
    return endFound;
  }
  bool endValid = false, endFound = false;
  Vector3 endTo, endPoint;
  dtPolyRef endRef = 0;

  // The polygons of the way from `from` to `to`, and its two ends on the mesh.
  struct Path {
    dtPolyRef polys[kMaxPathPolys];
    int count = 0;
    dtPolyRef endRef = 0;
    float start[3], end[3];
  };
  // The start must lie close to the mesh, while the end may be far off it. Succeeds for a target
  // that cannot be reached too, with a path that leads as near to it as the search got.
  bool FindPath(const Vector3& from, const Vector3& to, const Bounds& meshBounds, Path& path) {
    dtPolyRef startRef = 0;
    Vector3 s, e;
    if (!Nearest(from, kNearExtents, startRef, s)) return false;
    // Off the mesh: head for the mesh point nearest the target.
    if (!PathEnd(to, meshBounds, path.endRef, e)) return false;
    path.start[0] = s.x, path.start[1] = s.y, path.start[2] = s.z;
    path.end[0] = e.x, path.end[1] = e.y, path.end[2] = e.z;
    path.count = 0;
    if (dtStatusFailed(query->findPath(startRef, path.endRef, path.start, path.end, &filter, path.polys, &path.count,
                                       kMaxPathPolys)) ||
        !path.count)
      return false;
    // Detour returns a partial path when the end polygon was not reached. The end is then pulled
    // onto the last polygon found, so that the straightening does not aim outside the path.
    if (path.polys[path.count - 1] != path.endRef)
      query->closestPointOnPoly(path.polys[path.count - 1], path.end, path.end, nullptr);
    return true;
  }
  // The corners of the straightest way from s to e through the polygons.
  bool Straighten(const float* s, const float* e, const dtPolyRef* polys, int count, std::vector<Vector3>& corners) {
    corners.clear();
    float straight[kMaxCorners * 3];
    int n = 0;
    // A full buffer is no failure to Detour, so a way with more than 128 corners comes back as its
    // first 128.
    if (dtStatusFailed(query->findStraightPath(s, e, polys, count, straight, nullptr, nullptr, &n, kMaxCorners)))
      return false;
    for (int i = 0; i < n; ++i) corners.emplace_back(straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]);
    return !corners.empty();
  }
};

// The polygons of the agent's present path, which Follow adjusts instead of searching anew.
struct NavMeshAgent::Corridor {
  dtPathCorridor path;
  // Counts only together with the agent's hasPath_: ResetPath and SetData clear that and leave
  // this set.
  bool kept = false;
};

// The thread count is not listed. It is absent from the cache key as well, since it changes how
// the bake runs and not what it yields.
void NavMeshBuildSettings::Describe(Describer& d) {
  d.Field("agentRadius", agentRadius);
  d.Field("agentHeight", agentHeight);
  d.Field("agentSlope", agentSlope);
  d.Field("agentClimb", agentClimb);
  d.Field("voxelSize", voxelSize);
  d.Field("voxelHeight", voxelHeight);
  d.Field("tileSize", tileSize);
  d.Field("walkableLayers", walkableLayers);
}

// ---- geometry ----------------------------------------------------------------

namespace {

// Walks up through the parents, as an object that is active itself is still out of the scene when
// one above it is not.
bool ActiveInScene(const GameObject* go) {
  for (const Transform* t = go->transform(); t; t = t->parent())
    if (!t->gameObject()->activeSelf()) return false;
  return true;
}

// Keeps the two arrays in step: three indices and one flag per triangle.
void AddTriangle(NavMeshSourceGeometry& g, int a, int b, int c, bool walkable) {
  g.triangles.insert(g.triangles.end(), {a, b, c});
  g.walkable.push_back(walkable ? 1 : 0);
}

// Returns the index of the vertex, not of its first float: with nine floats stored after the
// insert it is 9 / 3 - 1 = 2.
int AddVertex(NavMeshSourceGeometry& g, const Vector3& v) {
  g.vertices.insert(g.vertices.end(), {v.x, v.y, v.z});
  return static_cast<int>(g.vertices.size() / 3 - 1);
}

Vector3 VertexAt(const NavMeshSourceGeometry& g, int i) {
  auto k = static_cast<std::size_t>(i) * 3;
  return {g.vertices[k], g.vertices[k + 1], g.vertices[k + 2]};
}

// A box from its eight world corners, every face wound to face outward.
void AddBox(NavMeshSourceGeometry& g, const Vector3 (&corner)[8], bool walkable) {
  // The corners must come numbered by bits, as AddLocalBox makes them: bit 0 is the high x, bit 1
  // the high y, bit 2 the high z.
  int base = -1;
  Vector3 centre;
  for (const Vector3& c : corner) {
    int i = AddVertex(g, c);
    if (base < 0) base = i;
    centre += c * 0.125f;
  }
  // Each row holds the four corners that share one bit, in order around the face. The fourth row,
  // 2 6 7 3, is the top: all of them have bit 1 set.
  static const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& f : faces) {
    int q[4] = {base + f[0], base + f[1], base + f[2], base + f[3]};
    // Splits the face into a fan from its first corner: 0 1 2, then 0 2 3.
    for (int t = 0; t < 2; ++t) {
      int a = q[0], b = q[1 + t], c = q[2 + t];
      Vector3 va = VertexAt(g, a), vb = VertexAt(g, b), vc = VertexAt(g, c);
      Vector3 n = Vector3::Cross(vb - va, vc - va);
      // A normal that points towards the centre means the winding is inside out, as a mirroring
      // scale makes it. Without the swap the top would face down and the bake would not take it
      // for ground.
      if (Vector3::Dot(n, (va + vb + vc) / 3.0f - centre) < 0) std::swap(b, c);
      AddTriangle(g, a, b, c, walkable);
    }
  }
}

// Transforms the corners one by one, so a rotated box keeps its true shape instead of growing to a
// world-aligned one.
void AddLocalBox(NavMeshSourceGeometry& g, const Bounds& local, const Matrix4x4& m, bool walkable) {
  Vector3 lo = local.min(), hi = local.max();
  Vector3 corner[8];
  // The bits of i pick the side on each axis: i = 5 is binary 101 and gives high x, low y, high z.
  for (int i = 0; i < 8; ++i)
    corner[i] = m.MultiplyPoint3x4(Vector3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z));
  AddBox(g, corner, walkable);
}

void AddWorldBox(NavMeshSourceGeometry& g, const Bounds& b, bool walkable) {
  AddLocalBox(g, b, Matrix4x4::identity(), walkable);
}

}  // namespace

// Of the settings only walkableLayers matters here. Colliders on other layers are still collected,
// flagged unwalkable, so that they block the way.
NavMeshSourceGeometry NavMesh::CollectSources(Scene& scene, const NavMeshBuildSettings& settings) {
  NavMeshSourceGeometry g;
  for (GameObject* root : scene.rootGameObjects()) {
    if (root->isTemplate()) continue;
    for (Collider* c : root->GetComponentsInChildren<Collider>(true)) {
      GameObject* go = c->gameObject();
      if (!c->enabled() || c->isTrigger() || !ActiveInScene(go)) continue;
      // Anything at or under a rigidbody may move after the bake, so it leaves no mark in the
      // mesh.
      if (go->GetComponentInParent<Rigidbody>()) continue;
      // The mask keeps the shift between 0 and 31. Layer 3 tests the bit with value 8.
      bool walkable = (settings.walkableLayers & (1 << (go->layer & 31))) != 0;
      const Matrix4x4& m = go->transform()->localToWorldMatrix();
      switch (c->shapeType()) {
        case ColliderShape::Box: {
          auto* box = static_cast<BoxCollider*>(c);
          AddLocalBox(g, Bounds(box->center(), box->size()), m, walkable);
          break;
        }
        case ColliderShape::Mesh: {
          auto* mc = static_cast<MeshCollider*>(c);
          const auto& mesh = mc->sharedMesh();
          if (!mesh) break;
          // Taken before the vertices are added: the mesh counts its indices from 0, and this
          // shifts them to where its vertices start in the shared array.
          int base = static_cast<int>(g.vertices.size() / 3);
          for (const Vector3& v : mesh->vertices) AddVertex(g, m.MultiplyPoint3x4(v + mc->center()));
          const int n = static_cast<int>(mesh->vertices.size());
          // The condition i + 2 < size drops an incomplete triple at the end.
          for (std::size_t i = 0; i + 2 < mesh->triangles.size(); i += 3) {
            int a = mesh->triangles[i], b = mesh->triangles[i + 1], d = mesh->triangles[i + 2];
            // An index outside the mesh would point at another collider's vertices or past the
            // array, so the triangle is skipped.
            if (a < 0 || b < 0 || d < 0 || a >= n || b >= n || d >= n) continue;
            AddTriangle(g, base + a, base + b, base + d, walkable);
          }
          break;
        }
        default: {
          // Round shapes stand in the mesh as their boxes: obstacles, walkable on top.
          Transform* t = go->transform();
          Vector3 s = t->lossyScale();
          // A sphere stays round under uneven scale, so the largest axis counts: radius 0.5 under
          // scale (1, 2, 1) gives r = 1 and a box 2 wide on every side.
          float scale = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
          Bounds b;
          if (c->shapeType() == ColliderShape::Sphere) {
            float r = static_cast<SphereCollider*>(c)->radius() * scale;
            b = Bounds(t->TransformPoint(c->center()), Vector3(2 * r, 2 * r, 2 * r));
          } else {
            auto* cap = static_cast<CapsuleCollider*>(c);
            // Twice the radius on each axis, then the long one is stretched to the height, never
            // below the diameter. Radius 0.5, height 2 and direction 1 give 1 x 2 x 1. The scale
            // comes from the matrix, so it is not applied here.
            Vector3 size(2 * cap->radius(), 2 * cap->radius(), 2 * cap->radius());
            (cap->direction() == 0 ? size.x : cap->direction() == 2 ? size.z : size.y) =
                std::max(cap->height(), 2 * cap->radius());
            AddLocalBox(g, Bounds(c->center(), size), m, walkable);
            // Leaves the switch, as the capsule has been added in local space and must not reach
            // the world box below.
            break;
          }
          AddWorldBox(g, b, walkable);
          break;
        }
      }
    }
  }
  if (!g.vertices.empty()) {
    // Starts at a real vertex with no size. A default box could draw in a point where there is no
    // geometry.
    Bounds b(VertexAt(g, 0), Vector3::zero());
    for (int i = 0; i < static_cast<int>(g.vertices.size() / 3); ++i) b.Encapsulate(VertexAt(g, i));
    g.bounds = b;
  }
  return g;
}

// ---- bake --------------------------------------------------------------------

namespace {

// One baked tile, its bytes allocated by Detour. The mesh owns them once addTile succeeds; until
// then whoever holds the result must free them.
struct TileResult {
  unsigned char* data = nullptr;
  int size = 0;
  int x = 0, y = 0;
};

// The inputs shared by all bake threads. Bake is const and writes only to its locals and its own
// result, so many can run at once, provided the config, bounds and buckets are filled in
// beforehand.
struct TileBaker {
  const NavMeshSourceGeometry& g;
  rcConfig base{};
  float bmin[3], bmax[3];
  int tilesX = 0, tilesY = 0;
  std::vector<std::vector<int>> buckets;  // triangle indices per tile

  // Bakes one tile from the triangles in its bucket. False covers both an empty tile and a failed
  // step, and the tile is then missing from the mesh.
  bool Bake(int tx, int ty, rcContext& ctx, TileResult& out) const {
    const std::vector<int>& tris = buckets[static_cast<std::size_t>(ty * tilesX + tx)];
    if (tris.empty()) return false;
    // A private copy, since the bounds differ per tile. With 64 cells of 0.25 a tile is 16 wide,
    // so tile 2 spans 32 to 48 from the origin, and a border of 5 cells widens that to 30.75 to
    // 49.25.
    rcConfig cfg = base;
    const float tileWorld = static_cast<float>(cfg.tileSize) * cfg.cs;
    cfg.bmin[0] = bmin[0] + static_cast<float>(tx) * tileWorld;
    cfg.bmin[1] = bmin[1];
    cfg.bmin[2] = bmin[2] + static_cast<float>(ty) * tileWorld;
    cfg.bmax[0] = cfg.bmin[0] + tileWorld;
    cfg.bmax[1] = bmax[1];
    cfg.bmax[2] = cfg.bmin[2] + tileWorld;
    // The border lets the tile see its neighbours' geometry. Without it the erosion and the
    // regions would treat the tile's edge as the end of the ground, and neighbouring tiles would
    // not meet.
    const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmin[0] -= border;
    cfg.bmin[2] -= border;
    cfg.bmax[0] += border;
    cfg.bmax[2] += border;

    std::vector<int> local;
    std::vector<unsigned char> areas;
    local.reserve(tris.size() * 3);
    areas.reserve(tris.size());
    // The y part of a unit normal is the cosine of the slope. At a limit of 45 degrees this is
    // about 0.707, so a 30 degree ramp with 0.866 passes.
    const float walkableCos = std::cos(cfg.walkableSlopeAngle * Mathf::Deg2Rad);
    for (int t : tris) {
      const int* idx = &g.triangles[static_cast<std::size_t>(t) * 3];
      local.insert(local.end(), idx, idx + 3);
      const float* a = &g.vertices[static_cast<std::size_t>(idx[0]) * 3];
      const float* b = &g.vertices[static_cast<std::size_t>(idx[1]) * 3];
      const float* c = &g.vertices[static_cast<std::size_t>(idx[2]) * 3];
      float e0[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e1[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
      float n[3] = {e0[1] * e1[2] - e0[2] * e1[1], e0[2] * e1[0] - e0[0] * e1[2], e0[0] * e1[1] - e0[1] * e1[0]};
      float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      // Testing the length first avoids dividing by zero on a triangle without area. Ceilings have
      // a negative y and fail the slope test.
      bool up = len > 0 && n[1] / len >= walkableCos;
      // Triangles that are not ground are still rasterized, with the null area, so they stand as
      // obstacles.
      areas.push_back(g.walkable[static_cast<std::size_t>(t)] && up ? RC_WALKABLE_AREA : RC_NULL_AREA);
    }

    // Holds the intermediate Recast objects so that each early return below frees them.
    struct Guard {
      rcHeightfield* hf = rcAllocHeightfield();
      rcCompactHeightfield* chf = rcAllocCompactHeightfield();
      rcContourSet* cset = rcAllocContourSet();
      rcPolyMesh* pmesh = rcAllocPolyMesh();
      rcPolyMeshDetail* dmesh = rcAllocPolyMeshDetail();
      ~Guard() {
        rcFreeHeightField(hf);
        rcFreeCompactHeightfield(chf);
        rcFreeContourSet(cset);
        rcFreePolyMesh(pmesh);
        rcFreePolyMeshDetail(dmesh);
      }
    } m;
    if (!m.hf || !m.chf || !m.cset || !m.pmesh || !m.dmesh) return false;
    if (!rcCreateHeightfield(&ctx, *m.hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) return false;
    // The indices point into the whole scene's vertex array, so all of it is passed, though only
    // this tile's triangles are drawn.
    if (!rcRasterizeTriangles(&ctx, g.vertices.data(), static_cast<int>(g.vertices.size() / 3), local.data(),
                              areas.data(), static_cast<int>(areas.size()), *m.hf, cfg.walkableClimb))
      return false;
    // The order matters: this filter may make the top of a low step walkable, and the next two
    // must still be able to rule it out for a ledge or for too little headroom.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *m.hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *m.hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *m.hf);
    if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *m.hf, *m.chf)) return false;
    // Shrinks the ground by the agent's radius, so paths can treat the agent as a point and run
    // along polygon edges without its body entering a wall. It must come before the regions are
    // formed.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *m.chf)) return false;
    // rcBuildRegions grows its regions from this field, so it has to be built first.
    if (!rcBuildDistanceField(&ctx, *m.chf)) return false;
    if (!rcBuildRegions(&ctx, *m.chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) return false;
    if (!rcBuildContours(&ctx, *m.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *m.cset)) return false;
    // Not an error: the tile holds geometry but nothing to walk on.
    if (m.cset->nconts == 0) return false;
    if (!rcBuildPolyMesh(&ctx, *m.cset, cfg.maxVertsPerPoly, *m.pmesh)) return false;
    if (!rcBuildPolyMeshDetail(&ctx, *m.pmesh, *m.chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *m.dmesh))
      return false;
    if (m.pmesh->npolys == 0) return false;
    for (int i = 0; i < m.pmesh->npolys; ++i) m.pmesh->flags[i] = m.pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

    dtNavMeshCreateParams params;
    std::memset(&params, 0, sizeof(params));
    params.verts = m.pmesh->verts;
    params.vertCount = m.pmesh->nverts;
    params.polys = m.pmesh->polys;
    params.polyAreas = m.pmesh->areas;
    params.polyFlags = m.pmesh->flags;
    params.polyCount = m.pmesh->npolys;
    params.nvp = m.pmesh->nvp;
    params.detailMeshes = m.dmesh->meshes;
    params.detailVerts = m.dmesh->verts;
    params.detailVertsCount = m.dmesh->nverts;
    params.detailTris = m.dmesh->tris;
    params.detailTriCount = m.dmesh->ntris;
    // Converts the cell counts back to world units, so the mesh records the rounded sizes: a
    // height of 1.8 with cells of 0.25 became 8 cells and is stored as 2.
    params.walkableHeight = static_cast<float>(cfg.walkableHeight) * cfg.ch;
    params.walkableRadius = static_cast<float>(cfg.walkableRadius) * cfg.cs;
    params.walkableClimb = static_cast<float>(cfg.walkableClimb) * cfg.ch;
    // The place in the grid, by which addTile finds the neighbours to link with. It has to agree
    // with the origin and tile size the mesh is set up with.
    params.tileX = tx;
    params.tileY = ty;
    params.tileLayer = 0;
    rcVcopy(params.bmin, m.pmesh->bmin);
    rcVcopy(params.bmax, m.pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    if (!dtCreateNavMeshData(&params, &out.data, &out.size)) return false;
    out.x = tx;
    out.y = ty;
    return true;
  }
};

}  // namespace

namespace {

// Checks the settings, sorts the triangles into tiles, bakes the tiles in parallel and joins them
// on the calling thread. Null when there is no geometry, a setting is out of range, the grid is
// too large, Detour cannot set up the mesh or no tile holds ground.
std::shared_ptr<NavMeshData> BakeMesh(const NavMeshSourceGeometry& g, const NavMeshBuildSettings& s) {
  if (g.triangles.empty()) {
    Log::Info("navigation: nothing to bake (no static collider)");
    return nullptr;
  }
  // Written as a negated comparison so that NaN is refused as well.
  if (!(s.voxelSize > 0) || !(s.voxelHeight > 0) || s.tileSize < 16) {
    Log::ErrorF("navigation: bake settings out of range (voxel size ", s.voxelSize, ", voxel height ",
                s.voxelHeight, ", tile size ", s.tileSize, ")");
    return nullptr;
  }
  TileBaker baker{g, {}, {}, {}, 0, 0, {}};
  rcConfig& cfg = baker.base;
  cfg.cs = s.voxelSize;
  cfg.ch = s.voxelHeight;
  // Kept below 90 degrees, where the cosine reaches 0 and upright walls would begin to count as
  // ground.
  cfg.walkableSlopeAngle = Mathf::Clamp(s.agentSlope, 0.0f, 89.0f);
  // Height and radius round up and climb rounds down, so the voxel agent is never easier to fit
  // than the real one. With cells of 0.25, a height of 1.8 becomes 8 cells, a climb of 0.4 becomes
  // 1 and a radius of 0.5 becomes 2.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
  // World length 12 in cells, so 48 with cells of 0.25.
  cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  // Areas in cells: an isolated region under 64 is dropped, and one under 400 is merged into a
  // neighbour where possible.
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  // The most vertices a Detour polygon can hold.
  cfg.maxVertsPerPoly = 6;
  cfg.tileSize = s.tileSize;
  // The radius covers what erosion eats from the edge, and the 3 extra cells are padding. Width
  // and height count the border on both sides.
  cfg.borderSize = cfg.walkableRadius + 3;
  cfg.width = cfg.tileSize + cfg.borderSize * 2;
  cfg.height = cfg.tileSize + cfg.borderSize * 2;
  cfg.detailSampleDist = cfg.cs * 6.0f;
  cfg.detailSampleMaxError = cfg.ch;

  Vector3 lo = g.bounds.min(), hi = g.bounds.max();
  baker.bmin[0] = lo.x;
  baker.bmin[1] = lo.y;
  baker.bmin[2] = lo.z;
  baker.bmax[0] = hi.x;
  // Leaves an agent's height of room above the highest vertex.
  baker.bmax[1] = hi.y + s.agentHeight;
  baker.bmax[2] = hi.z;
  const float tileWorld = static_cast<float>(cfg.tileSize) * cfg.cs;
  // Rounded up so the last partial tile is covered: 100 over 16 is 6.25 and gives 7. Flat geometry
  // with no extent still gets one tile.
  baker.tilesX = std::max(1, static_cast<int>(std::ceil((hi.x - lo.x) / tileWorld)));
  baker.tilesY = std::max(1, static_cast<int>(std::ceil((hi.z - lo.z) / tileWorld)));
  const int tileCount = baker.tilesX * baker.tilesY;
  // The bits needed to number the tiles: 35 tiles round up to 64, which takes 6.
  const int tileBits = static_cast<int>(dtIlog2(dtNextPow2(static_cast<unsigned>(tileCount))));
  // Tile and polygon numbers share 22 bits of a reference, so 14 for tiles leaves 8, or 256
  // polygons per tile.
  if (tileBits > 14) {
    Log::ErrorF("navigation: ", tileCount, " tiles are too many; raise the tile size or the voxel size");
    return nullptr;
  }

  // Each triangle goes to every tile its box (grown by the tile border) overlaps.
  baker.buckets.resize(static_cast<std::size_t>(tileCount));
  const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
  for (int t = 0; t < g.triangleCount(); ++t) {
    float minX = 1e30f, maxX = -1e30f, minZ = 1e30f, maxZ = -1e30f;
    for (int k = 0; k < 3; ++k) {
      const float* v = &g.vertices[static_cast<std::size_t>(g.triangles[static_cast<std::size_t>(t * 3 + k)]) * 3];
      minX = std::min(minX, v[0]);
      maxX = std::max(maxX, v[0]);
      minZ = std::min(minZ, v[2]);
      maxZ = std::max(maxZ, v[2]);
    }
    // With tiles of 16 and a border of 1.25, a triangle from 15 to 15.5 starts at 13.75 and ends
    // at 16.75, so it goes to tiles 0 and 1. The clamp is needed because the border can reach
    // outside the grid.
    int x0 = std::clamp(static_cast<int>(std::floor((minX - border - lo.x) / tileWorld)), 0, baker.tilesX - 1);
    int x1 = std::clamp(static_cast<int>(std::floor((maxX + border - lo.x) / tileWorld)), 0, baker.tilesX - 1);
    int z0 = std::clamp(static_cast<int>(std::floor((minZ - border - lo.z) / tileWorld)), 0, baker.tilesY - 1);
    int z1 = std::clamp(static_cast<int>(std::floor((maxZ + border - lo.z) / tileWorld)), 0, baker.tilesY - 1);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) baker.buckets[static_cast<std::size_t>(z * baker.tilesX + x)].push_back(t);
  }

  std::vector<TileResult> results(static_cast<std::size_t>(tileCount));
  // Chars rather than bools: a vector of bool packs its elements into shared words, and threads
  // writing neighbouring ones would clash.
  std::vector<char> ok(static_cast<std::size_t>(tileCount), 0);
  // Each increment hands one tile index to one thread, so no two write the same slot, and a thread
  // with quick tiles simply takes more.
  std::atomic<int> next{0};
  auto work = [&] {
    // One context per thread, with logging and timing off.
    rcContext ctx(false);
    for (int i = next++; i < tileCount; i = next++)
      ok[static_cast<std::size_t>(i)] =
          baker.Bake(i % baker.tilesX, i / baker.tilesX, ctx, results[static_cast<std::size_t>(i)]) ? 1 : 0;
  };
  // The library may report 0 cores when it cannot tell, hence the floor of 1.
  int threads = s.threads > 0 ? s.threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  threads = std::min(threads, tileCount);
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread does a share of the work itself. All are joined before
  // the results are read.
  for (int i = 1; i < threads; ++i) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();

  auto data = std::make_shared<NavMeshData>();
  data->mesh.reset(dtAllocNavMesh());
  dtNavMeshParams params;
  std::memset(&params, 0, sizeof(params));
  rcVcopy(params.orig, baker.bmin);
  params.tileWidth = tileWorld;
  params.tileHeight = tileWorld;
  params.maxTiles = 1 << tileBits;
  // What the tile number leaves of the 22 bits: 6 tile bits give 65536 polygons per tile. Detour
  // needs the other 10 bits of a 32-bit reference for its salt and refuses the setup otherwise.
  params.maxPolys = 1 << (22 - tileBits);
  if (!data->mesh || dtStatusFailed(data->mesh->init(&params))) {
    for (auto& r : results) dtFree(r.data);
    Log::Error("navigation: could not set up the mesh");
    return nullptr;
  }
  // Added in index order, whatever order the threads finished in, so equal inputs give equal tile
  // references.
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (!ok[i]) continue;
    if (dtStatusFailed(data->mesh->addTile(results[i].data, results[i].size, DT_TILE_FREE_DATA, 0, nullptr))) {
      // A tile the mesh refused still belongs to this function.
      dtFree(results[i].data);
      continue;
    }
    ++data->tiles;
  }
  // PathEnd pulls targets from outside into this box before it searches.
  data->bounds.SetMinMax(lo, Vector3(hi.x, hi.y + s.agentHeight, hi.z));
  if (data->tiles == 0) {
    Log::Info("navigation: the bake found no walkable ground");
    return nullptr;
  }
  return data;
}

// ---- the baked mesh kept on disk ----------------------------------------------
//
// A bake of the city takes most of the game's start-up; its result is kept in
// the cache directory under a key made of everything the bake reads (the
// source geometry and the bake settings) and the version of this file's
// layout and of Detour's tile data. A file whose key, contents or checksum do
// not match is never used: the mesh is baked again and the file written anew.

std::mutex gCacheMutex;
// Guarded by gCacheMutex. Build works from a copy, so a change does not touch a build already
// under way.
std::string gCacheDirectory;

constexpr char kCacheMagic[8] = {'I', 'S', 'N', 'A', 'V', 'M', 'S', 'H'};
// Raised with every change to the bake or to this layout.
constexpr uint32_t kCacheFormat = 1;
// Counts the file just written, which is why WriteCache passes one less to the pruning.
constexpr int kCacheFilesKept = 4;

// What a cached file must match, field for field: the bake's inputs.
struct CacheKey {
  char magic[8];
  uint32_t format;
  uint32_t detourVersion;
  float agentRadius, agentHeight, agentSlope, agentClimb, voxelSize, voxelHeight;
  int32_t tileSize;
  uint64_t vertexFloats, triangleIndices, walkableFlags;
  float boundsMin[3], boundsMax[3];
  uint64_t geometryA, geometryB;
};

// Every input that can change the baked mesh has to go in here, or an outdated file would match.
// The walkable layers enter through the per-triangle flags, which are hashed.
CacheKey KeyOf(const NavMeshSourceGeometry& g, const NavMeshBuildSettings& s) {
  CacheKey k;
  // The key is compared and hashed as raw bytes, padding included. The fields up to tileSize take
  // 44 bytes and the next one usually starts at 48, so without this the gap would hold chance
  // values.
  std::memset(&k, 0, sizeof k);
  std::memcpy(k.magic, kCacheMagic, sizeof k.magic);
  k.format = kCacheFormat;
  k.detourVersion = DT_NAVMESH_VERSION;
  k.agentRadius = s.agentRadius;
  k.agentHeight = s.agentHeight;
  k.agentSlope = s.agentSlope;
  k.agentClimb = s.agentClimb;
  k.voxelSize = s.voxelSize;
  k.voxelHeight = s.voxelHeight;
  k.tileSize = s.tileSize;
  k.vertexFloats = g.vertices.size();
  k.triangleIndices = g.triangles.size();
  k.walkableFlags = g.walkable.size();
  const Vector3 lo = g.bounds.min(), hi = g.bounds.max();
  const float los[3] = {lo.x, lo.y, lo.z}, his[3] = {hi.x, hi.y, hi.z};
  std::memcpy(k.boundsMin, los, sizeof los);
  std::memcpy(k.boundsMax, his, sizeof his);
  Hash128 h;
  h.AddVector(g.vertices);
  h.AddVector(g.triangles);
  h.AddVector(g.walkable);
  k.geometryA = h.a;
  k.geometryB = h.b;
  return k;
}

// Named by a hash of the whole key, so meshes for different inputs lie side by side. ReadCache
// still compares the full key.
std::string CacheFileOf(const std::string& directory, const CacheKey& key) {
  Hash128 h;
  h.Add(&key, sizeof key);
  return (std::filesystem::path(directory) / ("navmesh-" + h.Hex() + ".bin")).string();
}

// Follows the key in the file. After it come as many tiles as it counts, each a TileHeader and
// then its bytes.
struct MeshHeader {
  float orig[3], tileWidth, tileHeight;
  int32_t maxTiles, maxPolys, tiles;
  float boundsMin[3], boundsMax[3];
};
// Reading uses only the size, since addTile takes the position from the tile's own data.
struct TileHeader {
  int32_t x, y, size;
};

// Steps through the bytes and refuses to pass their end. It keeps a reference, so the vector must
// outlive it.
class Reader {
 public:
  explicit Reader(const std::vector<char>& bytes) : bytes_(bytes) {}
  bool Read(void* to, std::size_t n) {
    // Compares with what is left instead of adding n to the position, a sum that could wrap for a
    // huge n. The position never passes the size, so the subtraction cannot wrap.
    if (n > bytes_.size() - at_) return false;
    std::memcpy(to, bytes_.data() + at_, n);
    at_ += n;
    return true;
  }
  std::size_t at() const { return at_; }

 private:
  const std::vector<char>& bytes_;
  std::size_t at_ = 0;
};

// The mesh from a cached file, or null (with the reason) when the file is not
// there, is for other inputs or is damaged.
std::shared_ptr<NavMeshData> ReadCache(const std::string& file, const CacheKey& key, std::string& why) {
  std::vector<char> bytes;
  const CacheRead read = ReadCacheFile(file, bytes);
  // The reason stays empty here, which tells Build that there was no file and nothing to report.
  if (read == CacheRead::Missing) return nullptr;
  // Set in advance for all the failures below; only a key mismatch replaces it.
  why = "damaged";
  if (read != CacheRead::Ok || bytes.size() < sizeof(CacheKey) + sizeof(MeshHeader)) return nullptr;
  Reader r(bytes);
  CacheKey found;
  MeshHeader mh;
  if (!r.Read(&found, sizeof found) || std::memcmp(&found, &key, sizeof key) != 0) {
    why = "made from other geometry or settings";
    return nullptr;
  }
  if (!r.Read(&mh, sizeof mh) || mh.tiles <= 0 || mh.maxTiles <= 0 || mh.tiles > mh.maxTiles) return nullptr;
  auto data = std::make_shared<NavMeshData>();
  data->mesh.reset(dtAllocNavMesh());
  dtNavMeshParams params;
  std::memset(&params, 0, sizeof(params));
  rcVcopy(params.orig, mh.orig);
  params.tileWidth = mh.tileWidth;
  params.tileHeight = mh.tileHeight;
  params.maxTiles = mh.maxTiles;
  params.maxPolys = mh.maxPolys;
  if (!data->mesh || dtStatusFailed(data->mesh->init(&params))) return nullptr;
  for (int i = 0; i < mh.tiles; ++i) {
    TileHeader th;
    // The size is checked against the remaining bytes before it is used to allocate, so a damaged
    // number cannot ask for more memory than the file could fill.
    if (!r.Read(&th, sizeof th) || th.size <= 0 || static_cast<std::size_t>(th.size) > bytes.size() - r.at())
      return nullptr;
    // Must come from Detour's allocator, because the mesh will release it with dtFree.
    auto* tile = static_cast<unsigned char*>(dtAlloc(th.size, DT_ALLOC_PERM));
    if (!tile || !r.Read(tile, static_cast<std::size_t>(th.size)) ||
        dtStatusFailed(data->mesh->addTile(tile, th.size, DT_TILE_FREE_DATA, 0, nullptr))) {
      dtFree(tile);
      return nullptr;
    }
    ++data->tiles;
  }
  // Left-over bytes mean the tile count and the contents disagree, so the file counts as damaged.
  if (r.at() != bytes.size()) return nullptr;
  data->bounds.SetMinMax(Vector3(mh.boundsMin[0], mh.boundsMin[1], mh.boundsMin[2]),
                         Vector3(mh.boundsMax[0], mh.boundsMax[1], mh.boundsMax[2]));
  return data;
}

// Writes the mesh beside a temporary name and moves it in place, so a reader
// never sees half a file; keeps the few most recent meshes.
void WriteCache(const std::string& directory, const std::string& file, const CacheKey& key, const NavMeshData& data) {
  const dtNavMesh& mesh = *data.mesh;
  std::vector<char> bytes;
  auto put = [&bytes](const void* p, std::size_t n) {
    bytes.insert(bytes.end(), static_cast<const char*>(p), static_cast<const char*>(p) + n);
  };
  MeshHeader mh;
  std::memset(&mh, 0, sizeof mh);
  const dtNavMeshParams* params = mesh.getParams();
  rcVcopy(mh.orig, params->orig);
  mh.tileWidth = params->tileWidth;
  mh.tileHeight = params->tileHeight;
  mh.maxTiles = params->maxTiles;
  mh.maxPolys = params->maxPolys;
  const Vector3 lo = data.bounds.min(), hi = data.bounds.max();
  const float los[3] = {lo.x, lo.y, lo.z}, his[3] = {hi.x, hi.y, hi.z};
  std::memcpy(mh.boundsMin, los, sizeof los);
  std::memcpy(mh.boundsMax, his, sizeof his);
  // A separate pass for counting, because the header with the count goes ahead of the tiles. The
  // loop covers the mesh's capacity, so unused slots must be skipped.
  for (int i = 0; i < mesh.getMaxTiles(); ++i) {
    const dtMeshTile* tile = mesh.getTile(i);
    if (tile && tile->header && tile->dataSize > 0) ++mh.tiles;
  }
  put(&key, sizeof key);
  put(&mh, sizeof mh);
  // In the order the bake added them, so a read gives every tile the same place and reference.
  for (int i = 0; i < mesh.getMaxTiles(); ++i) {
    const dtMeshTile* tile = mesh.getTile(i);
    if (!tile || !tile->header || tile->dataSize <= 0) continue;
    const TileHeader th{tile->header->x, tile->header->y, tile->dataSize};
    put(&th, sizeof th);
    // Stored just as it lies in memory: Detour rebuilds the links between polygons when the tile
    // is added again.
    put(tile->data, static_cast<std::size_t>(tile->dataSize));
  }
  std::string error;
  // Failing to write costs only the next start a new bake; the mesh in hand is still used.
  if (!WriteCacheFile(file, std::move(bytes), error)) {
    Log::ErrorF("navigation: cannot keep the baked mesh: ", error);
    return;
  }
  PruneCache(directory, "navmesh-", ".bin", file, kCacheFilesKept - 1);
}

}  // namespace

void NavMesh::SetCacheDirectory(const std::string& directory) {
  std::lock_guard lock(gCacheMutex);
  gCacheDirectory = directory;
}

std::string NavMesh::cacheDirectory() {
  std::lock_guard lock(gCacheMutex);
  return gCacheDirectory;
}

// Returns a mesh without installing it and touches neither the scene nor the system, so it can run
// inside a load job. Without a cache directory, or without triangles, it goes straight to the
// bake.
std::shared_ptr<NavMeshData> NavMesh::Build(const NavMeshSourceGeometry& g, const NavMeshBuildSettings& s) {
  const std::string directory = cacheDirectory();
  if (directory.empty() || g.triangles.empty()) return BakeMesh(g, s);
  const CacheKey key = KeyOf(g, s);
  const std::string file = CacheFileOf(directory, key);
  std::string why;
  if (std::shared_ptr<NavMeshData> cached = ReadCache(file, key, why)) {
    Log::InfoF("navigation: mesh of ", cached->tiles, " tiles read from ", file);
    return cached;
  }
  if (!why.empty()) Log::InfoF("navigation: the cached mesh ", file, " is ", why, "; baking it again");
  std::shared_ptr<NavMeshData> data = BakeMesh(g, s);
  // A null result is not written, so inputs without walkable ground are baked again each time.
  if (data) WriteCache(directory, file, key, *data);
  return data;
}

// Creates the system if there is none yet. Null takes the present mesh away.
void NavMesh::Install(std::shared_ptr<NavMeshData> data) { NavigationSystem::Get().SetData(std::move(data)); }

// Replaces the present mesh even when the bake yields nothing, which then leaves the system
// without one.
bool NavMesh::Bake(Scene& scene, const NavMeshBuildSettings& settings) {
  std::shared_ptr<NavMeshData> data = Build(CollectSources(scene, settings), settings);
  if (data) data->scene = &scene;
  // Noted before the pointer is moved away below.
  bool built = data != nullptr;
  Install(std::move(data));
  return built;
}

void NavMesh::BakeOnLoad(Scene& scene, const NavMeshBuildSettings& settings) {
  // The scene is read right here, so the job works on a copy of the geometry and later collider
  // changes are not seen. The shared pointers keep the input and the result alive until both
  // callbacks are done.
  auto geometry = std::make_shared<NavMeshSourceGeometry>(CollectSources(scene, settings));
  auto result = std::make_shared<std::shared_ptr<NavMeshData>>();
  Scene* target = &scene;
  scene.AddLoadJob([geometry, result, settings] { *result = Build(*geometry, settings); },
                   [result, target] {
                     if (*result) (*result)->scene = target;
                     Install(*result);
                   });
}

void NavMesh::RemoveAllNavMeshData() {
  // Uses Active rather than Get, so that clearing does not create a system just to empty it.
  if (NavigationSystem* n = NavigationSystem::Active()) n->SetData(nullptr);
}

bool NavMesh::hasData() {
  NavigationSystem* n = NavigationSystem::Active();
  return n && n->data_;
}

int NavMesh::tileCount() {
  NavigationSystem* n = NavigationSystem::Active();
  return n && n->data_ ? n->data_->tiles : 0;
}

bool NavMesh::SamplePosition(const Vector3& source, NavMeshHit& hit, float maxDistance) {
  hit = {};
  NavigationSystem* n = NavigationSystem::Active();
  // SetData keeps query_ and data_ both set or both empty, so testing one is enough here and in
  // CalculatePath.
  if (!n || !n->query_) return false;
  float ext[3] = {maxDistance, maxDistance, maxDistance};
  dtPolyRef ref = 0;
  Vector3 p;
  if (!n->query_->Nearest(source, ext, ref, p)) return false;
  float d = Vector3::Distance(p, source);
  // The search covers a box, whose corners lie further away than its sides: with 5, up to about
  // 8.66. This cuts it down to a sphere.
  if (d > maxDistance) return false;
  hit = {p, d, true};
  return true;
}

bool NavMesh::CalculatePath(const Vector3& from, const Vector3& to, std::vector<Vector3>& corners) {
  corners.clear();
  NavigationSystem* n = NavigationSystem::Active();
  if (!n || !n->query_) return false;
  NavigationSystem::Query::Path path;
  return n->query_->FindPath(from, to, n->data_->bounds, path) &&
         n->query_->Straighten(path.start, path.end, path.polys, path.count, corners);
}

// ---- agents ------------------------------------------------------------------

NavMeshAgent::NavMeshAgent() = default;

// Copies the settings alone. Destination, path, corridor and registration start fresh, so the copy
// enters itself in the system when it is enabled.
NavMeshAgent::NavMeshAgent(const NavMeshAgent& o)
    : Behaviour(o),
      speed(o.speed),
      angularSpeed(o.angularSpeed),
      acceleration(o.acceleration),
      stoppingDistance(o.stoppingDistance),
      autoBraking(o.autoBraking),
      baseOffset(o.baseOffset),
      isStopped(o.isStopped),
      updatePosition(o.updatePosition),
      updateRotation(o.updateRotation) {}

NavMeshAgent::~NavMeshAgent() {
  if (NavigationSystem* n = NavigationSystem::Active()) std::erase(n->agents_, Ref<NavMeshAgent>(this));
}

void NavMeshAgent::OnEnable() {
  // The flag prevents a second entry, which would move the agent twice per update.
  if (!registered_) NavigationSystem::Get().agents_.emplace_back(this);
  registered_ = true;
  // Makes the next update place the agent afresh from its transform, which may have moved
  // meanwhile.
  onMesh_ = false;
}

void NavMeshAgent::OnDisable() {
  if (NavigationSystem* n = NavigationSystem::Active()) std::erase(n->agents_, Ref<NavMeshAgent>(this));
  // The path is kept, so an agent enabled again goes on along it from wherever it is placed.
  registered_ = false;
  velocity_ = Vector3::zero();
  currentSpeed_ = 0;
}

// Only notes the request; the way is planned in the next update. The old path stays until then, so
// Plan can try to adjust it. The result says that a mesh exists, not that the target can be
// reached.
bool NavMeshAgent::SetDestination(const Vector3& target) {
  destination_ = target;
  pathPending_ = true;
  return NavMesh::hasData();
}

void NavMeshAgent::ResetPath() {
  pathPending_ = false;
  hasPath_ = false;
  corners_.clear();
  nextCorner_ = 0;
}

bool NavMeshAgent::Warp(const Vector3& position) {
  NavMeshHit hit;
  // Looks up to 5 away for the mesh. When nothing is found, the agent stays as it was.
  if (!NavMesh::SamplePosition(position, hit, 5.0f)) return false;
  navPosition_ = hit.position;
  onMesh_ = true;
  ResetPath();
  currentSpeed_ = 0;
  if (updatePosition) transform()->SetPosition(navPosition_ + Vector3(0, baseOffset, 0));
  return true;
}

float NavMeshAgent::remainingDistance() const {
  // Infinite while a plan is pending, so a caller testing for arrival right after SetDestination
  // is not misled by the old path.
  if (pathPending_ || !hasPath_) return Mathf::Infinity;
  float d = 0;
  Vector3 at = navPosition_;
  // Adds up the legs still ahead: 3 to the next corner and 4 from there to the last make 7.
  for (std::size_t i = nextCorner_; i < corners_.size(); ++i) {
    d += Vector3::Distance(at, corners_[i]);
    at = corners_[i];
  }
  return d;
}

Vector3 NavMeshAgent::steeringTarget() const {
  // Falls back to the agent's own place when no corner is left.
  return nextCorner_ < corners_.size() ? corners_[nextCorner_] : navPosition_;
}

void NavMeshAgent::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("speed", speed);
  d.Field("angularSpeed", angularSpeed);
  d.Field("acceleration", acceleration);
  d.Field("stoppingDistance", stoppingDistance);
  d.Field("autoBraking", autoBraking);
  d.Field("baseOffset", baseOffset);
  d.Field("isStopped", isStopped);
  d.Property("destination", &NavMeshAgent::destination, &NavMeshAgent::SetDestinationOp);
  d.Property("pathPending", &NavMeshAgent::pathPending);
  d.Property("hasPath", &NavMeshAgent::hasPath);
  d.Property("remainingDistance", &NavMeshAgent::remainingDistance);
  d.Property("velocity", &NavMeshAgent::velocity);
}

// ---- the system --------------------------------------------------------------

NavigationSystem::NavigationSystem() { gActive = this; }

NavigationSystem::~NavigationSystem() {
  // Another system may have been constructed since and taken over, and its pointer must stay.
  if (gActive == this) gActive = nullptr;
}

NavigationSystem* NavigationSystem::Active() { return gActive; }

NavigationSystem& NavigationSystem::Get() {
  if (gActive) return *gActive;
  return Engine::Current().GetOrAddSystem<NavigationSystem>();
}

void NavigationSystem::SetData(std::shared_ptr<NavMeshData> data) {
  // Goes first, because it points into the old mesh, which the next line may free.
  query_.reset();
  data_ = std::move(data);
  if (data_) {
    auto q = std::make_unique<Query>();
    q->query.reset(dtAllocNavMeshQuery());
    // 2048 is the number of search nodes; a search that uses them up gives a partial path.
    if (!q->query || dtStatusFailed(q->query->init(data_->mesh.get(), 2048))) {
      Log::Error("navigation: could not set up mesh queries");
      // Drops the mesh as well, to keep the pair both set or both empty.
      data_.reset();
    } else {
      query_ = std::move(q);
    }
  }
  // Agents find their place on the new mesh, and their way again.
  for (const Ref<NavMeshAgent>& ref : agents_)
    if (NavMeshAgent* a = ref.get()) {
      a->onMesh_ = false;
      // Agents without a path are not sent anywhere. Clearing hasPath_ afterwards also keeps Plan
      // from following polygons that belong to the old mesh.
      if (a->hasPath_) a->pathPending_ = true;
      a->hasPath_ = false;
    }
}

void NavigationSystem::OnSceneUnloading(Scene& scene) {
  if (data_ && data_->scene == &scene) SetData(nullptr);
}

void NavigationSystem::OnAdvance() { UpdateAgents(Time::deltaTime); }

void NavigationSystem::UpdateAgents(float dt) {
  if (!query_) return;
  // Loops over a copy, so agents joining or leaving meanwhile do not disturb it. Each reference is
  // checked as its agent may be gone.
  std::vector<Ref<NavMeshAgent>> agents = agents_;
  for (const Ref<NavMeshAgent>& ref : agents) {
    NavMeshAgent* a = ref.get();
    if (!a || !a->isActiveAndEnabled()) continue;
    // Comes first, as planning and moving start from navPosition_. An agent that finds no mesh
    // nearby is tried again at every update.
    if (!a->onMesh_) Place(*a);
    if (!a->onMesh_) continue;
    a->sincePlanned_ += dt;
    if (a->pathPending_) Plan(*a);
    Move(*a, dt);
  }
}

void NavigationSystem::Place(NavMeshAgent& a) {
  dtPolyRef ref = 0;
  Vector3 p;
  // The transform stands baseOffset above the mesh, so that is taken off before the search and
  // added back in Move.
  Vector3 at = a.transform()->position() - Vector3(0, a.baseOffset, 0);
  if (!query_->Nearest(at, kNearExtents, ref, p)) return;
  a.navPosition_ = p;
  a.polyRef_ = ref;
  a.onMesh_ = true;
}

void NavigationSystem::Plan(NavMeshAgent& a) {
  // Cleared even if planning fails, so a hopeless target is not searched for every frame; it takes
  // a new destination to try again.
  a.pathPending_ = false;
  a.nextCorner_ = 0;
  if (!(a.hasPath_ && Follow(a))) {
    // Reset by a whole plan only. Following leaves it running, so a steadily moving target still
    // gets a full search every half second.
    a.sincePlanned_ = 0;
    if (!a.corridor_) {
      a.corridor_ = std::make_unique<NavMeshAgent::Corridor>();
      // Without a corridor the agent still works, but every change of destination is planned
      // whole.
      if (!a.corridor_->path.init(kMaxPathPolys)) a.corridor_.reset();
    }
    Query::Path path;
    a.hasPath_ = query_->FindPath(a.navPosition_, a.destination_, data_->bounds, path) &&
                 query_->Straighten(path.start, path.end, path.polys, path.count, a.corners_);
    if (!a.hasPath_) a.corners_.clear();
    if (a.corridor_) {
      a.corridor_->kept = a.hasPath_;
      if (a.hasPath_) {
        a.corridor_->path.reset(path.polys[0], path.start);
        a.corridor_->path.setCorridor(path.end, path.polys, path.count);
      }
    }
  }
  // The first corner is where the agent stands.
  if (a.hasPath_ && !a.corners_.empty() && Vector3::Distance(a.corners_[0], a.navPosition_) < 1e-3f) a.nextCorner_ = 1;
}

// The destination moved a little: the kept polygons are trimmed to where the
// agent stands and stretched to the new end over the surface, and the corners
// worked out through them. False when the path must be planned whole: it was
// kept long enough, the destination moved far or out of reach of the kept
// end, or the agent is no longer on its polygons.
bool NavigationSystem::Follow(NavMeshAgent& a) {
  if (!a.corridor_ || !a.corridor_->kept || a.sincePlanned_ >= kKeepPathSeconds) return false;
  dtPathCorridor& c = a.corridor_->path;
  dtPolyRef endRef = 0;
  Vector3 end;
  if (!query_->PathEnd(a.destination_, data_->bounds, endRef, end)) return false;
  // Points into the corridor, so it must be read before the calls below move the target.
  const float* was = c.getTarget();
  if (Vector3::Distance(Vector3(was[0], was[1], was[2]), end) > kKeepPathReach) return false;
  dtNavMeshQuery* q = query_->query.get();
  // Checks that all kept polygons still exist and pass the filter.
  if (!c.isValid(c.getPathCount(), q, &query_->filter)) return false;
  const float at[3] = {a.navPosition_.x, a.navPosition_.y, a.navPosition_.z};
  const float e[3] = {end.x, end.y, end.z};
  // The square of 0.01, so a centimetre. Heights are ignored, as the corridor's points may lie
  // slightly above or below the given ones.
  constexpr float kSame = 1e-4f;  // squared, in metres
  // movePosition slides over the surface and stops at walls, so ending elsewhere means the agent
  // is off its polygons. From here on a failure leaves the corridor altered, which does no harm
  // because Plan then refills it or marks it not kept.
  if (!c.movePosition(at, q, &query_->filter) || dtVdist2DSqr(c.getPos(), at) > kSame) return false;
  // The last polygon must be the one the search found for the end. Otherwise the slide ended at a
  // wall or on another level.
  if (!c.moveTargetPosition(e, q, &query_->filter) || c.getLastPoly() != endRef || dtVdist2DSqr(c.getTarget(), e) > kSame)
    return false;
  // The end as a whole plan puts it: the mesh point, at the mesh's height.
  return query_->Straighten(at, e, c.getPath(), c.getPathCount(), a.corners_);
}

void NavigationSystem::Move(NavMeshAgent& a, float dt) {
  Vector3 before = a.navPosition_;
  float remaining = a.remainingDistance();
  bool going = a.hasPath_ && !a.isStopped && dt > 0 && remaining > a.stoppingDistance;
  float target = 0;
  if (going) {
    target = std::max(0.0f, a.speed);
    if (a.autoBraking)
      target = std::min(target, std::sqrt(2.0f * std::max(0.0f, a.acceleration) * (remaining - a.stoppingDistance)));
  }
  // Changes by at most acceleration times dt, so 0.8 for 8 and 0.1. An agent that is not going
  // stands still at once; only this number runs down.
  a.currentSpeed_ = Mathf::MoveTowards(a.currentSpeed_, target, std::max(0.0f, a.acceleration) * dt);
  if (going) {
    // Never past the stopping distance: the agent halts on its edge.
    float step = std::min(a.currentSpeed_ * dt, remaining - a.stoppingDistance);
    // Spends the step across corners: with 0.5 to go and a corner 0.2 away, it reaches the corner
    // and takes the other 0.3 along the next leg.
    while (step > 0 && a.nextCorner_ < a.corners_.size()) {
      Vector3 to = a.corners_[a.nextCorner_] - a.navPosition_;
      float len = to.magnitude();
      // Also covers a corner right where the agent stands, which would otherwise divide by zero.
      if (len <= step) {
        a.navPosition_ = a.corners_[a.nextCorner_++];
        step -= len;
      } else {
        a.navPosition_ += to * (step / len);
        step = 0;
      }
    }
  }
  // On arrival the speed is dropped, so the next trip starts from rest. The path itself stays.
  if (!going && a.hasPath_ && remaining <= a.stoppingDistance) a.currentSpeed_ = 0;
  // Taken from the ground really covered, so it is zero for a halted agent even while
  // currentSpeed_ runs down.
  a.velocity_ = dt > 0 ? (a.navPosition_ - before) / dt : Vector3::zero();
  Transform* t = a.transform();
  // With updatePosition off the agent still advances in navPosition_ and the transform is left to
  // other code.
  if (a.updatePosition) t->SetPosition(a.navPosition_ + Vector3(0, a.baseOffset, 0));
  if (a.updateRotation) {
    // Height is dropped so the agent stays upright on slopes. Below a speed of 0.001 there is no
    // clear direction, and it keeps facing as it was.
    Vector3 flat(a.velocity_.x, 0, a.velocity_.z);
    if (flat.sqrMagnitude() > 1e-6f)
      t->SetRotation(Quaternion::RotateTowards(t->rotation(), Quaternion::LookRotation(flat), a.angularSpeed * dt));
  }
}

}  // namespace ironshift
