/*
 * Gathers simple shapes into parallel vertex arrays and one index list, then copies them into a
 * mesh. Boxes, ground and cylinder sides go through AddQuad, while cylinder caps and ball faces go
 * through AddTriangle. One index addresses position, normal, texture coordinate and colour alike,
 * so the four arrays must grow in step. No vertex is shared between faces, which lets each face
 * keep its own flat normal.
 */
#include "content/assets/mesh_builder.h"

#include <array>
#include <cmath>
#include <utility>

namespace ironshift {

void MeshBuilder::AddQuad(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 n, Vector2 ua, Vector2 ub, Vector2 uc,
                          Vector2 ud, Color color) {
  // Taken before the push, so it is the index of this quad's first corner.
  const auto base = static_cast<int32_t>(vertices_.size());
  for (const Vector3& p : {a, b, c, d}) vertices_.push_back(p);
  for (const Vector2& t : {ua, ub, uc, ud}) uv_.push_back(t);
  for (int i = 0; i < 4; ++i) {
    normals_.push_back(n);
    colors_.push_back(color);
  }
  // Splits the quad along a to c: with base 8 the indices are 8, 9, 10 and 8, 10, 11.
  for (int32_t i : {0, 1, 2, 0, 2, 3}) triangles_.push_back(base + i);
}

void MeshBuilder::AddTriangle(Vector3 a, Vector3 b, Vector3 c, Color color) {
  // The corner order decides which way the normal points, and a triangle without area has no
  // usable normal.
  const Vector3 n = Vector3::Cross(b - a, c - a).normalized();
  const auto base = static_cast<int32_t>(vertices_.size());
  for (const Vector3& p : {a, b, c}) {
    vertices_.push_back(p);
    normals_.push_back(n);
    colors_.push_back(color);
    // Mapped from above by x and z, so height plays no part in the texture.
    uv_.emplace_back(p.x / uvScale, p.z / uvScale);
  }
  for (int32_t i : {0, 1, 2}) triangles_.push_back(base + i);
}

namespace {

// The eight corners of a box, turned by yaw about its centre.
std::array<Vector3, 8> Corners(Vector3 c, Vector3 s, float yaw) {
  const Quaternion q = Quaternion::Euler(0, yaw, 0);
  std::array<Vector3, 8> out;
  for (int i = 0; i < 8; ++i) {
    // Each bit of i picks a side: corner 5 is binary 101, so +x, -y, +z.
    const Vector3 local((i & 1 ? 0.5f : -0.5f) * s.x, (i & 2 ? 0.5f : -0.5f) * s.y, (i & 4 ? 0.5f : -0.5f) * s.z);
    out[static_cast<std::size_t>(i)] = c + q * local;
  }
  return out;
}

}  // namespace

// skip is a bit mask for bottom and top only; the four sides are always added.
void MeshBuilder::AddBox(Vector3 c, Vector3 s, Color color, float yaw, int skip) {
  const auto p = Corners(c, s, yaw);
  const Quaternion q = Quaternion::Euler(0, yaw, 0);
  const float k = 1.0f / uvScale;
  // Corners: bit 0 x, bit 1 y, bit 2 z.
  auto face = [&](int a, int b, int cc, int d, Vector3 n, float w, float h) {
    AddQuad(p[static_cast<std::size_t>(a)], p[static_cast<std::size_t>(b)], p[static_cast<std::size_t>(cc)],
            p[static_cast<std::size_t>(d)], q * n, {0, 0}, {0, h * k}, {w * k, h * k}, {w * k, 0}, color);
  };
  // Corners run bottom, top, top, bottom. For this face the edges 0 to 2 and 0 to 3 are +y and
  // +x+y, whose cross product points to -z, in agreement with the normal passed in.
  face(0, 2, 3, 1, Vector3::back(), s.x, s.y);     // -z
  face(5, 7, 6, 4, Vector3::forward(), s.x, s.y);  // +z
  face(4, 6, 2, 0, Vector3::left(), s.z, s.y);     // -x
  face(1, 3, 7, 5, Vector3::right(), s.z, s.y);    // +x
  if (!(skip & 2)) {
    // Texture coordinates come from world x and z, as in AddGround, so the pattern runs on across
    // neighbouring tops. The sides start from 0 at their own corner instead.
    const Vector3 a = p[2], b = p[6], cc = p[7], d = p[3];
    AddQuad(a, b, cc, d, q * Vector3::up(), {a.x * k, a.z * k}, {b.x * k, b.z * k}, {cc.x * k, cc.z * k},
            {d.x * k, d.z * k}, color);
  }
  if (!(skip & 1)) face(4, 0, 1, 5, Vector3::down(), s.x, s.z);
}

// Adds the four sides only, so a roof has to come from another shape.
void MeshBuilder::AddFacadeBox(Vector3 c, Vector3 s, Vector2 tile, Color color) {
  const auto p = Corners(c, s, 0);
  auto face = [&](int a, int b, int cc, int d, Vector3 n, float w) {
    // Rounded to whole tiles, at least one, so no window is cut at a corner: a wall 10 wide with
    // tiles of 4 gives 2.5, hence 3 slightly narrower tiles.
    const float u = std::max(1.0f, std::round(w / tile.x)), v = std::max(1.0f, std::round(s.y / tile.y));
    AddQuad(p[static_cast<std::size_t>(a)], p[static_cast<std::size_t>(b)], p[static_cast<std::size_t>(cc)],
            p[static_cast<std::size_t>(d)], n, {0, 0}, {0, v}, {u, v}, {u, 0}, color);
  };
  face(0, 2, 3, 1, Vector3::back(), s.x);
  face(5, 7, 6, 4, Vector3::forward(), s.x);
  face(4, 6, 2, 0, Vector3::left(), s.z);
  face(1, 3, 7, 5, Vector3::right(), s.z);
}

// s.y is the extent along z, not a height.
void MeshBuilder::AddGround(Vector3 c, Vector2 s, Color color) {
  const float k = 1.0f / uvScale;
  const Vector3 a(c.x - s.x / 2, c.y, c.z - s.y / 2), b(c.x - s.x / 2, c.y, c.z + s.y / 2),
      cc(c.x + s.x / 2, c.y, c.z + s.y / 2), d(c.x + s.x / 2, c.y, c.z - s.y / 2);
  AddQuad(a, b, cc, d, Vector3::up(), {a.x * k, a.z * k}, {b.x * k, b.z * k}, {cc.x * k, cc.z * k},
          {d.x * k, d.z * k}, color);
}

// base is the centre of the bottom ring. The bottom itself is left open, and zero segments add
// nothing.
void MeshBuilder::AddCylinder(Vector3 base, float r, float h, int segments, Color color) {
  constexpr float kTau = 6.2831853f;
  for (int i = 0; i < segments; ++i) {
    const float a0 = kTau * static_cast<float>(i) / static_cast<float>(segments);
    const float a1 = kTau * static_cast<float>(i + 1) / static_cast<float>(segments);
    const Vector3 d0(std::sin(a0), 0, std::cos(a0)), d1(std::sin(a1), 0, std::cos(a1));
    // The direction halfway between the two edges, so each side is shaded flat.
    const Vector3 n = (d0 + d1).normalized();
    const Vector3 b0 = base + d0 * r, b1 = base + d1 * r, t0 = b0 + Vector3(0, h, 0), t1 = b1 + Vector3(0, h, 0);
    // Starts at the later edge so that the quad is wound to face outwards.
    AddQuad(b1, t1, t0, b0, n, {0, 0}, {0, 1}, {1, 1}, {1, 0}, color);
    AddTriangle(base + Vector3(0, h, 0), t0, t1, color);
  }
}

void MeshBuilder::AddBall(Vector3 c, float r, Color color) {
  // The golden ratio, which places these twelve points as the corners of a regular icosahedron.
  const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
  std::vector<Vector3> v = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                            {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
  const int f[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                        {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                        {3, 8, 9},  {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
  auto on = [&](Vector3 p) { return c + p.normalized() * r; };
  // Each face is wound so its normal points out of the ball.
  auto add = [&](Vector3 a, Vector3 b, Vector3 d) {
    // a + b + d - 3c points from the ball's centre towards the face. A negative dot product means
    // the normal points inwards, and swapping two corners turns it round.
    if (Vector3::Dot(Vector3::Cross(b - a, d - a), a + b + d - c * 3.0f) < 0) std::swap(b, d);
    AddTriangle(a, b, d, color);
  };
  for (const auto& tri : f) {
    const Vector3 a = v[static_cast<std::size_t>(tri[0])], b = v[static_cast<std::size_t>(tri[1])],
                  d = v[static_cast<std::size_t>(tri[2])];
    // Edge midpoints cut each face into three corner triangles and a middle one, 80 in all. on()
    // then pushes every corner out to radius r.
    const Vector3 ab = (a + b) * 0.5f, bd = (b + d) * 0.5f, da = (d + a) * 0.5f;
    add(on(a), on(da), on(ab));
    add(on(b), on(ab), on(bd));
    add(on(d), on(bd), on(da));
    add(on(ab), on(da), on(bd));
  }
}

// Copies the arrays, so the builder keeps its shapes and can go on growing until Clear.
std::shared_ptr<Mesh> MeshBuilder::Build(std::string name) const {
  auto mesh = Mesh::Create(std::move(name));
  mesh->vertices = vertices_;
  mesh->normals = normals_;
  mesh->uv = uv_;
  mesh->colors = colors_;
  mesh->SetTriangles(triangles_, 0);
  mesh->RecalculateBounds();
  return mesh;
}

// uvScale is kept, so the next mesh uses the same texture scale.
void MeshBuilder::Clear() {
  vertices_.clear();
  normals_.clear();
  uv_.clear();
  colors_.clear();
  triangles_.clear();
}

}  // namespace ironshift
