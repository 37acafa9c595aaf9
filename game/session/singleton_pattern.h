#pragma once

#include "engine/core/game_object.h"

namespace ironshift {

// Base of scene-wide behaviours that any behaviour can reach through
// T::Instance(): the one of the loaded scene, found on first use and cached.
// The cache empties by itself when its object goes with its scene.
template <class T>
class SingletonPattern : public Behaviour {
 public:
  // Never null: without one in the scene, a new object with a new T is made.
  static T* Instance() {
    if (T* cached = _instance.get()) return cached;
    T* found = FindObjectOfType<T>();
    if (!found) found = GameObject::Create(ComponentType::Of<T>().name)->template AddComponent<T>();
    _instance = found;
    return found;
  }

 protected:
  static inline Ref<T> _instance;
};

}  // namespace ironshift
