#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace ironshift {

// Raised when game code reaches through an empty handle. The engine catches it
// around every hook, operation, timed-sequence step and UI callback.
class MissingReferenceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A slot in the object table with the generation it had when the handle was
// taken. The slot's generation moves on when its object is destroyed, so old
// handles read empty instead of dangling.
struct ObjectHandle {
  uint32_t slot = 0;  // 0 is never a live slot
  uint32_t generation = 0;

  class Object* Resolve() const;
  bool operator==(const ObjectHandle&) const = default;
};

// Base of game objects and components: an identity in the object table.
class Object {
 public:
  Object();
  // A copy is a new object with a new identity.
  Object(const Object&);
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  ObjectHandle handle() const { return {slot_, generation_}; }
  uint32_t instanceId() const { return slot_; }

  // "name (Class)" for log lines.
  virtual std::string DebugName() const = 0;

  static std::size_t LiveCount();

 private:
  uint32_t slot_;
  uint32_t generation_;
};

// A handle to an object that reads empty once the object is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) {
    if (target) handle_ = static_cast<const Object*>(target)->handle();
  }
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

  T* get() const {
    Object* o = handle_.Resolve();
    return o ? static_cast<T*>(o) : nullptr;
  }
  T* operator->() const { return &Checked(); }
  T& operator*() const { return Checked(); }
  explicit operator bool() const { return get() != nullptr; }

  template <class U>
  Ref<U> As() const { return Ref<U>(dynamic_cast<U*>(get())); }

  void Reset() { handle_ = {}; }
  ObjectHandle handle() const { return handle_; }
  void SetHandle(ObjectHandle h) { handle_ = h; }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  T& Checked() const {
    T* t = get();
    if (!t) throw MissingReferenceError("missing reference");
    return *t;
  }
  ObjectHandle handle_;
};

// Throws the missing-reference error when p is null; returns p otherwise.
template <class T>
T* Require(T* p, const char* what = "missing reference") {
  if (!p) throw MissingReferenceError(what);
  return p;
}

}  // namespace ironshift
