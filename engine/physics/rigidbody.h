#pragma once

#include <cstdint>

#include "engine/core/component.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"

namespace ironshift {

// A body moved by the physics world. It joins the colliders on its object and
// below it (down to the next body) into one compound body. Gravity, drag and
// forces are applied by the world at every fixed step:
// v += g × step (if useGravity) + the step's forces; then v ← v / (1 + drag × step).
class Rigidbody final : public Behaviour {
 public:
  Rigidbody() = default;
  // Copies the designer's settings; the copy starts at rest.
  Rigidbody(const Rigidbody& other);
  ~Rigidbody() override;

  float drag = 0.0f;
  float angularDrag = 0.05f;
  bool useGravity = true;

  float mass() const { return mass_; }
  void SetMass(float mass);
  // Moved only when told (MovePosition, MoveRotation or its transform); pushes dynamic bodies.
  bool isKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool kinematic);
  // RigidbodyConstraints flags.
  int32_t constraints() const { return constraints_; }
  void SetConstraints(int32_t constraints);

  Vector3 velocity() const;
  void SetVelocity(const Vector3& v);
  // Radians per second.
  Vector3 angularVelocity() const;
  void SetAngularVelocity(const Vector3& w);

  // The body's pose; setting it teleports the body and its transform.
  Vector3 position() const;
  void SetPosition(const Vector3& p);
  Quaternion rotation() const;
  void SetRotation(const Quaternion& q);

  // Applied at the next fixed step.
  void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(const Vector3& force, ForceMode mode = ForceMode::Force);
  // A kinematic body travels there in the next step, pushing what is in the way;
  // a dynamic one is placed there at the next step.
  void MovePosition(const Vector3& position);
  void MoveRotation(const Quaternion& rotation);

  bool IsSleeping() const;
  void WakeUp();

  void OnEnable() override;
  void OnDisable() override;

  void Describe(Describer& d) override;

 private:
  friend class PhysicsWorld;
  float mass_ = 1.0f;
  bool isKinematic_ = false;
  int32_t constraints_ = kConstraintsNone;
  // Kept while the body is outside the world and carried into it on enable.
  Vector3 velocity_{};
  Vector3 angularVelocity_{};
  Vector3 pendingDeltaV_{};
  bool hasMovePosition_ = false;
  bool hasMoveRotation_ = false;
  Vector3 movePosition_{};
  Quaternion moveRotation_ = Quaternion::identity();
  physics_detail::WorldSlot slot_;
};

}  // namespace ironshift
