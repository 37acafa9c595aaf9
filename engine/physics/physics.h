#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/describe.h"
#include "engine/core/object.h"
#include "engine/math/vector3.h"

namespace ironshift {

class Collider;
class Rigidbody;
class Transform;
class GameObject;

// Layer names and masks. Layers 0 to 7 are the engine's; 8 and up are the game's to name.
struct LayerMask {
  static constexpr int kLayerCount = 32;

  // The layer's index, or -1 when no layer has that name.
  static int NameToLayer(std::string_view name);
  // "" for an unnamed layer.
  static std::string LayerToName(int layer);
  // The mask of the named layers; unknown names add nothing.
  static int32_t GetMask(std::initializer_list<std::string_view> names);
  template <class... Names>
  static int32_t GetMask(const Names&... names) {
    return GetMask({std::string_view(names)...});
  }
  // Names a game layer (8 to 31); false for the engine's own layers or out of range.
  static bool SetLayerName(int layer, std::string name);
};

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// Whether a query reports trigger colliders.
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

// Bit flags of Rigidbody::constraints.
enum RigidbodyConstraints : int32_t {
  kConstraintsNone = 0,
  kFreezePositionX = 1 << 1,
  kFreezePositionY = 1 << 2,
  kFreezePositionZ = 1 << 3,
  kFreezeRotationX = 1 << 4,
  kFreezeRotationY = 1 << 5,
  kFreezeRotationZ = 1 << 6,
  kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
  kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
  kFreezeAll = kFreezePosition | kFreezeRotation,
};

// The first collider a ray met.
struct RaycastHit {
  Vector3 point;
  Vector3 normal;
  float distance = 0.0f;
  Ref<Collider> collider;

  // The body the collider belongs to, if any.
  Rigidbody* rigidbody() const;
  // The body's transform when the collider belongs to one, else the collider's.
  Transform* transform() const;

  void Describe(Describer& d);
};

struct ContactPoint {
  Vector3 point;
  // Points away from the other collider, toward the one receiving the event.
  Vector3 normal;
  float separation = 0.0f;
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

// What a behaviour receives in OnCollisionEnter: the other side of the contact.
struct Collision {
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;
  Transform* transform = nullptr;
  GameObject* gameObject = nullptr;
  // Velocity of the other side relative to this one.
  Vector3 relativeVelocity;
  std::vector<ContactPoint> contacts;

  int contactCount() const { return static_cast<int>(contacts.size()); }
  const ContactPoint& GetContact(int index) const { return contacts.at(static_cast<std::size_t>(index)); }
};

// The static face of the physics world of the running engine.
struct Physics {
  static constexpr int32_t IgnoreRaycastLayer = 1 << 2;
  static constexpr int32_t DefaultRaycastLayers = ~IgnoreRaycastLayer;
  static constexpr int32_t AllLayers = ~0;

  // Read at every step, so a change applies from the next step on.
  static inline Vector3 gravity{0.0f, -9.81f, 0.0f};
  // Whether queries that say UseGlobal report triggers.
  static inline bool queriesHitTriggers = true;

  static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = Mathf::Infinity,
                      int32_t layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                      float maxDistance = Mathf::Infinity, int32_t layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Every collider along the ray, nearest first.
  static std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                            float maxDistance = Mathf::Infinity,
                                            int32_t layerMask = DefaultRaycastLayers,
                                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Linecast(const Vector3& start, const Vector3& end, int32_t layerMask = DefaultRaycastLayers,
                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Linecast(const Vector3& start, const Vector3& end, RaycastHit& hit,
                       int32_t layerMask = DefaultRaycastLayers,
                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Every collider whose geometry comes within radius of center.
  static std::vector<Collider*> OverlapSphere(const Vector3& center, float radius, int32_t layerMask = AllLayers,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  // Collisions and trigger events between the two layers on or off; applies at
  // once, also to pairs already touching.
  static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layer1, int layer2);

  // Brings bodies up to date with transforms moved since the last step. Queries
  // do this by themselves once per frame stage.
  static void SyncTransforms();
};

}  // namespace ironshift
