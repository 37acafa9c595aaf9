/*
 * Holds indexed triangle meshes and generates the primitive shapes. Submeshes are index lists into
 * one shared set of vertices, and the methods that change mesh data, apart from
 * RecalculateBounds(), move the version on themselves; code that writes the public arrays directly
 * has to call MarkModified(). The generators all work through Builder, which collects vertices and
 * indices, turns each triangle to agree with its normals and hands the result to SetTriangles().
 * Fill in the vertices before the triangles, because that is when the bounds are taken.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <cmath>

#include "engine/math/mathf.h"

namespace ironshift {

// Keeps at least one submesh. Shrinking drops the triangles of the removed ones, but the bounds
// stay as they are because they depend on vertices alone.
void Mesh::SetSubMeshCount(int count) {
  subMeshes_.resize(static_cast<std::size_t>(std::max(1, count)));
  ++version_;
}

const std::vector<int32_t>& Mesh::GetTriangles(int submesh) const {
  // Static, so the returned reference outlives the call.
  static const std::vector<int32_t> empty;
  if (submesh < 0 || submesh >= subMeshCount()) return empty;
  return subMeshes_[static_cast<std::size_t>(submesh)];
}

void Mesh::SetTriangles(std::vector<int32_t> tris, int submesh) {
  if (submesh < 0) return;
  // Submeshes skipped over are left empty: setting submesh 3 on a mesh with one grows it to four,
  // with 1 and 2 empty.
  if (submesh >= subMeshCount()) subMeshes_.resize(static_cast<std::size_t>(submesh) + 1);
  subMeshes_[static_cast<std::size_t>(submesh)] = std::move(tris);
  RecalculateBounds();
  ++version_;
}

std::vector<int32_t> Mesh::triangles() const {
  std::vector<int32_t> all;
  // Indices need no offset when joined, since all submeshes index the same vertices.
  for (const auto& s : subMeshes_) all.insert(all.end(), s.begin(), s.end());
  return all;
}

void Mesh::SetTriangles(std::vector<int32_t> tris) {
  subMeshes_.assign(1, std::move(tris));
  RecalculateBounds();
  ++version_;
}

int Mesh::triangleCount() const {
  std::size_t n = 0;
  // Each submesh is rounded down by itself, so leftovers do not combine: lists of 4 and 5 indices
  // count as 1 + 1 triangles, not 3.
  for (const auto& s : subMeshes_) n += s.size() / 3;
  return static_cast<int>(n);
}

void Mesh::Clear() {
  vertices.clear();
  normals.clear();
  tangents.clear();
  uv.clear();
  colors.clear();
  boneWeights.clear();
  bindposes.clear();
  // One empty submesh remains, as in a new mesh.
  subMeshes_.assign(1, {});
  bounds = Bounds();
  ++version_;
}

// Covers every vertex, whether or not a triangle uses it. The version is not moved on here;
// callers do that.
void Mesh::RecalculateBounds() {
  if (vertices.empty()) {
    bounds = Bounds();
    return;
  }
  // Starting from a real vertex keeps the origin out of the box when the mesh lies away from it.
  Vector3 lo = vertices[0], hi = vertices[0];
  for (const Vector3& v : vertices) {
    lo = Vector3::Min(lo, v);
    hi = Vector3::Max(hi, v);
  }
  bounds.SetMinMax(lo, hi);
}

void Mesh::RecalculateNormals() {
  normals.assign(vertices.size(), Vector3());
  const int32_t n = static_cast<int32_t>(vertices.size());
  for (const auto& s : subMeshes_) {
    // The bound leaves out one or two trailing indices that do not make a triangle.
    for (std::size_t i = 0; i + 2 < s.size(); i += 3) {
      const int32_t a = s[i], b = s[i + 1], c = s[i + 2];
      // A triangle with an index out of range is skipped, so it adds nothing to its valid corners
      // either.
      if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
      // The cross product is left unnormalised: its length is twice the triangle's area, which is
      // what weights larger faces more. Vertices duplicated along an edge gather separate sums, so
      // that edge stays hard.
      const Vector3 face = Vector3::Cross(vertices[static_cast<std::size_t>(b)] - vertices[static_cast<std::size_t>(a)],
                                          vertices[static_cast<std::size_t>(c)] - vertices[static_cast<std::size_t>(a)]);
      normals[static_cast<std::size_t>(a)] += face;
      normals[static_cast<std::size_t>(b)] += face;
      normals[static_cast<std::size_t>(c)] += face;
    }
  }
  for (Vector3& v : normals) v.Normalize();
  ++version_;
}

// Stops at the first problem found and leaves error untouched on success. Submesh and vertex
// numbers in the messages count from zero.
bool Mesh::Validate(std::string& error) const {
  const std::size_t n = vertices.size();
  auto sized = [&](std::size_t count, const char* what) {
    // An empty attribute is allowed and means the mesh does not have it.
    if (count != 0 && count != n) {
      error = std::string(what) + " has " + std::to_string(count) + " entries for " + std::to_string(n) + " vertices";
      return false;
    }
    return true;
  };
  if (!sized(normals.size(), "normals") || !sized(tangents.size(), "tangents") || !sized(uv.size(), "uv") ||
      !sized(colors.size(), "colors") || !sized(boneWeights.size(), "boneWeights"))
    return false;
  for (std::size_t s = 0; s < subMeshes_.size(); ++s) {
    const auto& tris = subMeshes_[s];
    if (tris.size() % 3 != 0) {
      error = "submesh " + std::to_string(s) + " has " + std::to_string(tris.size()) + " indices, not a multiple of 3";
      return false;
    }
    for (int32_t i : tris)
      if (i < 0 || static_cast<std::size_t>(i) >= n) {
        error = "submesh " + std::to_string(s) + " uses vertex " + std::to_string(i) + " of " + std::to_string(n);
        return false;
      }
  }
  return true;
}

void Mesh::Describe(Describer& d) {
  Asset::Describe(d);
  d.Property<int>("vertexCount", [this] { return vertexCount(); });
  d.Property<int>("subMeshCount", [this] { return subMeshCount(); });
  d.Property<Vector3>("boundsCenter", [this] { return bounds.center; });
  d.Property<Vector3>("boundsSize", [this] { return bounds.size(); });
}

namespace {

// Quads are written corner by corner round the face; the winding is then made
// to agree with the normals, so every generator shares one rule.
struct Builder {
  std::shared_ptr<Mesh> mesh;
  std::vector<int32_t> tris;

  explicit Builder(std::string name) : mesh(Mesh::Create(std::move(name))) {}

  // Position, normal and uv are added together so the three arrays stay the same length; the
  // returned index is what Triangle and Quad take.
  int32_t Vertex(Vector3 p, Vector3 n, Vector2 t) {
    mesh->vertices.push_back(p);
    mesh->normals.push_back(n);
    mesh->uv.push_back(t);
    return static_cast<int32_t>(mesh->vertices.size() - 1);
  }
  void Triangle(int32_t a, int32_t b, int32_t c) {
    const auto& v = mesh->vertices;
    const auto& n = mesh->normals;
    const auto ia = static_cast<std::size_t>(a), ib = static_cast<std::size_t>(b), ic = static_cast<std::size_t>(c);
    const Vector3 face = Vector3::Cross(v[ib] - v[ia], v[ic] - v[ia]);
    // The cross product's length is twice the area, so this drops triangles with an area below
    // about 5e-7.
    if (face.sqrMagnitude() < 1e-12f) return;  // a sliver at a pole
    // Swapping two corners reverses the facing, so callers may pass corners in either direction as
    // long as the normals are right.
    if (Vector3::Dot(face, n[ia] + n[ib] + n[ic]) < 0.0f) std::swap(b, c);
    tris.insert(tris.end(), {a, b, c});
  }
  // Corners must follow the outline, in either direction; a crossed order would make the two
  // halves overlap. The split runs from a to c.
  void Quad(int32_t a, int32_t b, int32_t c, int32_t d) {
    Triangle(a, b, c);
    Triangle(a, c, d);
  }
  // Ends the builder's use, since the indices are moved out. SetTriangles also computes the
  // bounds.
  std::shared_ptr<Mesh> Finish() {
    mesh->SetTriangles(std::move(tris));
    return mesh;
  }
};

// Rings of a sphere of radius r from the top pole down; each ring can be
// moved up or down, which stretches the sphere into a capsule.
void SphereRings(Builder& b, float r, int lon, int lat, const std::vector<std::pair<int, float>>& rings) {
  int32_t prevStart = -1;
  for (std::size_t k = 0; k < rings.size(); ++k) {
    // i picks the latitude out of lat steps, 0 at the top pole and lat at the bottom. The offset
    // moves the ring without changing its normals.
    const auto [i, yOffset] = rings[k];
    const float theta = Mathf::PI * static_cast<float>(i) / static_cast<float>(lat);
    const int32_t start = static_cast<int32_t>(b.mesh->vertices.size());
    // One vertex more than lon: the last sits where the first does but has u 1 instead of 0, so
    // the texture does not run backwards across the seam.
    for (int j = 0; j <= lon; ++j) {
      const float phi = 2.0f * Mathf::PI * static_cast<float>(j) / static_cast<float>(lon);
      const Vector3 n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
      // v follows the ring's place in the list, from 1 at the top to 0 at the bottom. The list
      // needs at least two rings, or this divides by zero.
      const float v = 1.0f - static_cast<float>(k) / static_cast<float>(rings.size() - 1);
      b.Vertex(n * r + Vector3(0, yOffset, 0), n, {static_cast<float>(j) / static_cast<float>(lon), v});
    }
    if (prevStart >= 0)
      for (int j = 0; j < lon; ++j) b.Quad(prevStart + j, prevStart + j + 1, start + j + 1, start + j);
    prevStart = start;
  }
}

}  // namespace

std::shared_ptr<Mesh> Mesh::CreateCube(Vector3 size) {
  Builder b("Cube");
  const Vector3 h = size * 0.5f;
  // Each row is a face's normal followed by its u and v directions. Faces do not share vertices,
  // as each corner needs three different normals, which makes 24 vertices in all.
  const Vector3 axes[6][3] = {
      {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
  };
  for (const auto& face : axes) {
    const Vector3 n = face[0], u = face[1], v = face[2];
    auto corner = [&](float su, float sv) {
      // n plus or minus u and v is a corner of a cube from -1 to 1, which the half size then
      // scales.
      const Vector3 p = n + u * su + v * sv;
      return b.Vertex(Vector3::Scale(p, h), n, {su * 0.5f + 0.5f, sv * 0.5f + 0.5f});
    };
    const int32_t a = corner(-1, -1), c1 = corner(1, -1), c2 = corner(1, 1), c3 = corner(-1, 1);
    b.Quad(a, c1, c2, c3);
  }
  return b.Finish();
}

std::shared_ptr<Mesh> Mesh::CreateSphere(float radius, int longitude, int latitude) {
  Builder b("Sphere");
  longitude = std::max(3, longitude);
  latitude = std::max(2, latitude);
  std::vector<std::pair<int, float>> rings;
  for (int i = 0; i <= latitude; ++i) rings.emplace_back(i, 0.0f);
  SphereRings(b, radius, longitude, latitude, rings);
  return b.Finish();
}

std::shared_ptr<Mesh> Mesh::CreateCapsule(float radius, float height, int longitude, int latitude) {
  Builder b("Capsule");
  longitude = std::max(3, longitude);
  // Rounded up to even so that a ring lies exactly on the equator, where the halves part: 15
  // becomes 16.
  latitude = std::max(2, latitude + (latitude % 2));
  // Half the straight wall's length: height 2 and radius 0.5 give 0.5, so a wall 1 high. A height
  // below the diameter gives 0 and leaves a plain sphere.
  const float half = std::max(0.0f, height * 0.5f - radius);
  std::vector<std::pair<int, float>> rings;
  for (int i = 0; i <= latitude / 2; ++i) rings.emplace_back(i, half);
  // The equator ring is listed a second time with the lower offset; the quads between the two
  // copies form the wall.
  for (int i = latitude / 2; i <= latitude; ++i) rings.emplace_back(i, -half);
  SphereRings(b, radius, longitude, latitude, rings);
  return b.Finish();
}

std::shared_ptr<Mesh> Mesh::CreateCylinder(float radius, float height, int segments) {
  Builder b("Cylinder");
  segments = std::max(3, segments);
  const float h = height * 0.5f;
  const int32_t sideStart = static_cast<int32_t>(b.mesh->vertices.size());
  for (int j = 0; j <= segments; ++j) {
    const float phi = 2.0f * Mathf::PI * static_cast<float>(j) / static_cast<float>(segments);
    const Vector3 n(std::cos(phi), 0, std::sin(phi));
    const float u = static_cast<float>(j) / static_cast<float>(segments);
    b.Vertex(n * radius + Vector3(0, h, 0), n, {u, 1});
    b.Vertex(n * radius + Vector3(0, -h, 0), n, {u, 0});
  }
  for (int j = 0; j < segments; ++j) {
    // Side vertices alternate top and bottom, so pair j starts at 2 * j and the next pair two
    // further on.
    const int32_t top = sideStart + 2 * j;
    b.Quad(top, top + 2, top + 3, top + 1);
  }
  // The caps get their own rim vertices because their normals point along the axis, not outwards
  // as on the side.
  for (float side : {1.0f, -1.0f}) {
    const Vector3 n(0, side, 0);
    const int32_t centre = b.Vertex({0, h * side, 0}, n, {0.5f, 0.5f});
    const int32_t ringStart = static_cast<int32_t>(b.mesh->vertices.size());
    for (int j = 0; j <= segments; ++j) {
      const float phi = 2.0f * Mathf::PI * static_cast<float>(j) / static_cast<float>(segments);
      const float c = std::cos(phi), s = std::sin(phi);
      b.Vertex({c * radius, h * side, s * radius}, n, {c * 0.5f + 0.5f, s * 0.5f + 0.5f});
    }
    for (int j = 0; j < segments; ++j) b.Triangle(centre, ringStart + j, ringStart + j + 1);
  }
  return b.Finish();
}

std::shared_ptr<Mesh> Mesh::CreatePlane(float width, float depth, int segments) {
  Builder b("Plane");
  segments = std::max(1, segments);
  const int row = segments + 1;
  for (int z = 0; z <= segments; ++z)
    for (int x = 0; x <= segments; ++x) {
      const float u = static_cast<float>(x) / static_cast<float>(segments);
      const float v = static_cast<float>(z) / static_cast<float>(segments);
      b.Vertex({(u - 0.5f) * width, 0, (v - 0.5f) * depth}, {0, 1, 0}, {u, v});
    }
  for (int z = 0; z < segments; ++z)
    for (int x = 0; x < segments; ++x) {
      // Vertices run row by row along x. With 10 segments a row has 11, so cell x 2, z 1 has a =
      // 13 and corners 13, 24, 25 and 14.
      const int32_t a = z * row + x;
      b.Quad(a, a + row, a + row + 1, a + 1);
    }
  return b.Finish();
}

std::shared_ptr<Mesh> Mesh::CreateQuad(float width, float height) {
  Builder b("Quad");
  const float w = width * 0.5f, h = height * 0.5f;
  const Vector3 n(0, 0, -1);
  const int32_t a = b.Vertex({-w, -h, 0}, n, {0, 0});
  const int32_t c1 = b.Vertex({w, -h, 0}, n, {1, 0});
  const int32_t c2 = b.Vertex({w, h, 0}, n, {1, 1});
  const int32_t c3 = b.Vertex({-w, h, 0}, n, {0, 1});
  b.Quad(a, c3, c2, c1);
  return b.Finish();
}

std::shared_ptr<Mesh> Mesh::CreatePrimitive(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Sphere: return CreateSphere();
    case PrimitiveType::Capsule: return CreateCapsule();
    case PrimitiveType::Cylinder: return CreateCylinder();
    case PrimitiveType::Cube: return CreateCube();
    case PrimitiveType::Plane: return CreatePlane();
    case PrimitiveType::Quad: return CreateQuad();
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return CreateCube();
}

}  // namespace ironshift
