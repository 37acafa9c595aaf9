#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/engine.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "engine/physics/physics.h"

namespace ironshift {

class Collider;
class Rigidbody;

namespace physics_detail {
class JointSet;
struct Native;
}  // namespace physics_detail

// The nearest hit of one segment of a batch.
struct SegmentHit {
  int32_t segment = 0;
  float fraction = 0.0f;
  Vector3 point;
  Vector3 normal;
  Collider* collider = nullptr;
};

// The physics world of one engine: every enabled collider and body, stepped
// after the FixedUpdate hooks of each fixed step, which then delivers trigger
// and collision events. Made on demand by the first collider or body.
class PhysicsWorld final : public EngineSystem {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The world of the running engine, or null when it has none yet.
  static PhysicsWorld* Active();
  // The world of the running engine, made if needed.
  static PhysicsWorld& Get();

  void OnFixedStep(float step) override;

  void SyncTransforms();
  bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit* hit, float maxDistance,
               int32_t layerMask, bool hitTriggers);
  std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                     int32_t layerMask, bool hitTriggers);
  std::vector<Collider*> OverlapSphere(const Vector3& center, float radius, int32_t layerMask, bool hitTriggers);
  // The nearest hit of each segment from[i] → to[i], for many short segments
  // in one region (particles): the candidates are gathered once for the batch.
  void CastSegments(std::span<const Vector3> from, std::span<const Vector3> to, int32_t layerMask,
                    bool hitTriggers, std::vector<SegmentHit>& hits);

  void IgnoreLayerCollision(int layer1, int layer2, bool ignore);
  bool GetIgnoreLayerCollision(int layer1, int layer2) const;

  int64_t stepCount() const;
  std::size_t colliderCount() const;
  std::size_t bodyCount() const;

 private:
  friend class Collider;
  friend class Rigidbody;
  friend struct physics_detail::Native;
  struct Impl;

  void AddCollider(Collider* c);
  // Sends trigger exits for the pairs it was in when sendExits is set.
  void RemoveCollider(Collider* c, bool sendExits);
  void ColliderChanged(Collider* c);
  void AddBody(Rigidbody* rb);
  void RemoveBody(Rigidbody* rb);
  void BodySettingsChanged(Rigidbody* rb);
  Rigidbody* OwnerOf(const Collider* c) const;

  Vector3 BodyVelocity(const Rigidbody* rb) const;
  void SetBodyVelocity(Rigidbody* rb, const Vector3& v);
  Vector3 BodyAngularVelocity(const Rigidbody* rb) const;
  void SetBodyAngularVelocity(Rigidbody* rb, const Vector3& w);
  void TeleportBody(Rigidbody* rb, const Vector3& p, const Quaternion& q);
  void GetBodyPose(const Rigidbody* rb, Vector3& p, Quaternion& q) const;
  bool BodySleeping(const Rigidbody* rb) const;
  void WakeBody(Rigidbody* rb);

  std::unique_ptr<Impl> impl_;
  // Made by the first joint.
  std::unique_ptr<physics_detail::JointSet> joints_;
};

}  // namespace ironshift
