#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/math/bounds.h"
#include "engine/math/color.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/registry.h"
#include "engine/render/text_anchor.h"

namespace ironshift {

IRONSHIFT_ENUM(RendererKind, Mesh, SkinnedMesh, Line, Text);

// Something drawn with materials. The shared materials are assets other
// renderers may hold too; material() gives this renderer its own copy, made
// on first use, so changing it changes this renderer alone.
class Renderer : public Component {
 public:
  Renderer();
  Renderer(const Renderer& other);
  ~Renderer() override = default;

  bool enabled = true;
  int sortingOrder = 0;
  bool castShadows = true;
  bool receiveShadows = true;
  std::vector<std::shared_ptr<Material>> sharedMaterials;

  virtual RendererKind kind() const = 0;
  // World-space box around what is drawn.
  virtual Bounds bounds() const = 0;
  // Seen by some camera in the last rendered frame (worked out when first
  // asked after a frame that drew nothing).
  bool isVisible() const;

  std::shared_ptr<Material> sharedMaterial() const { return sharedMaterials.empty() ? nullptr : sharedMaterials[0]; }
  void SetSharedMaterial(std::shared_ptr<Material> m);
  // The renderer's own copy of its first material (a fresh default material
  // when it has none).
  Material* material();
  // Own copies of all materials.
  const std::vector<std::shared_ptr<Material>>& materials();

  void Describe(Describer& d) override;

  // Written by the render system's culling.
  void SetVisible(bool visible) { isVisible_ = visible; }

 private:
  void MakeOwnMaterials();
  bool ownMaterials_ = false;
  bool isVisible_ = false;
};

// A world box kept while what it was worked out from holds: the pose's
// version, the mesh and its local box. A copy starts empty.
struct CachedBounds {
  CachedBounds() = default;
  CachedBounds(const CachedBounds&) {}
  CachedBounds& operator=(const CachedBounds&) { return *this; }
  // The world box of `local` under t's pose, worked out again only when one of them changed.
  const Bounds& Get(const Transform& t, const void* source, const Bounds& local);

 private:
  uint64_t version = 0;
  const void* source = nullptr;
  Bounds local, world;
};

// Holds the mesh its object's renderer draws.
class MeshFilter : public Component {
 public:
  std::shared_ptr<Mesh> sharedMesh;
  // This filter's own copy of the mesh, made on first use.
  Mesh* mesh();

  void Describe(Describer& d) override;

 private:
  bool ownMesh_ = false;
};

// Draws the mesh of the MeshFilter beside it.
class MeshRenderer : public Renderer {
 public:
  RendererKind kind() const override { return RendererKind::Mesh; }
  Bounds bounds() const override;
  const Mesh* mesh() const;

 private:
  // The filter beside it, found once; a copy finds its own.
  struct FilterLink {
    FilterLink() = default;
    FilterLink(const FilterLink&) {}
    FilterLink& operator=(const FilterLink&) { return *this; }
    Ref<MeshFilter> filter;
  };
  mutable FilterLink filter_;
  mutable CachedBounds bounds_;
};

// A mesh deformed by bones.
class SkinnedMeshRenderer : public Renderer {
 public:
  std::shared_ptr<Mesh> sharedMesh;
  std::vector<Ref<Transform>> bones;
  Ref<Transform> rootBone;
  // Around the root bone (or this transform), for culling.
  Bounds localBounds{{0, 0, 0}, {1, 1, 1}};
  bool updateWhenOffscreen = false;

  RendererKind kind() const override { return RendererKind::SkinnedMesh; }
  Bounds bounds() const override;
  // The bone matrices a backend skins with: bone world × bind pose.
  std::vector<Matrix4x4> BoneMatrices() const;

  void Describe(Describer& d) override;

 private:
  mutable CachedBounds bounds_;
};

// A strip through points, with width and colour blended from start to end.
class LineRenderer : public Renderer {
 public:
  std::vector<Vector3> positions;
  bool useWorldSpace = true;
  bool loop = false;
  float startWidth = 1.0f;
  float endWidth = 1.0f;
  Color startColor = Color::white();
  Color endColor = Color::white();

  int positionCount() const { return static_cast<int>(positions.size()); }
  void SetPositionCount(int count);
  // Out-of-range indices are ignored (read as zero).
  void SetPosition(int index, Vector3 position);
  Vector3 GetPosition(int index) const;
  void SetPositions(std::vector<Vector3> points) { positions = std::move(points); }
  float WidthAt(float t) const { return startWidth + (endWidth - startWidth) * t; }
  Color ColorAt(float t) const { return Color::LerpUnclamped(startColor, endColor, t); }
  // Points in world space.
  std::vector<Vector3> WorldPositions() const;

  RendererKind kind() const override { return RendererKind::Line; }
  Bounds bounds() const override;
  void Describe(Describer& d) override;
};

// Text drawn in the world (floating score labels).
class TextMesh : public Renderer {
 public:
  std::string text;
  Color color = Color::white();
  // World units of one line at font size 10 (the default size).
  float characterSize = 1.0f;
  int fontSize = 0;  // 0 means the default, 10
  float lineSpacing = 1.0f;
  TextAnchor anchor = TextAnchor::UpperLeft;
  TextAlignment alignment = TextAlignment::Left;
  float offsetZ = 0.0f;

  // Approximate size in local units: fixed-width glyphs.
  Vector2 LocalSize() const;

  RendererKind kind() const override { return RendererKind::Text; }
  Bounds bounds() const override;
  void Describe(Describer& d) override;
};

// Every renderer made so far that is still alive.
Registry<Renderer>& AllRenderers();
// Walks every renderer made so far that is still alive.
template <class F>
void ForEachRenderer(F&& visit) {
  AllRenderers().ForEach(visit);
}

}  // namespace ironshift
