#include "engine/physics/joint.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/physics/joint_world.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace ironshift {

namespace {

btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }

float Radians(float degrees, float most) { return std::clamp(degrees, 0.0f, most) * Mathf::Deg2Rad; }

// An orthonormal basis with `main` as one axis and `second` (made square to
// it) as the next; the third completes a proper rotation.
void Axes(Vector3 main, Vector3 second, Vector3& a, Vector3& b, Vector3& c) {
  a = main.sqrMagnitude() > 1e-12f ? main.normalized() : Vector3::right();
  b = second - a * Vector3::Dot(second, a);
  if (b.sqrMagnitude() < 1e-8f) {
    // Any square axis will do when the second one runs along the first.
    b = std::fabs(a.y) < 0.9f ? Vector3::up() : Vector3::forward();
    b = b - a * Vector3::Dot(b, a);
  }
  b = b.normalized();
  c = Vector3::Cross(a, b);
}

btMatrix3x3 Columns(const Vector3& x, const Vector3& y, const Vector3& z) {
  return btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
}

}  // namespace

namespace physics_detail {

// Every enabled joint of a world and the Bullet constraint that holds it.
class Joints final : public JointSet {
 public:
  explicit Joints(PhysicsWorld& world) : world_(world) {}
  ~Joints() override {
    for (Record& r : records_) Release(r);
  }

  static Joints& Of(PhysicsWorld& world) {
    if (!Native::Joints(world)) Native::SetJoints(world, std::make_unique<Joints>(world));
    return static_cast<Joints&>(*Native::Joints(world));
  }
  static Joints* Find() {
    PhysicsWorld* world = PhysicsWorld::Active();
    return world ? static_cast<Joints*>(Native::Joints(*world)) : nullptr;
  }

  void Add(Joint* joint) {
    if (Find(joint)) return;
    Record r;
    r.joint = joint;
    records_.push_back(std::move(r));
  }

  void Remove(Joint* joint) {
    auto it = std::find_if(records_.begin(), records_.end(), [joint](const Record& r) { return r.joint == joint; });
    if (it == records_.end()) return;
    Release(*it);
    records_.erase(it);
  }

  btTypedConstraint* ConstraintOf(const Joint* joint) const {
    const Record* r = Find(joint);
    return r ? r->constraint.get() : nullptr;
  }

  void BeforeStep() override {
    for (Record& r : records_) Update(r);
  }

  void BodyLeaving(btRigidBody* body) override {
    for (Record& r : records_)
      if (r.constraint && (r.a == body || r.b == body)) Release(r);
  }

 private:
  struct Record {
    Joint* joint = nullptr;
    std::unique_ptr<btTypedConstraint> constraint;
    btRigidBody* a = nullptr;
    btRigidBody* b = nullptr;
    // What the constraint was built from.
    Vector3 anchor, axis, secondary;
    bool collide = false;
    bool warned = false;
  };

  const Record* Find(const Joint* joint) const {
    for (const Record& r : records_)
      if (r.joint == joint) return &r;
    return nullptr;
  }

  void Release(Record& r) {
    if (!r.constraint) return;
    Native::World(world_).removeConstraint(r.constraint.get());
    // What the joint held at rest moves on its own now (the body still exists
    // while its joint is released).
    r.a->activate(true);
    if (r.b) r.b->activate(true);
    r.constraint.reset();
    r.a = r.b = nullptr;
  }

  void Update(Record& r) {
    Joint* j = r.joint;
    Rigidbody* own = j->GetComponent<Rigidbody>();
    if (!own) {
      if (!r.warned) Log::ErrorF("physics: joint on ", j->gameObject()->name, " has no rigid body on its object");
      r.warned = true;
      Release(r);
      return;
    }
    btRigidBody* a = Native::Body(world_, *own);
    // A connected body that was set and is gone lets the joint go; it does
    // not turn into a joint to the world.
    const bool toWorld = j->connectedBody.handle().slot == 0;
    Rigidbody* other = j->connectedBody.get();
    btRigidBody* b = other ? Native::Body(world_, *other) : nullptr;
    const bool ready = a && (toWorld || b) && other != own;
    const bool same = r.constraint && r.a == a && r.b == b && r.anchor == j->anchor && r.axis == j->axis &&
                      r.secondary == j->secondaryAxis_ && r.collide == j->enableCollision;
    if (!ready || !same) Release(r);
    if (!ready) return;
    if (!r.constraint) Build(r, a, b, own, other);
    ApplyLimits(r);
  }

  void Build(Record& r, btRigidBody* a, btRigidBody* b, Rigidbody* own, Rigidbody* other) {
    Joint* j = r.joint;
    const btTransform poseA = a->getWorldTransform();
    const btTransform poseB = b ? b->getWorldTransform() : btTransform::getIdentity();
    if (!j->hasRest_) {
      const btTransform rel = poseB.inverse() * poseA;
      j->restPosition_ = FromBt(rel.getOrigin());
      const btQuaternion q = rel.getRotation();
      j->restRotation_ = Quaternion(q.x(), q.y(), q.z(), q.w());
      j->hasRest_ = true;
    }
    Vector3 x, y, z;
    Axes(j->axis, j->secondaryAxis_, x, y, z);
    const Vector3 anchor = Vector3::Scale(j->anchor, own->transform()->lossyScale());
    btTransform frameA;
    frameA.setOrigin(ToBt(anchor));
    // The cone-twist twists about its frame's x; the hinge turns about its z.
    const bool hinge = dynamic_cast<HingeJoint*>(j) != nullptr;
    frameA.setBasis(hinge ? Columns(y, Vector3::Cross(x, y), x) : Columns(x, y, z));
    // The other body's frame is this one's as it sat in the rest pose.
    const btTransform rest(ToBt(j->restRotation_), ToBt(j->restPosition_));
    const btTransform frameB = rest * frameA;
    if (hinge) {
      r.constraint = b ? std::make_unique<btHingeConstraint>(*a, *b, frameA, frameB)
                       : std::make_unique<btHingeConstraint>(*a, frameA);
    } else {
      r.constraint = b ? std::make_unique<btConeTwistConstraint>(*a, *b, frameA, frameB)
                       : std::make_unique<btConeTwistConstraint>(*a, frameA);
    }
    if (!b) {
      // Bullet's one-body form holds the frame where the body is now; the
      // rest pose may lie elsewhere (a joint that let go and holds again).
      if (auto* h = dynamic_cast<btHingeConstraint*>(r.constraint.get())) h->setFrames(frameA, frameB);
      if (auto* c = dynamic_cast<btConeTwistConstraint*>(r.constraint.get())) c->setFrames(frameA, frameB);
    }
    Native::World(world_).addConstraint(r.constraint.get(), !j->enableCollision);
    a->activate(true);
    if (b) b->activate(true);
    r.a = a;
    r.b = b;
    r.anchor = j->anchor;
    r.axis = j->axis;
    r.secondary = j->secondaryAxis_;
    r.collide = j->enableCollision;
    (void)other;
  }

  static void ApplyLimits(Record& r) {
    if (auto* h = dynamic_cast<btHingeConstraint*>(r.constraint.get())) {
      const auto* joint = static_cast<const HingeJoint*>(r.joint);
      if (joint->useLimits) {
        const float lo = std::clamp(joint->minAngle, -180.0f, 180.0f) * Mathf::Deg2Rad;
        const float hi = std::clamp(joint->maxAngle, -180.0f, 180.0f) * Mathf::Deg2Rad;
        // Pushed back as firmly as the ball-sockets' limits: a folded knee
        // carrying the body's weight would otherwise sag past its stop.
        h->setLimit(std::min(lo, hi), std::max(lo, hi), 0.8f, 0.6f, 1.0f);
      } else {
        // Bullet reads a low limit above the high one as no limit.
        h->setLimit(1.0f, -1.0f);
      }
    } else if (auto* c = dynamic_cast<btConeTwistConstraint*>(r.constraint.get())) {
      const auto* joint = static_cast<const BallSocketJoint*>(r.joint);
      // The limit starts to hold a little inside its angle and pushes back
      // firmly: at the world's step a swinging limb would otherwise run past
      // it by a step's worth of turn.
      c->setLimit(Radians(joint->swingLimit1, 180.0f), Radians(joint->swingLimit2, 180.0f),
                  Radians(joint->twistLimit, 180.0f), 0.8f, 0.6f, 1.0f);
    }
  }

  PhysicsWorld& world_;
  std::vector<Record> records_;
};

}  // namespace physics_detail

Joint::Joint(const Joint& other)
    : Behaviour(other),
      connectedBody(other.connectedBody),
      anchor(other.anchor),
      axis(other.axis),
      enableCollision(other.enableCollision),
      secondaryAxis_(other.secondaryAxis_) {}

Joint::~Joint() {
  if (physics_detail::Joints* joints = physics_detail::Joints::Find()) joints->Remove(this);
}

void Joint::OnEnable() { physics_detail::Joints::Of(PhysicsWorld::Get()).Add(this); }

void Joint::OnDisable() {
  if (physics_detail::Joints* joints = physics_detail::Joints::Find()) joints->Remove(this);
}

bool Joint::isJoined() const {
  const physics_detail::Joints* joints = physics_detail::Joints::Find();
  return joints && joints->ConstraintOf(this) != nullptr;
}

float Joint::separation() const {
  const physics_detail::Joints* joints = physics_detail::Joints::Find();
  btTypedConstraint* c = joints ? joints->ConstraintOf(this) : nullptr;
  if (!c) return 0.0f;
  btTransform frameA, frameB;
  if (auto* hinge = dynamic_cast<btHingeConstraint*>(c)) {
    frameA = hinge->getAFrame();
    frameB = hinge->getBFrame();
  } else if (auto* cone = dynamic_cast<btConeTwistConstraint*>(c)) {
    frameA = cone->getAFrame();
    frameB = cone->getBFrame();
  } else {
    return 0.0f;
  }
  // A joint to the world holds its body to where it was: frame B is in world space.
  const bool toWorld = &c->getRigidBodyB() == &btTypedConstraint::getFixedBody();
  const btVector3 a = c->getRigidBodyA().getWorldTransform() * frameA.getOrigin();
  const btVector3 b = toWorld ? frameB.getOrigin() : c->getRigidBodyB().getWorldTransform() * frameB.getOrigin();
  return (a - b).length();
}

void Joint::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("connectedBody", connectedBody);
  d.Field("anchor", anchor);
  d.Field("axis", axis);
  d.Field("enableCollision", enableCollision);
  d.Property("isJoined", &Joint::isJoined);
  d.Property("separation", &Joint::separation);
}

void BallSocketJoint::SetSwingAxis(const Vector3& v) { secondaryAxis_ = v; }

void BallSocketJoint::Describe(Describer& d) {
  Joint::Describe(d);
  d.Property("swingAxis", &BallSocketJoint::swingAxis, &BallSocketJoint::SetSwingAxis);
  d.Field("swingLimit1", swingLimit1);
  d.Field("swingLimit2", swingLimit2);
  d.Field("twistLimit", twistLimit);
}

float HingeJoint::angle() const {
  const physics_detail::Joints* joints = physics_detail::Joints::Find();
  auto* hinge = joints ? static_cast<btHingeConstraint*>(joints->ConstraintOf(this)) : nullptr;
  return hinge ? hinge->getHingeAngle() * Mathf::Rad2Deg : 0.0f;
}

void HingeJoint::Describe(Describer& d) {
  Joint::Describe(d);
  d.Field("useLimits", useLimits);
  d.Field("minAngle", minAngle);
  d.Field("maxAngle", maxAngle);
  d.Property("angle", &HingeJoint::angle);
}

}  // namespace ironshift
