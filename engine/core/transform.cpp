/*
 * Keeps a tree of positions, rotations and scales and works out world values on demand. Setters
 * store local values and call MarkDirty, which flags the subtree; Refresh rebuilds the cached
 * matrix and rotation from the parent's when a getter next asks. World setters convert into the
 * parent's space and then use the local setters. SetParent relinks the node and keeps the scene's
 * root list and object ownership in step with the new parent.
 */
#include "engine/core/transform.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"

namespace ironshift {

// Takes over the local values alone. Parent, children and watcher are not copied from the
// original, so the copy still has to be placed in a hierarchy.
Transform::Transform(const Transform& other)
    : Component(other),
      localPosition_(other.localPosition_),
      localRotation_(other.localRotation_),
      localScale_(other.localScale_) {}

// The watcher is called from here, so it must outlive this transform or be cleared first with
// SetWatcher(nullptr, ...).
Transform::~Transform() {
  if (watcher_) watcher_->TransformGone(watchToken_);
}

void Transform::SetWatcher(TransformWatcher* watcher, int32_t token) {
  watcher_ = watcher;
  watchToken_ = watcher ? token : -1;
}

uint64_t Transform::NextWorldVersion() {
  // Objects may be made on a load's worker thread while the main one runs.
  static std::atomic<uint64_t> next{1};
  // Relaxed ordering is enough: callers need distinct numbers, and no other data is published
  // through the counter.
  return next.fetch_add(1, std::memory_order_relaxed);
}

void Transform::MarkDirty() {
  // Both flags must be set to stop here. If hasChanged has been cleared while the node is still
  // dirty, the walk runs again, so the flag is raised and the watcher is told of the new move.
  if (dirty_ && hasChanged) return;  // a dirty node's subtree is already dirty
  dirty_ = true;
  hasChanged = true;
  worldVersion_ = NextWorldVersion();
  if (watcher_) watcher_->TransformMoved(watchToken_);
  for (Transform* c : children_) c->MarkDirty();
}

void Transform::Refresh() const {
  if (!dirty_) return;
  Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
  // Asking the parent for its matrix refreshes the parent first, so a node can only become clean
  // once its ancestors are. MarkDirty's early return rests on this.
  if (parent_) {
    localToWorld_ = parent_->localToWorldMatrix() * local;
    worldRotation_ = parent_->rotation() * localRotation_;
  } else {
    localToWorld_ = local;
    worldRotation_ = localRotation_;
  }
  dirty_ = false;
}

void Transform::SetLocalPosition(const Vector3& p) {
  localPosition_ = p;
  MarkDirty();
}

namespace {
// Rotations arriving from the math library are unit already; renormalising
// each one costs a square root and four divisions per bone per frame.
Quaternion Unit(const Quaternion& q) {
  // This is the squared length, so a tolerance of 1e-5 lets through a length off by about
  // 0.000005.
  float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  return std::fabs(n - 1.0f) < 1e-5f ? q : q.normalized();
}
}  // namespace

void Transform::SetLocalRotation(const Quaternion& q) {
  localRotation_ = Unit(q);
  MarkDirty();
}

void Transform::SetLocalScale(const Vector3& s) {
  localScale_ = s;
  MarkDirty();
}

void Transform::SetLocalPositionAndRotation(const Vector3& p, const Quaternion& q) {
  localPosition_ = p;
  localRotation_ = Unit(q);
  MarkDirty();
}

const Matrix4x4& Transform::localToWorldMatrix() const {
  Refresh();
  return localToWorld_;
}

Vector3 Transform::position() const {
  Refresh();
  return localToWorld_.GetPosition();
}

Quaternion Transform::rotation() const {
  Refresh();
  return worldRotation_;
}

// Multiplies scales component by component up the chain and ignores rotation, so under a rotated
// parent with uneven scale the result is approximate. A scale of 2 inside a parent of 3 gives 6.
Vector3 Transform::lossyScale() const {
  Vector3 s = localScale_;
  for (const Transform* p = parent_; p; p = p->parent_) s = Vector3::Scale(s, p->localScale_);
  return s;
}

void Transform::SetPosition(const Vector3& p) {
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

// World rotation is parent times local, so the parent's inverse goes on the left to get the local
// one back.
void Transform::SetRotation(const Quaternion& q) {
  SetLocalRotation(parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q);
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
  if (parent_)
    SetLocalPositionAndRotation(parent_->InverseTransformPoint(p), Quaternion::Inverse(parent_->rotation()) * q);
  else
    SetLocalPositionAndRotation(p, q);
}

Vector3 Transform::TransformPoint(const Vector3& p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }

Vector3 Transform::TransformVector(const Vector3& v) const { return localToWorldMatrix().MultiplyVector(v); }

// Inverts the matrix on every call, so converting many points costs one inversion each. A zero
// scale here or on an ancestor leaves the matrix with no true inverse.
Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
  return localToWorldMatrix().inverse().MultiplyPoint3x4(p);
}

Vector3 Transform::InverseTransformVector(const Vector3& v) const {
  return localToWorldMatrix().inverse().MultiplyVector(v);
}

void Transform::Translate(const Vector3& delta, Space relativeTo) {
  SetPosition(position() + (relativeTo == Space::Self ? TransformDirection(delta) : delta));
}

void Transform::Rotate(const Vector3& eulers, Space relativeTo) {
  Quaternion q = Quaternion::Euler(eulers);
  // Multiplying on the right turns about the node's own axes; multiplying on the left turns about
  // the world's.
  if (relativeTo == Space::Self)
    SetLocalRotation(localRotation_ * q);
  else
    SetRotation(q * rotation());
}

void Transform::Rotate(const Vector3& axis, float angle, Space relativeTo) {
  Quaternion q = Quaternion::AngleAxis(angle, axis);
  if (relativeTo == Space::Self)
    SetLocalRotation(localRotation_ * q);
  else
    SetRotation(q * rotation());
}

// Swings the offset from the point and turns the node by the same rotation. From (2, 0, 0), 180
// degrees about the y axis through the origin leads to (-2, 0, 0).
void Transform::RotateAround(const Vector3& point, const Vector3& axis, float angle) {
  Quaternion q = Quaternion::AngleAxis(angle, axis);
  SetPositionAndRotation(point + q * (position() - point), q * rotation());
}

void Transform::LookAt(const Vector3& worldPosition, const Vector3& worldUp) {
  Vector3 dir = worldPosition - position();
  // A target within a millionth of a unit gives no usable direction, so the rotation is kept.
  if (dir.sqrMagnitude() < 1e-12f) return;
  SetRotation(Quaternion::LookRotation(dir, worldUp));
}

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->parent_) t = t->parent_;
  return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount())
    throw std::out_of_range("child index " + std::to_string(index) + " out of range on " + DebugName());
  return children_[static_cast<std::size_t>(index)];
}

// 0 is also the answer when the node is in no list, so it does not prove that the node comes
// first.
int Transform::GetSiblingIndex() const {
  const std::vector<Transform*>* list = nullptr;
  if (parent_)
    list = &parent_->children_;
  else if (gameObject() && gameObject()->scene())
    list = &gameObject()->scene()->roots();
  if (!list) return 0;
  auto it = std::find(list->begin(), list->end(), this);
  return it == list->end() ? 0 : static_cast<int>(it - list->begin());
}

// The index counts places after the node has been taken out. In [A, B, C], moving A to 1 gives [B,
// A, C], and 2 or more puts it last.
void Transform::SetSiblingIndex(int index) {
  std::vector<Transform*>* list = nullptr;
  // The root case edits roots_ directly instead of through AddRoot, so it must invalidate the
  // cached root index itself.
  if (parent_)
    list = &parent_->children_;
  else if (gameObject() && gameObject()->scene() && !gameObject()->isTemplate())
    list = &gameObject()->scene()->roots_, gameObject()->scene()->rootIndexValid_ = false;
  if (!list) return;
  auto it = std::find(list->begin(), list->end(), this);
  if (it == list->end()) return;
  list->erase(it);
  index = std::clamp(index, 0, static_cast<int>(list->size()));
  list->insert(list->begin() + index, this);
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

bool Transform::IsChildOf(const Transform* ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == ancestor) return true;
  return false;
}

// Follows a slash-separated path one level per part, taking the first child with a matching name.
// For "Arm/Hand" it finds Arm, then looks for Hand under it, and does not go back to try a second
// Arm. An empty path gives null.
Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : current->children_)
      if (c->gameObject()->name == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    current = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return current == this ? nullptr : const_cast<Transform*>(current);
}

// Each SetParent call removes the child from children_, which is what ends the loop. Working from
// the back, children join a scene's root list in reverse order.
void Transform::DetachChildren() {
  while (!children_.empty()) children_.back()->SetParent(nullptr, true);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  // IsChildOf counts the node itself, so parenting a node to itself is refused too, before any
  // link has changed.
  if (newParent && newParent->IsChildOf(this))
    throw std::invalid_argument("cannot parent " + DebugName() + " under its own descendant");
  GameObject* go = gameObject();
  // World values are read while the old parent is still linked; afterwards they could no longer be
  // recovered.
  Vector3 worldPos = position();
  Quaternion worldRot = rotation();
  Vector3 worldScale = lossyScale();

  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  } else if (go->scene_ && !go->isTemplate_) {
    go->scene_->RemoveRoot(this);
  }
  parent_ = newParent;
  if (newParent) {
    newParent->children_.push_back(this);
    GameObject* parentGo = newParent->gameObject();
    // The new parent decides: if its scene or template state differs, the whole subtree takes on
    // both.
    if (parentGo->scene_ != go->scene_ || parentGo->isTemplate_ != go->isTemplate_)
      Scene::MoveSubtree(go, parentGo->scene_, parentGo->isTemplate_);
  } else if (go->scene_ && !go->isTemplate_) {
    go->scene_->AddRoot(this);
  }

  if (worldPositionStays) {
    if (parent_) {
      localPosition_ = parent_->InverseTransformPoint(worldPos);
      localRotation_ = (Quaternion::Inverse(parent_->rotation()) * worldRot).normalized();
      Vector3 ps = parent_->lossyScale();
      // Division undoes the parent's scale: a world scale of 6 under a parent of 2 becomes 3. A
      // parent scale of 0 cannot be undone, so the world value is stored unchanged.
      auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : a; };
      localScale_ = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)};
    } else {
      localPosition_ = worldPos;
      localRotation_ = worldRot;
      localScale_ = worldScale;
    }
  }
  dirty_ = false;  // force the subtree walk
  hasChanged = false;
  MarkDirty();
  // Comes last, once the links and local values are settled, and is skipped when no engine exists.
  if (Engine::Exists()) Engine::Current().RefreshActive(go);
}

// Binding setters instead of fields means that writing localPosition by name marks the subtree
// dirty, just like a direct call. childCount is given no setter.
void Transform::Describe(Describer& d) {
  d.Property("position", &Transform::position, &Transform::SetPosition);
  d.Property("localPosition", &Transform::localPosition, &Transform::SetLocalPosition);
  d.Property("rotation", &Transform::rotation, &Transform::SetRotation);
  d.Property("localRotation", &Transform::localRotation, &Transform::SetLocalRotation);
  d.Property("eulerAngles", &Transform::eulerAngles, &Transform::SetEulerAngles);
  d.Property("localEulerAngles", &Transform::localEulerAngles, &Transform::SetLocalEulerAngles);
  d.Property("localScale", &Transform::localScale, &Transform::SetLocalScale);
  d.Property("childCount", &Transform::childCount);
}

}  // namespace ironshift
