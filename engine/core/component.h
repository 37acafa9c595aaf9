#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/describe.h"
#include "engine/core/object.h"

namespace ironshift {

class GameObject;
class Transform;
class Collider;
struct Collision;
class Coroutine;
class Behaviour;

// The hooks a behaviour class overrides; recorded once per class.
enum Hook : uint32_t {
  kHookAwake = 1u << 0,
  kHookOnEnable = 1u << 1,
  kHookStart = 1u << 2,
  kHookUpdate = 1u << 3,
  kHookFixedUpdate = 1u << 4,
  kHookLateUpdate = 1u << 5,
  kHookOnDisable = 1u << 6,
  kHookOnDestroy = 1u << 7,
  kHookOnTriggerEnter = 1u << 8,
  kHookOnTriggerStay = 1u << 9,
  kHookOnTriggerExit = 1u << 10,
  kHookOnCollisionEnter = 1u << 11,
  kHookOnParticleCollision = 1u << 12,
  kHookOnAnimatorMove = 1u << 13,
  kHookOnAnimatorIK = 1u << 14,
  kHookOnGUI = 1u << 15,
};

class Component;

// What the engine knows of a component class: its name (as the scenario runner
// and the log write it), its hooks and how to copy it.
struct ComponentType {
  std::string name;
  uint32_t hooks = 0;
  std::type_index type;
  std::unique_ptr<Component> (*clone)(const Component&) = nullptr;

  template <class T>
  static const ComponentType& Of();
  static const ComponentType* FindByName(std::string_view name);

  // Whether components of this class are a T, remembered per T: the answer
  // never changes, and asking the language each time (a dynamic_cast, which
  // compares type names) is the cost of every GetComponent.
  // -1 not known yet, 0 no, 1 yes.
  int CachedIsA(const void* key) const {
    for (const auto& [k, v] : isACache)
      if (k == key) return v;
    return -1;
  }
  void RememberIsA(const void* key, bool is) const { isACache.emplace_back(key, is ? 1 : 0); }

  mutable std::vector<std::pair<const void*, int>> isACache = {};
};

template <class T>
const void* TypeKey() {
  static const char key = 0;
  return &key;
}

// Anything attached to a game object.
class Component : public Object {
 public:
  Component() = default;
  Component(const Component& other) : Object(other) {}
  ~Component() override = default;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  const ComponentType& type() const { return *type_; }
  const std::string& name() const;
  const std::string& tag() const;
  bool CompareTag(std::string_view tag) const;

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

  // Runs the named operation on every behaviour of this object that has it.
  void SendMessage(std::string_view operation, const Value& arg = {}) const;

  // Fields, properties and operations by name. Derived classes call their
  // base's Describe first.
  virtual void Describe(Describer& d) { (void)d; }

  std::string DebugName() const override;

  // Components of one size share slabs, so the behaviours a hook list walks
  // lie close together in memory instead of between their objects and
  // transforms.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;

 private:
  friend class GameObject;
  friend class Engine;
  friend struct InstantiateAccess;
  template <class T>
  friend T* ComponentCast(Component* c);
  template <class T>
  friend const T* ComponentCast(const Component* c);
  GameObject* gameObject_ = nullptr;
  const ComponentType* type_ = nullptr;
  bool destroyMarked_ = false;
};

// A component with an enabled flag and the life-cycle hooks. A hook is called
// only if the class overrides it, so hooks must be public overrides.
class Behaviour : public Component {
 public:
  Behaviour() = default;
  // A copy keeps the designer's enabled flag and none of the run-time state.
  Behaviour(const Behaviour& other) : Component(other), enabled_(other.enabled_) {}

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider* other) { (void)other; }
  virtual void OnTriggerStay(Collider* other) { (void)other; }
  virtual void OnTriggerExit(Collider* other) { (void)other; }
  virtual void OnCollisionEnter(const Collision& collision) { (void)collision; }
  virtual void OnParticleCollision(GameObject* other) { (void)other; }
  virtual void OnAnimatorMove() {}
  virtual void OnAnimatorIK(int layerIndex) { (void)layerIndex; }
  virtual void OnGUI() {}

  bool HasHook(Hook h) const { return (type().hooks & h) != 0; }

  // Timed sequences owned by this behaviour.
  uint64_t StartCoroutine(Coroutine routine);
  void StopCoroutine(uint64_t id);
  void StopAllCoroutines();

  // Delayed and repeated calls of an operation by name (scaled time).
  void Invoke(const std::string& operation, float delay);
  void InvokeRepeating(const std::string& operation, float delay, float repeatRate);
  void CancelInvoke();
  void CancelInvoke(const std::string& operation);
  bool IsInvoking(const std::string& operation) const;

  void Describe(Describer& d) override;

 private:
  friend class Engine;
  friend class GameObject;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool running_ = false;  // active and enabled, in the hook lists
  int32_t listSlots_[4] = {-1, -1, -1, -1};
};

}  // namespace ironshift

namespace ironshift {

// c as a T, or null; the answer per class is remembered after the first ask.
template <class T>
T* ComponentCast(Component* c) {
  if (!c) return nullptr;
  const ComponentType* type = c->type_;
  int known = type ? type->CachedIsA(TypeKey<T>()) : -1;
  if (known == 0) return nullptr;
  if constexpr (std::is_base_of_v<Component, T>)
    if (known == 1) return static_cast<T*>(c);
  T* t = dynamic_cast<T*>(c);
  if (type && known < 0) type->RememberIsA(TypeKey<T>(), t != nullptr);
  return t;
}
template <class T>
const T* ComponentCast(const Component* c) {
  return ComponentCast<T>(const_cast<Component*>(c));
}

namespace component_detail {
std::string ReadableTypeName(const std::type_info& info);
void RegisterType(const ComponentType* type);
}  // namespace component_detail

template <class T>
constexpr uint32_t HookMaskOf() {
  if constexpr (!std::is_base_of_v<Behaviour, T>) {
    return 0;
  } else {
    uint32_t m = 0;
    using B = Behaviour;
    if constexpr (!std::is_same_v<decltype(&T::Awake), void (B::*)()>) m |= kHookAwake;
    if constexpr (!std::is_same_v<decltype(&T::OnEnable), void (B::*)()>) m |= kHookOnEnable;
    if constexpr (!std::is_same_v<decltype(&T::Start), void (B::*)()>) m |= kHookStart;
    if constexpr (!std::is_same_v<decltype(&T::Update), void (B::*)()>) m |= kHookUpdate;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (B::*)()>) m |= kHookFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (B::*)()>) m |= kHookLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::OnDisable), void (B::*)()>) m |= kHookOnDisable;
    if constexpr (!std::is_same_v<decltype(&T::OnDestroy), void (B::*)()>) m |= kHookOnDestroy;
    if constexpr (!std::is_same_v<decltype(&T::OnTriggerEnter), void (B::*)(Collider*)>) m |= kHookOnTriggerEnter;
    if constexpr (!std::is_same_v<decltype(&T::OnTriggerStay), void (B::*)(Collider*)>) m |= kHookOnTriggerStay;
    if constexpr (!std::is_same_v<decltype(&T::OnTriggerExit), void (B::*)(Collider*)>) m |= kHookOnTriggerExit;
    if constexpr (!std::is_same_v<decltype(&T::OnCollisionEnter), void (B::*)(const Collision&)>)
      m |= kHookOnCollisionEnter;
    if constexpr (!std::is_same_v<decltype(&T::OnParticleCollision), void (B::*)(GameObject*)>)
      m |= kHookOnParticleCollision;
    if constexpr (!std::is_same_v<decltype(&T::OnAnimatorMove), void (B::*)()>) m |= kHookOnAnimatorMove;
    if constexpr (!std::is_same_v<decltype(&T::OnAnimatorIK), void (B::*)(int)>) m |= kHookOnAnimatorIK;
    if constexpr (!std::is_same_v<decltype(&T::OnGUI), void (B::*)()>) m |= kHookOnGUI;
    return m;
  }
}

template <class T>
const ComponentType& ComponentType::Of() {
  static const ComponentType* type = [] {
    auto* t = new ComponentType{component_detail::ReadableTypeName(typeid(T)), HookMaskOf<T>(),
                                std::type_index(typeid(T)), nullptr};
    if constexpr (std::is_copy_constructible_v<T>)
      t->clone = [](const Component& c) -> std::unique_ptr<Component> {
        return std::make_unique<T>(static_cast<const T&>(c));
      };
    component_detail::RegisterType(t);
    return t;
  }();
  return *type;
}

}  // namespace ironshift
