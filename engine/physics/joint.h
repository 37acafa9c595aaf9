#pragma once

#include "engine/core/component.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

namespace ironshift {

class Rigidbody;

namespace physics_detail {
class Joints;
}

// Holds the rigid body on its own object to a second body (or, with none, to
// the point in the world where it was) at an anchor. The relative pose the two
// bodies have when the joint first joins them is its rest pose; limits are
// angles away from it. A joint acts while both bodies are in the world: it
// lets go when either is disabled or destroyed and holds again when both are
// back, in the same rest pose.
class Joint : public Behaviour {
 public:
  Joint() = default;
  // Copies the designer's settings; the copy finds its rest pose anew.
  Joint(const Joint& other);
  ~Joint() override;

  // The other body; empty for the world.
  Ref<Rigidbody> connectedBody;
  // Where the bodies are joined, in this object's own space.
  Vector3 anchor{};
  // The joint's main axis in this object's own space: the twist axis of a
  // ball-socket, the turning axis of a hinge.
  Vector3 axis{1.0f, 0.0f, 0.0f};
  // The two joined bodies collide with each other.
  bool enableCollision = false;

  // Joined in the physics world now.
  bool isJoined() const;
  // How far apart the two bodies' anchors have come (0 for a joint that
  // holds perfectly, or one not joined).
  float separation() const;

  void OnEnable() override;
  void OnDisable() override;
  void Describe(Describer& d) override;

 protected:
  friend class physics_detail::Joints;
  // A second axis at right angles to `axis` (made so when it is not).
  Vector3 secondaryAxis_{0.0f, 1.0f, 0.0f};

 private:
  // This body's pose in the connected body's space (the world's without one)
  // when first joined.
  bool hasRest_ = false;
  Vector3 restPosition_{};
  Quaternion restRotation_ = Quaternion::identity();
};

// A ball and socket: the body swings in a cone around `axis` and twists
// about it, each within its limit.
class BallSocketJoint final : public Joint {
 public:
  // The axis the swing limits are measured from, with `axis`: swingLimit1
  // tilts `axis` toward swingAxis, swingLimit2 toward their cross product.
  Vector3 swingAxis() const { return secondaryAxis_; }
  void SetSwingAxis(const Vector3& v);
  // Half-angles of the cone and of the twist, in degrees (0..180).
  float swingLimit1 = 45.0f;
  float swingLimit2 = 45.0f;
  float twistLimit = 30.0f;

  void Describe(Describer& d) override;
};

// A hinge: the body turns about `axis` alone, between minAngle and maxAngle
// when useLimits is set.
class HingeJoint final : public Joint {
 public:
  bool useLimits = false;
  // Degrees from the rest pose, the sign as `angle` reads it.
  float minAngle = -45.0f;
  float maxAngle = 45.0f;

  // The turn from the rest pose about `axis` in degrees, right-handed about
  // the axis as this object sees it; 0 while not joined.
  float angle() const;

  void Describe(Describer& d) override;
};

}  // namespace ironshift
