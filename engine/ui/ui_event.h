#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/value.h"

namespace ironshift {

// A listener made in scene data: an operation of a component (or an object's
// SetActive) called by name through Describe, with a fixed argument, or with
// the event's own value when passEventValue is set (a slider's value).
struct PersistentCall {
  Ref<Component> target;
  Ref<GameObject> targetObject;  // for SetActive
  std::string operation;
  Value argument;
  bool passEventValue = false;

  // Throws the missing-reference error when the target is gone; false with a
  // reason when the operation does not exist or the argument does not fit.
  bool Invoke(const Value& eventValue, std::string& error) const;
  // Lists the targets, so a copy of a button binds to the copies of what its
  // original was bound to.
  void Describe(Describer& d);
};

namespace ui_detail {
void ReportBindingFailure(const Component* owner, const char* event, const std::string& error);
}

// The listeners of a UI event: C++ callables and scene bindings, called in the
// order they were added, each inside the engine's guard so one failing
// listener is logged and the rest still run.
template <class... Args>
class UiEvent {
 public:
  using Listener = std::function<void(Args...)>;

  uint64_t AddListener(Listener f) {
    listeners_.push_back({++nextId_, std::move(f)});
    return nextId_;
  }
  void RemoveListener(uint64_t id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
  }
  void RemoveAllListeners() { listeners_.clear(); }
  void AddPersistentCall(PersistentCall call) { persistentCalls.push_back(std::move(call)); }
  int listenerCount() const { return static_cast<int>(listeners_.size() + persistentCalls.size()); }

  void Invoke(const Component* owner, const char* eventName, Args... args) {
    const std::vector<PersistentCall> calls = persistentCalls;
    Value eventValue;
    if constexpr (sizeof...(Args) == 1) eventValue = Value(args...);
    for (const PersistentCall& call : calls)
      Engine::Guard(owner, eventName, [&] {
        std::string error;
        if (!call.Invoke(eventValue, error)) ui_detail::ReportBindingFailure(owner, eventName, error);
      });
    const std::vector<Entry> listeners = listeners_;
    for (const Entry& e : listeners) Engine::Guard(owner, eventName, [&] { e.f(args...); });
  }

  std::vector<PersistentCall> persistentCalls;

 private:
  struct Entry {
    uint64_t id;
    Listener f;
  };
  std::vector<Entry> listeners_;
  uint64_t nextId_ = 0;
};

}  // namespace ironshift
