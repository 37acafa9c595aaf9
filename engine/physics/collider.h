#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/bounds.h"
#include "engine/math/vector3.h"

namespace ironshift {

class Rigidbody;
class PhysicsWorld;

namespace physics_detail {
// A slot in the physics world. Copies start unregistered: a clone made by
// Instantiate registers itself when it is enabled.
struct WorldSlot {
  int32_t value = -1;
  WorldSlot() = default;
  WorldSlot(const WorldSlot&) {}
  WorldSlot& operator=(const WorldSlot&) { return *this; }
};
}  // namespace physics_detail

enum class ColliderShape { Box, Sphere, Capsule, Mesh };

// Triangle geometry for mesh colliders, shared between colliders.
struct CollisionMesh {
  std::vector<Vector3> vertices;
  // Three vertex indices a triangle.
  std::vector<int32_t> triangles;
};

// A shape that takes part in the physics world. Colliders under a rigid body's
// object join that body as one compound body; the others are static.
class Collider : public Behaviour {
 public:
  Collider() = default;
  Collider(const Collider&) = default;
  ~Collider() override;

  virtual ColliderShape shapeType() const = 0;

  bool isTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool trigger);
  // Offset of the shape in the object's own space.
  Vector3 center() const { return center_; }
  void SetCenter(const Vector3& center);

  // The world-space box around the shape; empty while the collider is off.
  Bounds bounds() const;
  // The body this collider is part of, if any.
  Rigidbody* attachedRigidbody() const;
  // The point of the shape nearest to position (position itself when inside).
  Vector3 ClosestPoint(const Vector3& position) const;

  void OnEnable() override;
  void OnDisable() override;

  void Describe(Describer& d) override;

 protected:
  // The shape's settings changed; rebuilds it in the world.
  void ShapeChanged();
  // The shape's box in the object's own (unscaled) space.
  virtual Bounds LocalBounds() const = 0;

 private:
  friend class PhysicsWorld;
  bool isTrigger_ = false;
  Vector3 center_{};
  physics_detail::WorldSlot slot_;
};

class BoxCollider final : public Collider {
 public:
  ColliderShape shapeType() const override { return ColliderShape::Box; }
  Vector3 size() const { return size_; }
  void SetSize(const Vector3& size);
  void Describe(Describer& d) override;

 protected:
  Bounds LocalBounds() const override { return Bounds(center(), size_); }

 private:
  Vector3 size_{1.0f, 1.0f, 1.0f};
};

class SphereCollider final : public Collider {
 public:
  ColliderShape shapeType() const override { return ColliderShape::Sphere; }
  float radius() const { return radius_; }
  void SetRadius(float radius);
  void Describe(Describer& d) override;

 protected:
  Bounds LocalBounds() const override;

 private:
  float radius_ = 0.5f;
};

class CapsuleCollider final : public Collider {
 public:
  ColliderShape shapeType() const override { return ColliderShape::Capsule; }
  float radius() const { return radius_; }
  void SetRadius(float radius);
  // Total height, caps included.
  float height() const { return height_; }
  void SetHeight(float height);
  // The axis the capsule runs along: 0 x, 1 y, 2 z.
  int direction() const { return direction_; }
  void SetDirection(int axis);
  void Describe(Describer& d) override;

 protected:
  Bounds LocalBounds() const override;

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

// Triangles as they are on a static or kinematic body; a convex hull of the
// vertices when convex is set, and always on a body that is simulated.
class MeshCollider final : public Collider {
 public:
  ColliderShape shapeType() const override { return ColliderShape::Mesh; }
  const std::shared_ptr<const CollisionMesh>& sharedMesh() const { return mesh_; }
  void SetSharedMesh(std::shared_ptr<const CollisionMesh> mesh);
  bool convex() const { return convex_; }
  void SetConvex(bool convex);
  void Describe(Describer& d) override;

 protected:
  Bounds LocalBounds() const override;

 private:
  std::shared_ptr<const CollisionMesh> mesh_;
  bool convex_ = false;
};

}  // namespace ironshift
