/*
 * Gives each kind of renderer its world box for culling and its private copies of shared assets.
 * Renderers add themselves to one registry on construction, copies included, which is how the
 * render system finds them. Mesh and skinned boxes are cached against the transform's version,
 * while line and text boxes are worked out on every call. Asking for an own material or mesh puts
 * a clone in the shared field, so later reads see the clone.
 */
#include "engine/render/renderer.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/render/registry.h"

namespace ironshift {
namespace {

// Boxes all eight transformed corners again, so rotation grows the result: a unit cube turned 45
// degrees about y becomes about 1.41 wide in x and z.
Bounds TransformBounds(const Matrix4x4& m, const Bounds& local) {
  const Vector3 lo = local.min(), hi = local.max();
  Bounds out(m.MultiplyPoint3x4(lo), Vector3());
  for (int i = 1; i < 8; ++i)
    out.Encapsulate(m.MultiplyPoint3x4({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z}));
  return out;
}

}  // namespace

// Built on first use, so a renderer created during static initialisation still finds it.
Registry<Renderer>& AllRenderers() {
  static Registry<Renderer> registry;
  return registry;
}

const Bounds& CachedBounds::Get(const Transform& t, const void* from, const Bounds& box) {
  const Matrix4x4& m = t.localToWorldMatrix();
  // The source pointer is compared too, so switching to another mesh or root bone refreshes the
  // box even if the version numbers happen to match.
  if (version == t.worldVersion() && source == from && local.center == box.center && local.extents == box.extents)
    return world;
  version = t.worldVersion();
  source = from;
  local = box;
  world = TransformBounds(m, box);
  return world;
}

Renderer::Renderer() { AllRenderers().Add(this); }

// A copy shares the materials it was made with and makes its own copies only
// when asked, like the original.
Renderer::Renderer(const Renderer& other)
    : Component(other),
      enabled(other.enabled),
      sortingOrder(other.sortingOrder),
      castShadows(other.castShadows),
      receiveShadows(other.receiveShadows),
      sharedMaterials(other.sharedMaterials) {
  AllRenderers().Add(this);
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
  if (sharedMaterials.empty())
    sharedMaterials.push_back(std::move(m));
  else
    sharedMaterials[0] = std::move(m);
  // The new material counts as shared, so the next material() call clones every slot again.
  ownMaterials_ = false;
}

void Renderer::MakeOwnMaterials() {
  if (ownMaterials_) return;
  // An empty list first gets one entry, which gives material() a slot 0 to return. Two slots
  // holding the same material end up with separate clones.
  if (sharedMaterials.empty()) sharedMaterials.push_back(Material::Create("Default-Material"));
  for (auto& m : sharedMaterials) m = m ? m->Clone() : Material::Create("Default-Material");
  ownMaterials_ = true;
}

Material* Renderer::material() {
  MakeOwnMaterials();
  return sharedMaterials[0].get();
}

const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
  MakeOwnMaterials();
  return sharedMaterials;
}

void Renderer::Describe(Describer& d) {
  Component::Describe(d);
  d.Field("enabled", enabled);
  d.Property<bool>("isVisible", [this] { return isVisible(); });
  d.Property<std::shared_ptr<Material>>("sharedMaterial", [this] { return sharedMaterial(); },
                                        [this](std::shared_ptr<Material> m) { SetSharedMaterial(std::move(m)); });
  d.Field("sharedMaterials", sharedMaterials);
  d.Field("sortingOrder", sortingOrder);
}

Mesh* MeshFilter::mesh() {
  // The clone is written back into sharedMesh, so the renderer beside this filter draws the edited
  // copy.
  if (!ownMesh_) {
    sharedMesh = sharedMesh ? std::make_shared<Mesh>(*sharedMesh) : Mesh::Create("Mesh");
    sharedMesh->name += " (Instance)";
    ownMesh_ = true;
  }
  return sharedMesh.get();
}

void MeshFilter::Describe(Describer& d) {
  Component::Describe(d);
  d.Field("sharedMesh", sharedMesh);
}

// The filter is looked up once and kept; while there is none, each call searches again, so one
// added later is found.
const Mesh* MeshRenderer::mesh() const {
  const MeshFilter* f = filter_.filter.get();
  if (!f) {
    f = GetComponent<MeshFilter>();
    filter_.filter = const_cast<MeshFilter*>(f);
  }
  return f ? f->sharedMesh.get() : nullptr;
}

Bounds MeshRenderer::bounds() const {
  const Mesh* m = mesh();
  return bounds_.Get(*transform(), m, m ? m->bounds : Bounds());
}

Bounds SkinnedMeshRenderer::bounds() const {
  const Transform* root = rootBone ? rootBone.get() : transform();
  return bounds_.Get(*root, root, localBounds);
}

// Keeps one matrix per entry in bones, in the same order, so indices still match when this
// transform stands in for a missing bone. The bind pose applies first, taking a vertex into the
// bone's space, and the world matrix then places it.
std::vector<Matrix4x4> SkinnedMeshRenderer::BoneMatrices() const {
  std::vector<Matrix4x4> out;
  out.reserve(bones.size());
  for (std::size_t i = 0; i < bones.size(); ++i) {
    const Transform* bone = bones[i].get();
    const Matrix4x4 world = bone ? bone->localToWorldMatrix() : transform()->localToWorldMatrix();
    const Matrix4x4 bind = sharedMesh && i < sharedMesh->bindposes.size() ? sharedMesh->bindposes[i] : Matrix4x4();
    out.push_back(world * bind);
  }
  return out;
}

void SkinnedMeshRenderer::Describe(Describer& d) {
  Renderer::Describe(d);
  d.Field("sharedMesh", sharedMesh);
  d.Field("bones", bones);
  d.Field("rootBone", rootBone);
  d.Field("updateWhenOffscreen", updateWhenOffscreen);
}

void LineRenderer::SetPositionCount(int count) { positions.resize(static_cast<std::size_t>(std::max(0, count))); }

void LineRenderer::SetPosition(int index, Vector3 position) {
  if (index >= 0 && index < positionCount()) positions[static_cast<std::size_t>(index)] = position;
}

Vector3 LineRenderer::GetPosition(int index) const {
  return index >= 0 && index < positionCount() ? positions[static_cast<std::size_t>(index)] : Vector3();
}

std::vector<Vector3> LineRenderer::WorldPositions() const {
  if (useWorldSpace) return positions;
  std::vector<Vector3> out;
  out.reserve(positions.size());
  const Matrix4x4& m = transform()->localToWorldMatrix();
  for (const Vector3& p : positions) out.push_back(m.MultiplyPoint3x4(p));
  return out;
}

Bounds LineRenderer::bounds() const {
  const std::vector<Vector3> points = WorldPositions();
  if (points.empty()) return Bounds(transform()->position(), Vector3());
  Bounds b(points[0], Vector3());
  for (const Vector3& p : points) b.Encapsulate(p);
  // The points of a straight line have no thickness, so the wider end pads the box. A loop's
  // closing segment lies between existing points and needs nothing extra.
  b.Expand(std::max(startWidth, endWidth));
  return b;
}

void LineRenderer::Describe(Describer& d) {
  Renderer::Describe(d);
  d.Field("positions", positions);
  d.Property<int>("positionCount", [this] { return positionCount(); }, [this](int n) { SetPositionCount(n); });
  d.Field("useWorldSpace", useWorldSpace);
  d.Field("loop", loop);
  d.Field("startWidth", startWidth);
  d.Field("endWidth", endWidth);
  d.Field("startColor", startColor);
  d.Field("endColor", endColor);
}

// Takes 0.6 of the size per glyph of the longest line. With character size 1, default font size
// and line spacing 1, "Hi" above "you" gives 3 glyphs and 2 lines, so 1.8 by 2. Empty text still
// counts as one line.
Vector2 TextMesh::LocalSize() const {
  const float size = characterSize * static_cast<float>(fontSize > 0 ? fontSize : 10) / 10.0f;
  int lines = 1, longest = 0, current = 0;
  for (char c : text) {
    if (c == '\n') {
      ++lines;
      current = 0;
      continue;
    }
    // UTF-8 continuation bytes do not start a glyph.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) longest = std::max(longest, ++current);
  }
  return {static_cast<float>(longest) * size * 0.6f, static_cast<float>(lines) * size * lineSpacing};
}

Bounds TextMesh::bounds() const {
  const Vector2 s = LocalSize();
  // UpperLeft has anchor values 0 and 1, so the centre lies half a width right of the origin and
  // half a height below it; MiddleCenter gives no shift.
  const Vector3 centre((0.5f - TextAnchorX(anchor)) * s.x, (0.5f - TextAnchorY(anchor)) * s.y, offsetZ);
  return TransformBounds(transform()->localToWorldMatrix(), Bounds(centre, Vector3(s.x, s.y, 0.0f)));
}

void TextMesh::Describe(Describer& d) {
  Renderer::Describe(d);
  d.Field("text", text);
  d.Field("color", color);
  d.Field("characterSize", characterSize);
  d.Field("fontSize", fontSize);
  d.Field("lineSpacing", lineSpacing);
  d.Field("anchor", anchor);
  d.Field("alignment", alignment);
}

}  // namespace ironshift
