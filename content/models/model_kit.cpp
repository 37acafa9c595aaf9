/*
 * Builds low-poly meshes from boxes, cylinders and balls and turns them into drawable objects. A
 * shape is first laid out as convex faces, AddConvex turns those outward, and Face appends them to
 * the part's vertex arrays and to the triangle list of its layer. From these arrays come a
 * two-submesh Mesh, a collision hull or, through SkinnedParts, one skinned mesh with each vertex
 * bound to a single bone. AddPart and AddSolid place a mesh in the scene with materials that come
 * from a cache shared by colour. A spinning behaviour and the reader of the stored sound volume
 * complete it.
 */
#include "content/models/model_kit.h"

#include "engine/storage/settings_store.h"

#include <algorithm>
#include <array>
#include <functional>
#include <cmath>
#include <map>
#include <mutex>

#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/render/renderer.h"

namespace ironshift {

namespace {

// The faces of a convex shape, each wound to face away from its centre.
struct Convex {
  std::vector<Vector3> points;
  // Indices into points, listed in order round the face's edge; either direction will do, since
  // AddConvex reverses a face that looks inward.
  std::vector<std::vector<int>> faces;
};

Convex Prism(const std::array<Vector3, 8>& p) {
  // Corners: bit 0 x, bit 1 y, bit 2 z.
  Convex c;
  c.points.assign(p.begin(), p.end());
  // Neighbouring indices differ in one bit, so each list walks round its side: {0, 2, 3, 1} is the
  // low z side, up y, across x and down again.
  c.faces = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 4, 6, 2}, {1, 3, 7, 5}, {2, 6, 7, 3}, {0, 1, 5, 4}};
  return c;
}

}  // namespace

// Corners are copied for each face rather than shared with its neighbours, so every vertex carries
// its own face's normal and the shading stays flat.
void PartMesh::Face(const Vector3* corners, int count, Color color, int layer) {
  Vector3 n = Vector3::Cross(corners[1] - corners[0], corners[2] - corners[0]);
  // The first three corners may coincide or lie in line, as when a taper closes to an edge; a
  // four-cornered face can still get its normal from its other half.
  if (n.sqrMagnitude() < 1e-14f && count > 3) n = Vector3::Cross(corners[2] - corners[0], corners[3] - corners[0]);
  // A face with no area is dropped before anything is pushed, so the vertex, normal and colour
  // arrays keep equal lengths.
  if (n.sqrMagnitude() < 1e-14f) return;
  n = n.normalized();
  const auto base = static_cast<int32_t>(vertices_.size());
  for (int i = 0; i < count; ++i) {
    vertices_.push_back(corners[i]);
    normals_.push_back(n);
    colors_.push_back(color);
  }
  // A fan from corner 0, right for convex faces only: a quad gives (0, 1, 2) and (0, 2, 3), a
  // hexagon four triangles.
  for (int i = 1; i + 1 < count; ++i)
    for (int32_t k : {0, i, i + 1}) triangles_[layer].push_back(base + k);
}

namespace {

// Adds a convex shape's faces, each turned outward.
void AddConvex(PartMesh& mesh, const Convex& c, Color color, int layer,
               void (PartMesh::*face)(const Vector3*, int, Color, int)) {
  // The average of the points lies inside a convex shape, so a face looks outward exactly when its
  // normal points away from it. The face function comes in as a member pointer because Face is
  // private to PartMesh.
  Vector3 centre;
  for (const Vector3& p : c.points) centre += p;
  centre = centre / static_cast<float>(c.points.size());
  for (const auto& f : c.faces) {
    std::vector<Vector3> corners;
    for (int i : f) corners.push_back(c.points[static_cast<std::size_t>(i)]);
    Vector3 mid;
    for (const Vector3& p : corners) mid += p;
    mid = mid / static_cast<float>(corners.size());
    Vector3 n = Vector3::Cross(corners[1] - corners[0], corners[2] - corners[0]);
    if (n.sqrMagnitude() < 1e-14f && corners.size() > 3) n = Vector3::Cross(corners[2] - corners[0], corners[3] - corners[0]);
    if (Vector3::Dot(n, mid - centre) < 0.0f) std::reverse(corners.begin(), corners.end());
    (mesh.*face)(corners.data(), static_cast<int>(corners.size()), color, layer);
  }
}

}  // namespace

PartMesh& PartMesh::Box(Vector3 center, Vector3 size, Color color, Vector3 euler, int layer) {
  // A taper with equal ends; size.y becomes the height, and the Vector2 pairs hold x and z.
  return Taper(center, {size.x, size.z}, {size.x, size.z}, size.y, color, 0.0f, euler, layer);
}

PartMesh& PartMesh::Taper(Vector3 center, Vector2 bottom, Vector2 top, float height, Color color, float lean,
                          Vector3 euler, int layer) {
  const Quaternion q = Quaternion::Euler(euler);
  std::array<Vector3, 8> p;
  for (int i = 0; i < 8; ++i) {
    const bool up = (i & 2) != 0;
    const Vector2 s = up ? top : bottom;
    // Corner 6 (binary 110) is low x, top, high z: (-0.5 * top.x, 0.5 * height, 0.5 * top.y +
    // lean). The lean is added before the turn, so it follows the shape's own z.
    const Vector3 local((i & 1 ? 0.5f : -0.5f) * s.x, (up ? 0.5f : -0.5f) * height,
                        (i & 4 ? 0.5f : -0.5f) * s.y + (up ? lean : 0.0f));
    p[static_cast<std::size_t>(i)] = center + q * local;
  }
  AddConvex(*this, Prism(p), color, layer, &PartMesh::Face);
  return *this;
}

PartMesh& PartMesh::Cylinder(Vector3 center, float radius, float length, int sides, Color color, Vector3 euler,
                             int layer) {
  const Quaternion q = Quaternion::Euler(euler);
  sides = std::max(3, sides);
  Convex c;
  for (int i = 0; i < sides; ++i) {
    // The half step puts the middle of a flat side, not a corner, on the local x axis: four sides
    // have corners at 45, 135, 225 and 315 degrees.
    const float a = Mathf::PI * 2.0f * (static_cast<float>(i) + 0.5f) / static_cast<float>(sides);
    for (float y : {-0.5f * length, 0.5f * length})
      c.points.push_back(center + q * Vector3(std::cos(a) * radius, y, std::sin(a) * radius));
  }
  std::vector<int> bottom, top;
  for (int i = 0; i < sides; ++i) {
    const int j = (i + 1) % sides;
    // Each step pushed its bottom point and then its top one, so side i owns points 2i and 2i + 1;
    // the modulo joins the last side to the first.
    c.faces.push_back({2 * i, 2 * j, 2 * j + 1, 2 * i + 1});
    bottom.push_back(2 * i);
    top.push_back(2 * i + 1);
  }
  c.faces.push_back(bottom);
  c.faces.push_back(top);
  AddConvex(*this, c, color, layer, &PartMesh::Face);
  return *this;
}

PartMesh& PartMesh::Ball(Vector3 center, float radius, Color color, int layer) {
  // Eight sides around, four bands up: round enough at a model's size.
  constexpr int kAround = 8, kBands = 4;
  Convex c;
  c.points.push_back(center + Vector3(0, -radius, 0));
  for (int b = 1; b < kBands; ++b) {
    // Bands 1 to 3 lie at -45, 0 and 45 degrees of latitude; the poles are single points added
    // before and after them.
    const float v = Mathf::PI * static_cast<float>(b) / kBands - Mathf::PI * 0.5f;
    for (int i = 0; i < kAround; ++i) {
      const float a = Mathf::PI * 2.0f * static_cast<float>(i) / kAround;
      c.points.push_back(center + Vector3(std::cos(a) * std::cos(v), std::sin(v), std::sin(a) * std::cos(v)) * radius);
    }
  }
  c.points.push_back(center + Vector3(0, radius, 0));
  const int top = static_cast<int>(c.points.size()) - 1;
  // Point 0 is the bottom pole, so ring(1, 0) is 1, ring(3, 7) is 24 and the top pole is 25. The
  // modulo lets i + 1 wrap to the ring's start.
  auto ring = [](int b, int i) { return 1 + (b - 1) * kAround + (i % kAround); };
  for (int i = 0; i < kAround; ++i) {
    c.faces.push_back({0, ring(1, i), ring(1, i + 1)});
    for (int b = 1; b + 1 < kBands; ++b) c.faces.push_back({ring(b, i), ring(b + 1, i), ring(b + 1, i + 1), ring(b, i + 1)});
    c.faces.push_back({top, ring(kBands - 1, i + 1), ring(kBands - 1, i)});
  }
  AddConvex(*this, c, color, layer, &PartMesh::Face);
  return *this;
}

bool PartMesh::empty() const { return vertices_.empty(); }

PartMesh& PartMesh::Append(const PartMesh& other, const Matrix4x4& m) {
  const int32_t base = static_cast<int32_t>(vertices_.size());
  for (std::size_t i = 0; i < other.vertices_.size(); ++i) {
    vertices_.push_back(m.MultiplyPoint3x4(other.vertices_[i]));
    // Normals go through the same matrix as directions and are brought back to length one, which
    // holds for turns and even scales; an uneven scale would tilt them off their faces.
    normals_.push_back(m.MultiplyVector(other.normals_[i]).normalized());
    colors_.push_back(other.colors_[i]);
  }
  for (int layer = 0; layer < 2; ++layer)
    for (int32_t t : other.triangles_[layer]) triangles_[layer].push_back(base + t);
  return *this;
}

void SkinnedParts::Add(Transform* bone, const PartMesh& part, Vector3 position, Vector3 euler) {
  // The part is copied, but the bone is kept as a bare pointer and must live until Build reads it.
  pieces_.push_back({bone, part, Matrix4x4::TRS(position, Quaternion::Euler(euler), Vector3::one())});
}

SkinnedMeshRenderer* SkinnedParts::Build(GameObject* owner, Transform* rootBone, const std::string& name,
                                         const std::shared_ptr<Material>& tint, const Bounds& localBounds) {
  // The mesh lies in the owner's space as the skeleton stands now, its bind pose.
  const Matrix4x4 toOwner = owner->transform()->worldToLocalMatrix();
  PartMesh merged;
  std::vector<Transform*> bones;
  std::vector<int> boneOfVertex;
  for (const Piece& p : pieces_) {
    auto at = std::find(bones.begin(), bones.end(), p.bone);
    // Taken before the push: for a bone not seen yet, find returns the end, whose distance is the
    // very index the push will give it.
    const int index = static_cast<int>(at - bones.begin());
    if (at == bones.end()) bones.push_back(p.bone);
    merged.Append(p.part, toOwner * p.bone->localToWorldMatrix() * p.place);
    // Only the vertices just appended get this index, since resize leaves the earlier entries
    // alone.
    boneOfVertex.resize(static_cast<std::size_t>(merged.vertexCount()), index);
  }
  auto mesh = merged.Build(name);
  mesh->boneWeights.resize(boneOfVertex.size());
  for (std::size_t i = 0; i < boneOfVertex.size(); ++i) {
    mesh->boneWeights[i].boneIndex0 = boneOfVertex[i];
    mesh->boneWeights[i].weight0 = 1.0f;
  }
  const Matrix4x4 fromOwner = owner->transform()->localToWorldMatrix();
  // Takes a vertex from the owner's space into the bone's, undoing the merge above, so the bone's
  // later movement carries it rigidly. This list and the renderer's bones must keep the order that
  // boneOfVertex indexes.
  for (Transform* bone : bones) mesh->bindposes.push_back(bone->worldToLocalMatrix() * fromOwner);
  auto* r = owner->AddComponent<SkinnedMeshRenderer>();
  r->sharedMesh = mesh;
  for (Transform* bone : bones) r->bones.emplace_back(bone);
  r->rootBone = rootBone;
  r->localBounds = localBounds;
  r->sharedMaterials = {ModelPaint(), tint ? tint : ModelPaint()};
  return r;
}

std::shared_ptr<Mesh> PartMesh::Build(const std::string& name) const {
  auto mesh = Mesh::Create(name);
  mesh->vertices = vertices_;
  mesh->normals = normals_;
  mesh->colors = colors_;
  mesh->uv.assign(vertices_.size(), Vector2(0, 0));
  // Both submeshes exist even when a layer is empty, so they line up with the two material slots
  // the renderers fill.
  mesh->SetSubMeshCount(2);
  mesh->SetTriangles(triangles_[0], 0);
  mesh->SetTriangles(triangles_[1], 1);
  mesh->RecalculateBounds();
  return mesh;
}

std::shared_ptr<CollisionMesh> PartMesh::Hull() const {
  auto hull = std::make_shared<CollisionMesh>();
  hull->vertices = vertices_;
  for (const auto& layer : triangles_) hull->triangles.insert(hull->triangles.end(), layer.begin(), layer.end());
  return hull;
}

namespace {

std::shared_ptr<Material> Shared(const std::string& key, const std::function<std::shared_ptr<Material>()>& make) {
  static std::mutex lock;
  static std::map<std::string, std::shared_ptr<Material>> materials;
  // Held while make runs, so two threads cannot create the same material twice; make must not ask
  // for another shared material, as this mutex cannot be locked again by its holder.
  std::lock_guard guard(lock);
  auto& m = materials[key];
  if (!m) m = make();
  return m;
}

// Channels are rounded to steps of 1/255, so 0.85 becomes 217. Colours that round alike under one
// name share the material made first, and a change to it shows on everything drawn with it.
std::string ColorKey(const std::string& name, Color c) {
  return name + "/" + std::to_string(std::lround(c.r * 255)) + "," + std::to_string(std::lround(c.g * 255)) + "," +
         std::to_string(std::lround(c.b * 255)) + "," + std::to_string(std::lround(c.a * 255));
}

}  // namespace

std::shared_ptr<Material> ModelPaint() {
  return Shared("paint", [] {
    auto m = Material::Create("ModelPaint");
    m->color = Color::white();
    return m;
  });
}

std::shared_ptr<Material> ModelTint(const std::string& name, Color color) {
  return Shared(ColorKey("tint/" + name, color), [&] {
    auto m = Material::Create(name);
    m->color = color;
    return m;
  });
}

std::shared_ptr<Material> ModelGlow(const std::string& name, Color color) {
  return Shared(ColorKey("glow/" + name, color), [&] {
    auto m = Material::Create(name, "Unlit/Color");
    m->color = color;
    return m;
  });
}

GameObject* AddSolid(Transform* parent, const std::string& name, const std::shared_ptr<Mesh>& mesh,
                     const std::shared_ptr<Material>& material, Vector3 position, Vector3 euler) {
  GameObject* go = GameObject::Create(name, parent);
  go->layer = parent->gameObject()->layer;
  go->transform()->SetLocalPositionAndRotation(position, Quaternion::Euler(euler));
  go->AddComponent<MeshFilter>()->sharedMesh = mesh;
  go->AddComponent<MeshRenderer>()->sharedMaterials = {material, material};
  return go;
}

GameObject* AddPart(Transform* parent, const std::string& name, const std::shared_ptr<Mesh>& mesh,
                    const std::shared_ptr<Material>& tint, Vector3 position, Vector3 euler) {
  GameObject* go = AddSolid(parent, name, mesh, ModelPaint(), position, euler);
  // Replaces the pair AddSolid set; without a tint, layer 1 shows its vertex colours plainly.
  go->GetComponent<MeshRenderer>()->sharedMaterials = {ModelPaint(), tint ? tint : ModelPaint()};
  return go;
}

Transform* AddPivot(Transform* parent, const std::string& name, Vector3 position, Vector3 euler) {
  GameObject* go = GameObject::Create(name, parent);
  go->layer = parent->gameObject()->layer;
  go->transform()->SetLocalPositionAndRotation(position, Quaternion::Euler(euler));
  return go->transform();
}

void PropSpin::OnEnable() { current_ = spinUp > 0.0f ? 0.0f : speed; }

void PropSpin::Update() {
  // The step is the share of full speed gained this frame: 1440 over a spinUp of 2 gives 720 a
  // second. fabs keeps it positive, so a negative speed also winds up from zero.
  current_ = spinUp > 0.0f ? Mathf::MoveTowards(current_, speed, std::fabs(speed) / spinUp * Time::deltaTime) : speed;
  // Multiplying on the right turns about the object's own axis, whatever way it already faces.
  transform()->SetLocalRotation(transform()->localRotation() * Quaternion::AngleAxis(current_ * Time::deltaTime, axis));
}

void PropSpin::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("axis", axis);
  d.Field("speed", speed);
  d.Field("spinUp", spinUp);
  d.Property("currentSpeed", &PropSpin::currentSpeed);
}

float SavedSoundVolume() {
  // A new player's, as Volume stores it.
  return SettingsStore::HasKey("Sound") ? std::clamp(SettingsStore::GetFloat("Sound", 0.5f), 0.0f, 1.0f) : 0.5f;
}

}  // namespace ironshift
