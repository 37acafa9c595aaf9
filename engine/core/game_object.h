#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace ironshift {

class Scene;

// An object's layer, read and assigned as an int. An assignment that changes
// it is counted, so what sorts objects by layer (the physics world) looks at
// the layers again only after one changed.
class ObjectLayer {
 public:
  ObjectLayer() = default;
  ObjectLayer(int value) : value_(value) {}
  ObjectLayer(const ObjectLayer& other) : value_(other.value_) {}
  ObjectLayer& operator=(int value) {
    if (value != value_) {
      value_ = value;
      changes_.fetch_add(1, std::memory_order_relaxed);
    }
    return *this;
  }
  ObjectLayer& operator=(const ObjectLayer& other) { return *this = other.value_; }
  operator int() const { return value_; }

  // Moves on with every change of any object's layer.
  static uint64_t changes() { return changes_.load(std::memory_order_relaxed); }

 private:
  int value_ = 0;
  // Objects may be made on a load's worker thread while the main one runs.
  static inline std::atomic<uint64_t> changes_{0};
};

// A named object in a scene: tag, layer, active flag, a transform (always its
// first component) and an ordered list of components. Its scene owns it.
class GameObject final : public Object {
 public:
  ~GameObject() override;

  std::string name;
  ObjectLayer layer;

  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag);
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  Transform* transform() const { return transform_; }
  Scene* scene() const { return scene_; }
  // Part of a template: kept outside the hierarchy, never runs.
  bool isTemplate() const { return isTemplate_; }

  template <class T>
  T* AddComponent();
  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  Component* GetComponentByTypeName(std::string_view typeName) const;

  void SendMessage(std::string_view operation, const Value& arg = {}) const;

  std::string DebugName() const override;

  // A new object in the scene being built, or else the active scene, under
  // parent when one is given (then in the parent's scene, template or not).
  static GameObject* Create(std::string name, Transform* parent = nullptr);
  template <class TTransform>
  static GameObject* CreateWith(std::string name, Transform* parent = nullptr);
  // A template root: inactive, outside the hierarchy, copied by Instantiate.
  // It belongs to the scene being built, or else to the assets kept across loads.
  static GameObject* CreateTemplate(std::string name);

  // Active objects only; a name or a path of names from a root ("A/B").
  static GameObject* Find(std::string_view nameOrPath);
  static GameObject* FindWithTag(std::string_view tag);
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

 private:
  friend class Scene;
  friend class Engine;
  friend class Transform;
  friend class Behaviour;
  friend struct InstantiateAccess;
  GameObject() = default;

  void Attach(std::unique_ptr<Component> c, const ComponentType& type);
  static GameObject* Make(std::string name, Transform* parent, std::unique_ptr<Transform> transform,
                          const ComponentType& transformType);

  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool isTemplate_ = false;
  bool destroyMarked_ = false;
  Scene* scene_ = nullptr;
  std::size_t sceneSlot_ = 0;  // index in the scene's object list
  std::size_t tagSlot_ = SIZE_MAX;  // index in the engine's list of its tag
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
};

// Marks for destruction at the end of this frame, or after delay seconds of
// scaled time. Destroying an object destroys its subtree.
void Destroy(GameObject* object, float delay = 0.0f);
void Destroy(Component* component, float delay = 0.0f);
void DestroyImmediate(GameObject* object);
inline void Destroy(const Ref<GameObject>& object, float delay = 0.0f) { Destroy(object.get(), delay); }
// Moves a root object (or the root of the object) out of its scene into the
// scene that survives loads.
void DontDestroyOnLoad(GameObject* object);

// A deep copy of a subtree with all components, active as the original is.
// References inside the copied subtree point at the copies; others stay.
GameObject* Instantiate(GameObject* original, Transform* parent = nullptr);
GameObject* Instantiate(GameObject* original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);
template <class T>
  requires std::is_base_of_v<Component, T>
T* Instantiate(T* original, const Vector3& position, const Quaternion& rotation, Transform* parent = nullptr);

template <class T>
T* FindObjectOfType(bool includeInactive = false);
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false);

// Every object of the loaded scene and then of the kept scene, depth first.
void ForEachObject(const std::function<bool(GameObject*)>& visit, bool includeInactive);

// ---------------------------------------------------------------------------

template <class T>
T* GameObject::AddComponent() {
  static_assert(std::is_base_of_v<Component, T>, "components derive from Component");
  static_assert(!std::is_base_of_v<Transform, T>, "an object's transform is given when it is made");
  auto c = std::make_unique<T>();
  T* raw = c.get();
  Attach(std::move(c), ComponentType::Of<T>());
  return raw;
}

template <class T>
GameObject* GameObject::CreateWith(std::string name, Transform* parent) {
  static_assert(std::is_base_of_v<Transform, T>);
  return Make(std::move(name), parent, std::make_unique<T>(), ComponentType::Of<T>());
}

template <class T>
T* GameObject::GetComponent() const {
  for (const auto& c : components_) {
    if (c->destroyMarked_) continue;
    if (T* t = ComponentCast<T>(c.get())) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
  std::vector<T*> out;
  for (const auto& c : components_)
    if (T* t = ComponentCast<T>(c.get()); t && !c->destroyMarked_) out.push_back(t);
  return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_ && !isTemplate_) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  for (Transform* child : transform_->children()) {
    GameObject* go = child->gameObject();
    if (!includeInactive && !go->activeSelf_) continue;
    if (T* t = go->GetComponentInChildren<T>(includeInactive)) return t;
  }
  return nullptr;
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (Transform* t = transform_; t; t = t->parent())
    if (T* c = t->gameObject()->GetComponent<T>()) return c;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy_ && !isTemplate_) return out;
  std::function<void(const GameObject*)> walk = [&](const GameObject* go) {
    for (T* t : go->GetComponents<T>()) out.push_back(t);
    for (Transform* child : go->transform_->children())
      if (includeInactive || child->gameObject()->activeSelf_) walk(child->gameObject());
  };
  walk(this);
  return out;
}

template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}
template <class T>
std::vector<T*> Component::GetComponents() const {
  return gameObject_->GetComponents<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
  return gameObject_->GetComponentInParent<T>();
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
  return gameObject_->GetComponentsInChildren<T>(includeInactive);
}

namespace instantiate_detail {
Component* CopyOf(GameObject* originalRoot, GameObject* copyRoot, Component* originalComponent);
}

template <class T>
  requires std::is_base_of_v<Component, T>
T* Instantiate(T* original, const Vector3& position, const Quaternion& rotation, Transform* parent) {
  GameObject* originalRoot = Require(original)->gameObject();
  GameObject* copy = Instantiate(originalRoot, position, rotation, parent);
  return static_cast<T*>(instantiate_detail::CopyOf(originalRoot, copy, original));
}

template <class T>
T* FindObjectOfType(bool includeInactive) {
  T* found = nullptr;
  ForEachObject(
      [&](GameObject* go) {
        for (const auto& c : go->components()) {
          T* t = ComponentCast<T>(c.get());
          if (!t) continue;
          if constexpr (std::is_base_of_v<Behaviour, T>)
            if (!includeInactive && !t->enabled()) continue;
          found = t;
          return false;
        }
        return true;
      },
      includeInactive);
  return found;
}

template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive) {
  std::vector<T*> out;
  ForEachObject(
      [&](GameObject* go) {
        for (const auto& c : go->components()) {
          T* t = ComponentCast<T>(c.get());
          if (!t) continue;
          if constexpr (std::is_base_of_v<Behaviour, T>)
            if (!includeInactive && !t->enabled()) continue;
          out.push_back(t);
        }
        return true;
      },
      includeInactive);
  return out;
}

}  // namespace ironshift
