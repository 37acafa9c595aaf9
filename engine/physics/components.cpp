/*
 * Puts layer names, scene queries, colliders and rigid bodies in front of PhysicsWorld, which does
 * the simulation and the searching. Components keep their own settings and join the world in
 * OnEnable; OnDisable and the destructors take them out again. A slot_ value of 0 or more means
 * registered: setters store the new value first and then tell the world, while an unregistered
 * component just keeps it. Pose and velocity reads follow the same split, coming from the world
 * when registered and from the transform or the stored field otherwise. Teardown goes through
 * PhysicsWorld::Active(), which may be null, so each such use is checked.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace ironshift {

namespace {

// The table is built on first use, so other static initializers may call in at any time. It is
// returned by reference because SetLayerName writes into it; indices not set here have no name
// yet.
std::array<std::string, 32>& LayerNames() {
  static std::array<std::string, 32> names = [] {
    std::array<std::string, 32> n;
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    return n;
  }();
  return names;
}

// Turns the three-way query option into the yes or no the world takes. The global flag is read at
// each query, so changing it affects the next one.
bool HitTriggers(QueryTriggerInteraction q) {
  return q == QueryTriggerInteraction::Collide ||
         (q == QueryTriggerInteraction::UseGlobal && Physics::queriesHitTriggers);
}

// A rotated box no longer lines up with the world axes, so moving just its min and max corners
// would give too small a box. All eight corners are transformed and enclosed instead.
Bounds TransformBounds(const Bounds& local, const Matrix4x4& m) {
  Vector3 lo = local.min(), hi = local.max();
  // Starts from corner 0 rather than a default box, so the result encloses nothing but the
  // corners.
  Bounds out(m.MultiplyPoint3x4(lo), Vector3::zero());
  // Each bit of i picks low or high on one axis: i = 5 (binary 101) gives hi.x, lo.y, hi.z.
  for (int i = 1; i < 8; ++i)
    out.Encapsulate(m.MultiplyPoint3x4(Vector3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z)));
  return out;
}

Vector3 AbsScale(const Vector3& s) { return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}; }

// The capsule's axis segment and radius in world space.
void CapsuleSegment(const CapsuleCollider& c, Vector3& a, Vector3& b, float& radius) {
  Transform* t = c.transform();
  Vector3 s = AbsScale(t->lossyScale());
  int axis = std::clamp(c.direction(), 0, 2);
  float axisScale = axis == 0 ? s.x : axis == 1 ? s.y : s.z;
  // The cross-section stays round under uneven scale by taking the larger of the two scales across
  // the axis.
  float radiusScale = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
  radius = std::fabs(c.radius()) * radiusScale;
  // Half the distance between the cap centres. With radius 0.5, height 2, direction 1 and scale
  // (2, 3, 1), the radius becomes 1 and half is 2 * 3 * 0.5 - 1 = 2. A height below the diameter
  // stops at 0, which leaves a sphere.
  float half = std::max(0.0f, std::fabs(c.height()) * axisScale * 0.5f - radius);
  Vector3 dir = axis == 0 ? t->right() : axis == 1 ? t->up() : t->forward();
  Vector3 mid = t->TransformPoint(c.center());
  a = mid - dir * half;
  b = mid + dir * half;
}

}  // namespace

// ---- layers ------------------------------------------------------------------

int LayerMask::NameToLayer(std::string_view name) {
  // Searches upward and skips unnamed slots, so when two layers share a name the lower index wins.
  const auto& names = LayerNames();
  for (int i = 0; i < kLayerCount; ++i)
    if (!names[static_cast<std::size_t>(i)].empty() && names[static_cast<std::size_t>(i)] == name) return i;
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  if (layer < 0 || layer >= kLayerCount) return "";
  return LayerNames()[static_cast<std::size_t>(layer)];
}

// Names that match no layer are dropped without an error. "Default" and "Water" are layers 0 and
// 4, giving 1 | 16 = 17. The bits are gathered unsigned so that layer 31 can be shifted in before
// the cast.
int32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  uint32_t mask = 0;
  for (std::string_view n : names) {
    int layer = NameToLayer(n);
    if (layer >= 0) mask |= 1u << layer;
  }
  return static_cast<int32_t>(mask);
}

bool LayerMask::SetLayerName(int layer, std::string name) {
  // Layers 0 to 7 cannot be renamed, including those the table leaves unnamed.
  if (layer < 8 || layer >= kLayerCount) return false;
  LayerNames()[static_cast<std::size_t>(layer)] = std::move(name);
  return true;
}

// ---- hits and queries --------------------------------------------------------

Rigidbody* RaycastHit::rigidbody() const {
  Collider* c = collider.get();
  return c ? c->attachedRigidbody() : nullptr;
}

Transform* RaycastHit::transform() const {
  // The body's transform comes before the collider's, so a hit on a child of a compound body
  // reports the object that moves. The collider's own transform is used when there is no body.
  if (Rigidbody* rb = rigidbody()) return rb->transform();
  Collider* c = collider.get();
  return c ? c->transform() : nullptr;
}

void RaycastHit::Describe(Describer& d) {
  d.Field("point", point);
  d.Field("normal", normal);
  d.Field("distance", distance);
  d.Field("collider", collider);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int32_t layerMask,
                      QueryTriggerInteraction triggers) {
  return PhysicsWorld::Get().Raycast(origin, direction, nullptr, maxDistance, layerMask, HitTriggers(triggers));
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      int32_t layerMask, QueryTriggerInteraction triggers) {
  return PhysicsWorld::Get().Raycast(origin, direction, &hit, maxDistance, layerMask, HitTriggers(triggers));
}

std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                            int32_t layerMask, QueryTriggerInteraction triggers) {
  return PhysicsWorld::Get().RaycastAll(origin, direction, maxDistance, layerMask, HitTriggers(triggers));
}

bool Physics::Linecast(const Vector3& start, const Vector3& end, int32_t layerMask, QueryTriggerInteraction triggers) {
  // The segment becomes a ray capped at its own length: from (0, 0, 0) to (3, 4, 0) the limit is
  // 5. The direction is passed on without being normalized.
  Vector3 d = end - start;
  return PhysicsWorld::Get().Raycast(start, d, nullptr, d.magnitude(), layerMask, HitTriggers(triggers));
}

bool Physics::Linecast(const Vector3& start, const Vector3& end, RaycastHit& hit, int32_t layerMask,
                       QueryTriggerInteraction triggers) {
  Vector3 d = end - start;
  return PhysicsWorld::Get().Raycast(start, d, &hit, d.magnitude(), layerMask, HitTriggers(triggers));
}

std::vector<Collider*> Physics::OverlapSphere(const Vector3& center, float radius, int32_t layerMask,
                                              QueryTriggerInteraction triggers) {
  return PhysicsWorld::Get().OverlapSphere(center, radius, layerMask, HitTriggers(triggers));
}

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
  PhysicsWorld::Get().IgnoreLayerCollision(layer1, layer2, ignore);
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
  return PhysicsWorld::Get().GetIgnoreLayerCollision(layer1, layer2);
}

void Physics::SyncTransforms() {
  if (PhysicsWorld* w = PhysicsWorld::Active()) w->SyncTransforms();
}

// ---- colliders ---------------------------------------------------------------

Collider::~Collider() {
  // The derived shape is already destroyed here, so nothing reached from this call may use
  // shapeType() or LocalBounds(). It also runs for colliders that were disabled earlier or never
  // enabled.
  if (PhysicsWorld* w = PhysicsWorld::Active()) w->RemoveCollider(this, false);
}

void Collider::OnEnable() { PhysicsWorld::Get().AddCollider(this); }

void Collider::OnDisable() {
  if (PhysicsWorld* w = PhysicsWorld::Active()) w->RemoveCollider(this, true);
}

void Collider::SetIsTrigger(bool trigger) {
  // Setting the same value again skips the rebuild; the other shape setters rebuild on every call.
  if (trigger == isTrigger_) return;
  isTrigger_ = trigger;
  ShapeChanged();
}

void Collider::SetCenter(const Vector3& center) {
  center_ = center;
  ShapeChanged();
}

void Collider::ShapeChanged() {
  // An unregistered collider has nothing to rebuild; its new settings stay in its fields until it
  // is enabled.
  if (slot_.value < 0) return;
  if (PhysicsWorld* w = PhysicsWorld::Active()) w->ColliderChanged(this);
}

Rigidbody* Collider::attachedRigidbody() const {
  // Once registered, the world's record decides which body owns the shape. Before that, or with no
  // active world, the answer comes from the object's parents.
  if (slot_.value >= 0)
    if (PhysicsWorld* w = PhysicsWorld::Active()) return w->OwnerOf(this);
  GameObject* go = gameObject();
  return go ? go->GetComponentInParent<Rigidbody>() : nullptr;
}

Bounds Collider::bounds() const {
  if (!gameObject() || !isActiveAndEnabled()) return Bounds();
  Transform* t = transform();
  switch (shapeType()) {
    case ColliderShape::Sphere: {
      Vector3 s = AbsScale(t->lossyScale());
      // A sphere stays a sphere under uneven scale by using the largest one: radius 0.5 with scale
      // (1, 2, 3) gives r = 1.5 and a box 3 wide. Rotation has no effect, so the corners need not
      // be transformed.
      float r = std::fabs(static_cast<const SphereCollider*>(this)->radius()) * std::max({s.x, s.y, s.z});
      return Bounds(t->TransformPoint(center_), Vector3(2 * r, 2 * r, 2 * r));
    }
    case ColliderShape::Capsule: {
      Vector3 a, b;
      float r = 0;
      CapsuleSegment(*static_cast<const CapsuleCollider*>(this), a, b, r);
      // The boxes around the two end spheres together enclose the whole capsule, and fit a tilted
      // one more closely than its transformed local box would.
      Bounds out(a, Vector3(2 * r, 2 * r, 2 * r));
      out.Encapsulate(Bounds(b, Vector3(2 * r, 2 * r, 2 * r)));
      return out;
    }
    default:
      return TransformBounds(LocalBounds(), t->localToWorldMatrix());
  }
}

Vector3 Collider::ClosestPoint(const Vector3& position) const {
  Transform* t = transform();
  switch (shapeType()) {
    case ColliderShape::Box: {
      // In the object's own space the box is aligned with the axes, so clamping to its bounds is
      // enough; the result is then taken back to world space.
      Vector3 local = t->InverseTransformPoint(position);
      Bounds box = LocalBounds();
      return t->TransformPoint(box.ClosestPoint(local));
    }
    case ColliderShape::Sphere: {
      Vector3 s = AbsScale(t->lossyScale());
      float r = std::fabs(static_cast<const SphereCollider*>(this)->radius()) * std::max({s.x, s.y, s.z});
      Vector3 c = t->TransformPoint(center_);
      Vector3 d = position - c;
      return d.magnitude() <= r ? position : c + d.normalized() * r;
    }
    case ColliderShape::Capsule: {
      Vector3 a, b;
      float r = 0;
      CapsuleSegment(*static_cast<const CapsuleCollider*>(this), a, b, r);
      Vector3 ab = b - a;
      float len2 = ab.sqrMagnitude();
      // k is how far along the segment the nearest axis point lies, clamped to the ends. For a =
      // (0, -1, 0), b = (0, 1, 0) and position (3, 0.5, 0), k = 3 / 4 and c = (0, 0.5, 0); with r
      // = 0.5 the result is (0.5, 0.5, 0). A capsule shrunk to a sphere has len2 = 0, and the test
      // avoids dividing by it.
      float k = len2 > 0 ? std::clamp(Vector3::Dot(position - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
      Vector3 c = a + ab * k;
      Vector3 d = position - c;
      return d.magnitude() <= r ? position : c + d.normalized() * r;
    }
    case ColliderShape::Mesh:
      return bounds().ClosestPoint(position);
  }
  return position;
}

void Collider::Describe(Describer& d) {
  Behaviour::Describe(d);
  // Registered as properties rather than fields so that writes pass through the setters and reach
  // the world.
  d.Property("isTrigger", &Collider::isTrigger, &Collider::SetIsTrigger);
  d.Property("center", &Collider::center, &Collider::SetCenter);
}

void BoxCollider::SetSize(const Vector3& size) {
  size_ = size;
  ShapeChanged();
}
void BoxCollider::Describe(Describer& d) {
  Collider::Describe(d);
  d.Property("size", &BoxCollider::size, &BoxCollider::SetSize);
}

void SphereCollider::SetRadius(float radius) {
  radius_ = radius;
  ShapeChanged();
}
Bounds SphereCollider::LocalBounds() const {
  float r = std::fabs(radius_);
  return Bounds(center(), Vector3(2 * r, 2 * r, 2 * r));
}
void SphereCollider::Describe(Describer& d) {
  Collider::Describe(d);
  d.Property("radius", &SphereCollider::radius, &SphereCollider::SetRadius);
}

void CapsuleCollider::SetRadius(float radius) {
  radius_ = radius;
  ShapeChanged();
}
void CapsuleCollider::SetHeight(float height) {
  height_ = height;
  ShapeChanged();
}
void CapsuleCollider::SetDirection(int axis) {
  // A bad axis is refused, not clamped, so direction_ keeps its last valid value and no rebuild
  // happens.
  if (axis < 0 || axis > 2) {
    Log::ErrorF("physics: capsule direction ", axis, " on ", gameObject() ? gameObject()->name : "?",
                " is not an axis (0 x, 1 y, 2 z); kept ", direction_);
    return;
  }
  direction_ = axis;
  ShapeChanged();
}
Bounds CapsuleCollider::LocalBounds() const {
  float r = std::fabs(radius_);
  // The caps alone need a full diameter, so a smaller height is raised to it: radius 0.5 and
  // height 0.6 give h = 1.
  float h = std::max(std::fabs(height_), 2 * r);
  Vector3 size(2 * r, 2 * r, 2 * r);
  (direction_ == 0 ? size.x : direction_ == 1 ? size.y : size.z) = h;
  return Bounds(center(), size);
}
void CapsuleCollider::Describe(Describer& d) {
  Collider::Describe(d);
  d.Property("radius", &CapsuleCollider::radius, &CapsuleCollider::SetRadius);
  d.Property("height", &CapsuleCollider::height, &CapsuleCollider::SetHeight);
  d.Property("direction", &CapsuleCollider::direction, &CapsuleCollider::SetDirection);
}

void MeshCollider::SetSharedMesh(std::shared_ptr<const CollisionMesh> mesh) {
  mesh_ = std::move(mesh);
  ShapeChanged();
}
void MeshCollider::SetConvex(bool convex) {
  convex_ = convex;
  ShapeChanged();
}
Bounds MeshCollider::LocalBounds() const {
  // A missing or empty mesh gives a box of zero size at the centre, which also keeps vertices[0]
  // below from being read when there is none.
  if (!mesh_ || mesh_->vertices.empty()) return Bounds(center(), Vector3::zero());
  Bounds b(mesh_->vertices[0], Vector3::zero());
  // Walks every vertex on each call, with no caching, so the cost grows with the mesh.
  for (const Vector3& v : mesh_->vertices) b.Encapsulate(v);
  // The vertices do not include the collider's offset, so the finished box is shifted by it.
  b.center += center();
  return b;
}
void MeshCollider::Describe(Describer& d) {
  Collider::Describe(d);
  d.Property("convex", &MeshCollider::convex, &MeshCollider::SetConvex);
}

// ---- rigid bodies ------------------------------------------------------------

Rigidbody::Rigidbody(const Rigidbody& other)
    : Behaviour(other),
      drag(other.drag),
      angularDrag(other.angularDrag),
      useGravity(other.useGravity),
      mass_(other.mass_),
      isKinematic_(other.isKinematic_),
      constraints_(other.constraints_) {}

Rigidbody::~Rigidbody() {
  // Also runs after OnDisable has removed the body, and for bodies that were never enabled.
  if (PhysicsWorld* w = PhysicsWorld::Active()) w->RemoveBody(this);
}

void Rigidbody::OnEnable() { PhysicsWorld::Get().AddBody(this); }

void Rigidbody::OnDisable() {
  if (PhysicsWorld* w = PhysicsWorld::Active()) w->RemoveBody(this);
}

void Rigidbody::SetMass(float mass) {
  // Written as a negated comparison so that NaN is refused along with zero and negative values.
  // AddForce divides by mass_ and relies on this.
  if (!(mass > 0.0f)) {
    Log::ErrorF("physics: mass ", mass, " on ", gameObject() ? gameObject()->name : "?",
                " must be above 0; kept ", mass_);
    return;
  }
  mass_ = mass;
  if (slot_.value >= 0) PhysicsWorld::Get().BodySettingsChanged(this);
}

void Rigidbody::SetIsKinematic(bool kinematic) {
  if (kinematic == isKinematic_) return;
  isKinematic_ = kinematic;
  if (slot_.value >= 0) {
    // Stops the body before it turns kinematic. This calls the world directly because SetVelocity
    // returns early once isKinematic_ is set.
    if (kinematic) PhysicsWorld::Get().SetBodyVelocity(this, Vector3::zero());
    PhysicsWorld::Get().BodySettingsChanged(this);
  }
}

void Rigidbody::SetConstraints(int32_t constraints) {
  // Bits outside kFreezeAll are dropped before storing.
  constraints_ = constraints & kFreezeAll;
  if (slot_.value >= 0) PhysicsWorld::Get().BodySettingsChanged(this);
}

Vector3 Rigidbody::velocity() const {
  return slot_.value >= 0 ? PhysicsWorld::Get().BodyVelocity(this) : velocity_;
}

void Rigidbody::SetVelocity(const Vector3& v) {
  // Kinematic bodies ignore velocity writes, so the stored value does not change either.
  if (isKinematic_) return;
  velocity_ = v;
  if (slot_.value >= 0) PhysicsWorld::Get().SetBodyVelocity(this, v);
}

Vector3 Rigidbody::angularVelocity() const {
  return slot_.value >= 0 ? PhysicsWorld::Get().BodyAngularVelocity(this) : angularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vector3& w) {
  if (isKinematic_) return;
  angularVelocity_ = w;
  if (slot_.value >= 0) PhysicsWorld::Get().SetBodyAngularVelocity(this, w);
}

Vector3 Rigidbody::position() const {
  // Off the world the transform holds the pose; once registered, the world's body does.
  if (slot_.value < 0) return transform()->position();
  Vector3 p;
  Quaternion q;
  PhysicsWorld::Get().GetBodyPose(this, p, q);
  return p;
}

void Rigidbody::SetPosition(const Vector3& p) {
  if (slot_.value < 0) return transform()->SetPosition(p);
  // A teleport sets the whole pose, so the current rotation is read back and passed along
  // unchanged.
  PhysicsWorld::Get().TeleportBody(this, p, rotation());
}

Quaternion Rigidbody::rotation() const {
  if (slot_.value < 0) return transform()->rotation();
  Vector3 p;
  Quaternion q;
  PhysicsWorld::Get().GetBodyPose(this, p, q);
  return q;
}

void Rigidbody::SetRotation(const Quaternion& q) {
  if (slot_.value < 0) return transform()->SetRotation(q);
  PhysicsWorld::Get().TeleportBody(this, position(), q);
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
  if (isKinematic_) return;
  // Every mode is reduced to a change of velocity. Force and Acceleration act over one fixed step,
  // while Impulse and VelocityChange apply in full at once. With mass 2 and a step of 0.02, a
  // Force of 10 adds 10 * 0.02 / 2 = 0.1, and an Impulse of 10 adds 5.
  const float step = Time::fixedDeltaTime;
  switch (mode) {
    case ForceMode::Force:
      pendingDeltaV_ += force * (step / mass_);
      break;
    case ForceMode::Acceleration:
      pendingDeltaV_ += force * step;
      break;
    case ForceMode::Impulse:
      pendingDeltaV_ += force / mass_;
      break;
    case ForceMode::VelocityChange:
      pendingDeltaV_ += force;
      break;
  }
  // A registered body lets calls add up in pendingDeltaV_. Without a world body the sum goes
  // straight into velocity_ and is cleared, so that the next call does not count it twice.
  if (slot_.value < 0) {
    velocity_ += pendingDeltaV_;
    pendingDeltaV_ = Vector3::zero();
  }
}

// Rotates the force from the body's own axes into world axes using its current rotation.
void Rigidbody::AddRelativeForce(const Vector3& force, ForceMode mode) { AddForce(rotation() * force, mode); }

void Rigidbody::MovePosition(const Vector3& p) {
  if (slot_.value < 0) return transform()->SetPosition(p);
  // Unlike SetPosition, this just records a target for a registered body; a later call replaces an
  // earlier target that is still waiting. Position and rotation have separate flags, so either can
  // be requested alone.
  movePosition_ = p;
  hasMovePosition_ = true;
}

void Rigidbody::MoveRotation(const Quaternion& q) {
  if (slot_.value < 0) return transform()->SetRotation(q);
  moveRotation_ = q;
  hasMoveRotation_ = true;
}

// A body outside the world counts as awake.
bool Rigidbody::IsSleeping() const { return slot_.value >= 0 && PhysicsWorld::Get().BodySleeping(this); }

void Rigidbody::WakeUp() {
  if (slot_.value >= 0) PhysicsWorld::Get().WakeBody(this);
}

void Rigidbody::Describe(Describer& d) {
  Behaviour::Describe(d);
  // Values with a setter go through it, so a bad mass is refused here too, and velocity writes to
  // a kinematic body have no effect. The drag and gravity settings are plain fields, and writing
  // them makes no call to the world.
  d.Property("mass", &Rigidbody::mass, &Rigidbody::SetMass);
  d.Field("drag", drag);
  d.Field("angularDrag", angularDrag);
  d.Field("useGravity", useGravity);
  d.Property("isKinematic", &Rigidbody::isKinematic, &Rigidbody::SetIsKinematic);
  d.Property("constraints", &Rigidbody::constraints, &Rigidbody::SetConstraints);
  d.Property("velocity", &Rigidbody::velocity, &Rigidbody::SetVelocity);
  d.Property("angularVelocity", &Rigidbody::angularVelocity, &Rigidbody::SetAngularVelocity);
  d.Property("position", &Rigidbody::position, &Rigidbody::SetPosition);
  d.Property("rotation", &Rigidbody::rotation, &Rigidbody::SetRotation);
}

}  // namespace ironshift
