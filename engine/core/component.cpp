#include "engine/core/component.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/engine_impl.h"

namespace ironshift {

namespace component_detail {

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
std::map<std::string, const ComponentType*, std::less<>>& Registry() {
  static std::map<std::string, const ComponentType*, std::less<>> registry;
  return registry;
}
}  // namespace

void RegisterType(const ComponentType* type) { Registry().emplace(type->name, type); }

}  // namespace component_detail

const ComponentType* ComponentType::FindByName(std::string_view name) {
  auto& r = component_detail::Registry();
  auto it = r.find(name);
  return it == r.end() ? nullptr : it->second;
}

Transform* Component::transform() const { return gameObject_->transform(); }
const std::string& Component::name() const { return gameObject_->name; }
const std::string& Component::tag() const { return gameObject_->tag(); }
bool Component::CompareTag(std::string_view tag) const { return gameObject_->CompareTag(tag); }

void Component::SendMessage(std::string_view operation, const Value& arg) const {
  gameObject_->SendMessage(operation, arg);
}

std::string Component::DebugName() const {
  return (type_ ? type_->name : std::string("Component")) + " on '" + (gameObject_ ? gameObject_->name : "") + "'";
}

void Behaviour::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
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
  Engine::Current().impl().invokes.Add(this, operation, delay, -1.0f);
}

void Behaviour::InvokeRepeating(const std::string& operation, float delay, float repeatRate) {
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

void Behaviour::Describe(Describer& d) { d.Property("enabled", &Behaviour::enabled, &Behaviour::SetEnabled); }

}  // namespace ironshift
