#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/render/mesh.h"

namespace ironshift {

// Collects low-poly shapes in one vertex list so a whole district of one
// material draws as one mesh. Texture coordinates are in world units divided
// by uvScale, so textures tile at the same size on every face.
class MeshBuilder {
 public:
  float uvScale = 4.0f;

  // An axis-aligned box (turned by yaw degrees about its centre); faces
  // listed in skipFaces (bit 0 bottom, 1 top) are left out.
  void AddBox(Vector3 center, Vector3 size, Color color = Color::white(), float yaw = 0.0f, int skipFaces = 0);
  // A box whose side faces map the texture once per tileSize (windows on a facade).
  void AddFacadeBox(Vector3 center, Vector3 size, Vector2 tileSize, Color color = Color::white());
  // A flat quad facing up.
  void AddGround(Vector3 center, Vector2 size, Color color = Color::white());
  void AddCylinder(Vector3 baseCenter, float radius, float height, int segments, Color color = Color::white());
  // A low-poly ball (an icosahedron, subdivided once), flat shaded.
  void AddBall(Vector3 center, float radius, Color color = Color::white());
  // Faces with corners clockwise seen from the side they face.
  void AddQuad(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 normal, Vector2 ua, Vector2 ub, Vector2 uc,
               Vector2 ud, Color color);
  void AddTriangle(Vector3 a, Vector3 b, Vector3 c, Color color);

  bool empty() const { return vertices_.empty(); }
  int triangleCount() const { return static_cast<int>(triangles_.size() / 3); }
  std::shared_ptr<Mesh> Build(std::string name) const;
  void Clear();

 private:
  std::vector<Vector3> vertices_;
  std::vector<Vector3> normals_;
  std::vector<Vector2> uv_;
  std::vector<Color> colors_;
  std::vector<int32_t> triangles_;
};

}  // namespace ironshift
