/*
 * Gives component classes their lookup by name, their storage and their link to the engine. Type
 * records enter one registry, which FindByName searches. Objects up to 1 KiB come from free lists
 * kept per size and shared by the whole process, without a lock. Behaviour calls pass timed work
 * on to the current engine's coroutine and invoke schedulers.
 */
#include "engine/core/component.h"

#include <cxxabi.h>

#include <cstdlib>
#include <cstddef>
#include <map>
#include <vector>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/engine_impl.h"

namespace ironshift {

namespace component_detail {

// The demangler returns a malloc'd buffer, hence std::free; if it fails, the raw name is used.
// "ironshift::(anonymous namespace)::Door" comes out as "Door".
std::string ReadableTypeName(const std::type_info& info) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(info.name(), nullptr, nullptr, &status),
                                                   std::free);
  std::string name = status == 0 && demangled ? demangled.get() : info.name();
  // The scenario runner and the log write classes as the game names them.
  for (const std::string prefix : {"ironshift::", "(anonymous namespace)::"})
    for (std::size_t pos; (pos = name.find(prefix)) != std::string::npos;) name.erase(pos, prefix.size());
  return name;
}

namespace {
// Built on first use, so types may register during static initialization in any order. The
// transparent comparison lets a string_view be looked up without making a string.
std::map<std::string, const ComponentType*, std::less<>>& Registry() {
  static std::map<std::string, const ComponentType*, std::less<>> registry;
  return registry;
}
}  // namespace

// The first type under a name wins, since emplace leaves an existing entry alone. Only the pointer
// is kept, so the record must stay alive.
void RegisterType(const ComponentType* type) { Registry().emplace(type->name, type); }

}  // namespace component_detail

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;  // let the sanitizer see every allocation
#else
constexpr bool kPooled = true;
#endif

// Size classes of 16 bytes up to 1 KiB, each carved from 64 KiB slabs. Objects
// are made and freed on the main thread only.
class ComponentPool {
 public:
  static constexpr std::size_t kGranule = 16;
  static constexpr std::size_t kLargest = 1024;
  static constexpr std::size_t kSlab = 64 * 1024;

  void* Allocate(std::size_t size) {
    // Rounds up to whole granules: 40 bytes give class 3 (48 bytes), and 1024 gives class 64, the
    // last slot of free_.
    std::size_t c = (size + kGranule - 1) / kGranule;
    FreeNode*& head = free_[c];
    if (!head) Refill(c);
    FreeNode* n = head;
    head = n->next;
    return n;
  }
  // The size must be the one given to Allocate, as the block itself does not record its class.
  void Free(void* p, std::size_t size) {
    std::size_t c = (size + kGranule - 1) / kGranule;
    auto* n = static_cast<FreeNode*>(p);
    n->next = free_[c];
    free_[c] = n;
  }

 private:
  // The link is written into the free block itself, so the lists need no memory of their own.
  struct FreeNode {
    FreeNode* next;
  };
  void Refill(std::size_t c) {
    const std::size_t bytes = c * kGranule;
    // Cache-line aligned, so a small behaviour sits in as few lines as it can.
    auto* base = static_cast<std::byte*>(::operator new(kSlab, std::align_val_t(64)));
    slabs_.push_back(base);
    // Hand the slab out front to back so consecutive objects sit in order.
    for (std::size_t off = (kSlab / bytes) * bytes; off >= bytes; off -= bytes) {
      // For 48-byte blocks a slab holds 1365, with 16 bytes unused at the end. The block at offset
      // 0 is pushed last and so is handed out first.
      auto* n = reinterpret_cast<FreeNode*>(base + off - bytes);
      n->next = free_[c];
      free_[c] = n;
    }
  }
  FreeNode* free_[kLargest / kGranule + 1] = {};
  std::vector<std::byte*> slabs_;  // never returned: the pool lives as long as the process
};

ComponentPool& Pool() {
  static ComponentPool* pool = new ComponentPool();  // outlives every static component
  return *pool;
}

}  // namespace

void* Component::operator new(std::size_t size) {
  if (!kPooled || size > ComponentPool::kLargest) return ::operator new(size);
  return Pool().Allocate(size);
}

// Has to choose between pool and heap by the same test as operator new. The virtual destructor
// makes size that of the actual class, even when deleting through a base pointer.
void Component::operator delete(void* p, std::size_t size) noexcept {
  if (!p) return;
  if (!kPooled || size > ComponentPool::kLargest) return ::operator delete(p);
  Pool().Free(p, size);
}

// Finds only classes whose ComponentType::Of has already run, since that is what registers them.
const ComponentType* ComponentType::FindByName(std::string_view name) {
  auto& r = component_detail::Registry();
  auto it = r.find(name);
  return it == r.end() ? nullptr : it->second;
}

// This and the forwarding calls below need a component that is attached to an object.
Transform* Component::transform() const { return gameObject_->transform(); }
const std::string& Component::name() const { return gameObject_->name; }
const std::string& Component::tag() const { return gameObject_->tag(); }
bool Component::CompareTag(std::string_view tag) const { return gameObject_->CompareTag(tag); }

void Component::SendMessage(std::string_view operation, const Value& arg) const {
  gameObject_->SendMessage(operation, arg);
}

// Also works before attachment, when both pointers are null: the result is then "Component on ''".
std::string Component::DebugName() const {
  return (type_ ? type_->name : std::string("Component")) + " on '" + (gameObject_ ? gameObject_->name : "") + "'";
}

void Behaviour::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Without an engine or an active object only the flag changes.
  if (!Engine::Exists() || !gameObject() || !gameObject()->activeInHierarchy()) return;
  Engine& e = Engine::Current();
  if (enabled)
    e.AwakeAndEnable(this);
  else
    e.DisableBehaviour(this);
}

bool Behaviour::isActiveAndEnabled() const { return running_; }

uint64_t Behaviour::StartCoroutine(Coroutine routine) {
  if (!gameObject() || !gameObject()->activeInHierarchy()) {
    // On this path the parameter's destructor frees the sequence's frame, and the 0 returned is an
    // id StopCoroutine ignores.
    Log::ErrorF("StartCoroutine: ", DebugName(), " is inactive; the sequence does not start");
    return 0;
  }
  return Engine::Current().impl().coroutines.Start(this, std::move(routine));
}

void Behaviour::StopCoroutine(uint64_t id) {
  if (id) Engine::Current().impl().coroutines.Stop(id);
}

void Behaviour::StopAllCoroutines() { Engine::Current().impl().coroutines.StopAll(this); }

void Behaviour::Invoke(const std::string& operation, float delay) {
  // The negative rate marks a single call. The name is looked up only when the call falls due, so
  // an unknown operation is logged then and not here.
  Engine::Current().impl().invokes.Add(this, operation, delay, -1.0f);
}

void Behaviour::InvokeRepeating(const std::string& operation, float delay, float repeatRate) {
  // RunDue repeats only for rates above 0 and would treat this as a single call.
  if (repeatRate <= 0.0f) {
    Log::ErrorF("InvokeRepeating ", operation, " on ", DebugName(), ": the repeat rate must be above 0");
    return;
  }
  Engine::Current().impl().invokes.Add(this, operation, delay, repeatRate);
}

void Behaviour::CancelInvoke() { Engine::Current().impl().invokes.Cancel(this); }

void Behaviour::CancelInvoke(const std::string& operation) {
  Engine::Current().impl().invokes.Cancel(this, operation);
}

bool Behaviour::IsInvoking(const std::string& operation) const {
  return Engine::Current().impl().invokes.IsInvoking(this, operation);
}

// Setting the property by name goes through SetEnabled, so the engine is told as it is for a
// direct call.
void Behaviour::Describe(Describer& d) { d.Property("enabled", &Behaviour::enabled, &Behaviour::SetEnabled); }

}  // namespace ironshift
