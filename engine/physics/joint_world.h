#pragma once

// Internal to the physics module: how the world and its joints meet. Bullet's
// types are only named here, never defined.

#include <memory>

class btDiscreteDynamicsWorld;
class btRigidBody;

namespace ironshift {

class PhysicsWorld;
class Rigidbody;

namespace physics_detail {

// The joints' side of a world (kept by joint.cpp).
class JointSet {
 public:
  virtual ~JointSet() = default;
  // After the world took in the frame's transforms, before it steps: joins
  // what can be joined and lets go of what cannot.
  virtual void BeforeStep() = 0;
  // The body leaves the world (disabled, destroyed, the world ending): every
  // constraint that holds it goes first.
  virtual void BodyLeaving(btRigidBody* body) = 0;
};

// What joint.cpp may reach inside the world.
struct Native {
  static btDiscreteDynamicsWorld& World(PhysicsWorld& world);
  // Null while the body is outside the world.
  static btRigidBody* Body(PhysicsWorld& world, const Rigidbody& rb);
  static JointSet* Joints(PhysicsWorld& world);
  static void SetJoints(PhysicsWorld& world, std::unique_ptr<JointSet> joints);
};

}  // namespace physics_detail
}  // namespace ironshift
