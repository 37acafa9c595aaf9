#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/matrix4x4.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

namespace ironshift {

enum class Space { World, Self };

// Hears of every change of a transform's world pose: what keeps something
// worked out from many poses (the physics world's shapes) looks again only at
// the transforms it was told of, instead of going over all of them.
class TransformWatcher {
 public:
  // The world pose of the watched transform may have changed: its world
  // version moved on (once per move of the version).
  virtual void TransformMoved(int32_t token) = 0;
  // The watched transform is going away while still watched.
  virtual void TransformGone(int32_t token) = 0;

 protected:
  ~TransformWatcher() = default;
};

// Position, rotation and scale in a hierarchy. Always the first component of
// its object. World values are cached and refreshed when read after a change.
class Transform : public Component {
 public:
  Transform() = default;
  // A copy takes the local values only; the hierarchy is rebuilt by the copier.
  Transform(const Transform& other);
  ~Transform() override;

  Vector3 localPosition() const { return localPosition_; }
  Quaternion localRotation() const { return localRotation_; }
  Vector3 localScale() const { return localScale_; }
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void SetLocalPosition(const Vector3& p);
  void SetLocalRotation(const Quaternion& q);
  void SetLocalScale(const Vector3& s);
  void SetLocalEulerAngles(const Vector3& e) { SetLocalRotation(Quaternion::Euler(e)); }
  void SetLocalPositionAndRotation(const Vector3& p, const Quaternion& q);

  Vector3 position() const;
  Quaternion rotation() const;
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  Vector3 lossyScale() const;
  void SetPosition(const Vector3& p);
  void SetRotation(const Quaternion& q);
  void SetEulerAngles(const Vector3& e) { SetRotation(Quaternion::Euler(e)); }
  void SetPositionAndRotation(const Vector3& p, const Quaternion& q);

  Vector3 forward() const { return rotation() * Vector3::forward(); }
  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 up() const { return rotation() * Vector3::up(); }
  void SetForward(const Vector3& f) { SetRotation(Quaternion::LookRotation(f)); }

  const Matrix4x4& localToWorldMatrix() const;
  Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }
  Vector3 TransformPoint(const Vector3& p) const;
  Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
  Vector3 TransformVector(const Vector3& v) const;
  Vector3 InverseTransformPoint(const Vector3& p) const;
  Vector3 InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(rotation()) * d; }
  Vector3 InverseTransformVector(const Vector3& v) const;

  void Translate(const Vector3& delta, Space relativeTo = Space::Self);
  void Rotate(const Vector3& eulers, Space relativeTo = Space::Self);
  void Rotate(const Vector3& axis, float angle, Space relativeTo = Space::Self);
  void RotateAround(const Vector3& point, const Vector3& axis, float angle);
  void LookAt(const Vector3& worldPosition, const Vector3& worldUp = Vector3::up());
  void LookAt(const Transform& target, const Vector3& worldUp = Vector3::up()) {
    LookAt(target.position(), worldUp);
  }

  Transform* parent() const { return parent_; }
  // Keeps the world pose unless worldPositionStays is false.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* root() const;
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return children_; }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  bool IsChildOf(const Transform* ancestor) const;
  // A child by name, or a path of names separated by '/'; inactive ones too.
  Transform* Find(std::string_view path) const;
  void DetachChildren();

  // Set on every change of this transform or an ancestor; cleared by readers.
  bool hasChanged = true;
  // Changes whenever the world pose may have changed since localToWorldMatrix()
  // was last read, never to a value it had before: what is worked out from the
  // pose (a renderer's world box, a collider's place) can be kept while it holds.
  uint64_t worldVersion() const { return worldVersion_; }

  // One watcher at a time, told with its token whenever worldVersion() moves
  // on; null stops the watch. A copy is not watched.
  void SetWatcher(TransformWatcher* watcher, int32_t token);
  TransformWatcher* watcher() const { return watcher_; }
  int32_t watchToken() const { return watchToken_; }

  void Describe(Describer& d) override;

 private:
  friend class GameObject;
  friend class Scene;
  friend class Engine;
  friend struct InstantiateAccess;
  void MarkDirty();
  void Refresh() const;

  Vector3 localPosition_{};
  Quaternion localRotation_ = Quaternion::identity();
  Vector3 localScale_{1, 1, 1};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;

  mutable Matrix4x4 localToWorld_ = Matrix4x4::identity();
  mutable Quaternion worldRotation_ = Quaternion::identity();
  mutable bool dirty_ = true;
  uint64_t worldVersion_ = NextWorldVersion();
  static uint64_t NextWorldVersion();
  TransformWatcher* watcher_ = nullptr;
  int32_t watchToken_ = -1;
};

}  // namespace ironshift
