#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/bounds.h"
#include "engine/math/color.h"
#include "engine/math/matrix4x4.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/math/vector4.h"
#include "engine/render/asset.h"

namespace ironshift {

// Up to four bones that move one vertex, weights summing to one.
struct BoneWeight {
  int boneIndex0 = 0, boneIndex1 = 0, boneIndex2 = 0, boneIndex3 = 0;
  float weight0 = 0.0f, weight1 = 0.0f, weight2 = 0.0f, weight3 = 0.0f;
};

IRONSHIFT_ENUM(PrimitiveType, Sphere, Capsule, Cylinder, Cube, Plane, Quad);

// Triangles on vertices, split into submeshes (one material each). A triangle
// (a, b, c) faces the side Cross(b - a, c - a) points to, which is clockwise
// as seen from that side.
class Mesh : public Asset {
 public:
  explicit Mesh(std::string name = "Mesh") : Asset(std::move(name)) {}
  static std::shared_ptr<Mesh> Create(std::string name) { return std::make_shared<Mesh>(std::move(name)); }

  std::vector<Vector3> vertices;
  std::vector<Vector3> normals;
  std::vector<Vector4> tangents;
  std::vector<Vector2> uv;
  std::vector<Color> colors;
  std::vector<BoneWeight> boneWeights;
  std::vector<Matrix4x4> bindposes;
  Bounds bounds;

  int vertexCount() const { return static_cast<int>(vertices.size()); }
  int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
  void SetSubMeshCount(int count);
  // Out-of-range submeshes read empty.
  const std::vector<int32_t>& GetTriangles(int submesh) const;
  // Grows the submesh count to fit; recalculates bounds.
  void SetTriangles(std::vector<int32_t> triangles, int submesh);
  // All submeshes' triangles, in order.
  std::vector<int32_t> triangles() const;
  // Replaces every submesh with one.
  void SetTriangles(std::vector<int32_t> triangles);
  int triangleCount() const;

  void Clear();
  void RecalculateBounds();
  // Smooth normals from the faces around each vertex, weighted by area.
  void RecalculateNormals();
  // False with a reason when an index is out of range, a triangle list is not
  // a multiple of three or an attribute's count differs from the vertices'.
  bool Validate(std::string& error) const;
  // Moves on when the contents change, so a backend uploads again.
  uint32_t version() const { return version_; }
  void MarkModified() { ++version_; }

  // Sizes as the engine's primitives have them: a unit cube, a sphere of
  // diameter 1, a capsule and a cylinder 2 high and 1 across, a 10 × 10 plane
  // facing up, a unit quad facing -z (towards a default camera).
  static std::shared_ptr<Mesh> CreatePrimitive(PrimitiveType type);
  static std::shared_ptr<Mesh> CreateCube(Vector3 size = {1, 1, 1});
  static std::shared_ptr<Mesh> CreateSphere(float radius = 0.5f, int longitude = 24, int latitude = 16);
  static std::shared_ptr<Mesh> CreateCapsule(float radius = 0.5f, float height = 2.0f, int longitude = 24,
                                             int latitude = 16);
  static std::shared_ptr<Mesh> CreateCylinder(float radius = 0.5f, float height = 2.0f, int segments = 24);
  static std::shared_ptr<Mesh> CreatePlane(float width = 10.0f, float depth = 10.0f, int segments = 10);
  static std::shared_ptr<Mesh> CreateQuad(float width = 1.0f, float height = 1.0f);

  void Describe(Describer& d) override;

 private:
  std::vector<std::vector<int32_t>> subMeshes_{1};
  uint32_t version_ = 0;
};

}  // namespace ironshift
