/*
 * Lets one Describe function per class serve lookup, assignment, dumping and reference remapping.
 * Describe calls Field, Property and Operation on a Describer, which wraps each wanted entry in a
 * MemberRef or OperationRef and passes it to OnMember or OnOperation; subclasses decide what to do
 * with it there. A field's MemberRef pairs its address with a function table built from
 * Reflect<T>, while a property's holds callables. Values cross this boundary as Value, and
 * conversions report bad input by returning false with a message. Member functions can be
 * described only inside Visit, which sets the object they are bound to.
 */
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <cmath>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/value.h"
#include "engine/math/color.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/math/vector4.h"

namespace ironshift {

class Describer;
struct MemberRef;

// What the engine can do with a field of one C++ type, found by name.
struct TypeOps {
  // Reads the field. In all four functions, field must point to the exact type the table was built
  // for, because the void pointer is cast back without a check.
  Value (*get)(const void* field);
  // Assigns from a value; false with a message when it does not fit.
  bool (*set)(void* field, const Value& v, std::string& error);
  // A part of the field: a vector's x, a list's element, a record's field or,
  // through a reference, the referenced object's members.
  bool (*step)(void* field, std::string_view name, MemberRef& out, std::string& error);
  // Every object reference held in the field, for remapping copies.
  void (*visitRefs)(void* field, const std::function<void(ObjectHandle&)>& visit);
};

// A member found by name: a field (address and type) or a property (a getter
// with a setter that has effects).
struct MemberRef {
  // Borrowed address: it is valid only while the owner lives and the field stays where it is. A
  // reference to a vector element, for instance, ends when the vector reallocates.
  void* field = nullptr;
  // Null for a property. When set, it takes precedence over getter and setter.
  const TypeOps* ops = nullptr;
  std::function<Value()> getter;
  // Empty for a read-only property; Set then fails with "read-only".
  std::function<bool(const Value&, std::string&)> setter;

  template <class T>
  static MemberRef Field(T& f);
  static MemberRef ReadOnlyValue(Value v);

  // A default MemberRef has neither ops nor getter and is invalid. A setter alone does not make it
  // valid.
  bool IsValid() const { return ops != nullptr || static_cast<bool>(getter); }
  Value Get() const;
  bool Set(const Value& v, std::string& error) const;
  bool Step(std::string_view name, MemberRef& out, std::string& error) const;
  void VisitRefs(const std::function<void(ObjectHandle&)>& visit) const;
};

enum class ArgKind { None, Bool, Int, Float, String, Object };

// An operation found by name, bound to its object.
struct OperationRef {
  ArgKind arg = ArgKind::None;
  // Runs the operation with the argument (ignored when it takes none).
  std::function<bool(const Value& arg, std::string& error)> invoke;
};

template <class E>
struct EnumEntry {
  E value;
  const char* name;
};

// Splits the names of IRONSHIFT_ENUM; implementation detail.
std::vector<std::string> SplitEnumNames(const char* text);

// Declares an enumeration with consecutive values from 0 and makes its value
// names known to the engine: IRONSHIFT_ENUM(CameraState, Fly, Walk, Run);
#define IRONSHIFT_ENUM(Name, ...)                                                            \
  enum class Name : int32_t { __VA_ARGS__ };                                                 \
  inline const std::vector<std::string>& EnumNamesOf(Name) {                                 \
    static const std::vector<std::string> names = ::ironshift::SplitEnumNames(#__VA_ARGS__); \
    return names;                                                                            \
  }

// EnumNamesOf is found through the enum's own namespace, so the macro can be used in any namespace
// as long as the enum and its function are declared together.
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
  { EnumNamesOf(e) } -> std::convertible_to<const std::vector<std::string>&>;
};

// Tests with a non-const T&, so Describe need not be const. It must be accessible from outside the
// class.
template <class T>
concept DescribedRecord = std::is_class_v<T> && requires(T& t, Describer& d) { t.Describe(d); };

template <class T>
struct Reflect;  // left undefined: a field of an undescribed type does not compile

// One table per type, built on first use and kept for the program's lifetime, so a MemberRef can
// store a plain pointer to it.
template <class T>
const TypeOps& OpsOf() {
  static const TypeOps ops{&Reflect<T>::Get, &Reflect<T>::Set, &Reflect<T>::Step,
                           &Reflect<T>::VisitRefs};
  return ops;
}

template <class T>
MemberRef MemberRef::Field(T& f) {
  MemberRef m;
  m.field = &f;
  m.ops = &OpsOf<T>();
  return m;
}

// Object references: defined next to GameObject, where components are known.
Value ObjectToValue(const Object* o);
bool StepIntoObject(Object* o, std::string_view name, MemberRef& out, std::string& error);
// What a reference that fits `fits` can hold for o: o itself, the first
// component of a game object that fits, or a component's game object.
Object* CoerceObject(Object* o, Object* (*fits)(Object*));
template <class T>
T* CoerceObjectTo(Object* o) {
  // The lambda captures nothing and so converts to a plain function pointer. This keeps the search
  // in one ordinary function, with only the type test differing for each T.
  Object* found = CoerceObject(o, [](Object* x) -> Object* { return dynamic_cast<T*>(x); });
  return found ? dynamic_cast<T*>(found) : nullptr;
}

// Converts an operation argument.
template <class A>
struct ArgFrom;

// Visits the members and operations of one object. Each behaviour class lists
// its fields, properties and operations once, in Describe(Describer&); the same
// list serves named messages, invokes, animation events, UI bindings, reference
// remapping in copies, the scenario runner and the dump.
class Describer {
 public:
  virtual ~Describer() = default;

  // Members this describer cares about; the rest cost a string compare.
  virtual bool Wants(std::string_view name) const {
    (void)name;
    return true;
  }

  template <class T>
  void Field(std::string_view name, T& field) {
    // Wants is asked before the MemberRef is built, so a finder looking for one name spends little
    // on the others.
    if (Wants(name)) OnMember(name, MemberRef::Field(field));
  }

  // A property of the described object: getter and setter members.
  template <class C, class G, class S>
  void Property(std::string_view name, G (C::*getter)() const, void (C::*setter)(S)) {
    if (!Wants(name)) return;
    // Read now, while Visit has the object set. The lambdas keep this raw pointer, so the
    // resulting MemberRef must not be used after the object is gone.
    C* self = Self<C>();
    using V = std::remove_cvref_t<G>;
    MemberRef m;
    // Binding to const V& accepts getters that return by value or by reference. A returned
    // temporary lives until Get has finished reading it.
    m.getter = [self, getter] { return Reflect<V>::Get(&static_cast<const V&>((self->*getter)())); };
    m.setter = [self, setter](const Value& v, std::string& error) {
      // The setter sees only a fully converted value, and input that does not fit never reaches
      // it. V must be default constructible.
      V tmp{};
      if (!Reflect<V>::Set(&tmp, v, error)) return false;
      (self->*setter)(tmp);
      return true;
    };
    OnMember(name, m);
  }

  // A read-only property.
  template <class C, class G>
  void Property(std::string_view name, G (C::*getter)() const) {
    if (!Wants(name)) return;
    C* self = Self<C>();
    using V = std::remove_cvref_t<G>;
    MemberRef m;
    m.getter = [self, getter] { return Reflect<V>::Get(&static_cast<const V&>((self->*getter)())); };
    OnMember(name, m);
  }

  // A property made of callables (for statics and computed values).
  template <class V>
  void Property(std::string_view name, std::function<V()> get, std::function<void(V)> set = {}) {
    if (!Wants(name)) return;
    MemberRef m;
    m.getter = [get] {
      V v = get();
      return Reflect<V>::Get(&v);
    };
    // Without a set callable the setter stays empty, which makes the property read-only.
    if (set)
      m.setter = [set](const Value& value, std::string& error) {
        V tmp{};
        if (!Reflect<V>::Set(&tmp, value, error)) return false;
        set(tmp);
        return true;
      };
    OnMember(name, m);
  }

  // The same, with a setter that refuses values out of its range (false with
  // the reason), so a script's absurd value is bad input, not game state.
  template <class V>
  void CheckedProperty(std::string_view name, std::function<V()> get, std::function<bool(V, std::string&)> set) {
    if (!Wants(name)) return;
    MemberRef m;
    m.getter = [get] {
      V v = get();
      return Reflect<V>::Get(&v);
    };
    m.setter = [set](const Value& value, std::string& error) {
      V tmp{};
      // The && stops at a failed conversion, so set runs only with a converted value and can then
      // refuse it with its own message. Both callables are required here.
      return Reflect<V>::Set(&tmp, value, error) && set(tmp, error);
    };
    OnMember(name, m);
  }

  template <class C>
  void Operation(std::string_view name, void (C::*op)()) {
    if (!Wants(name)) return;
    C* self = Self<C>();
    OnOperation(name, OperationRef{ArgKind::None, [self, op](const Value&, std::string&) {
                                     (self->*op)();
                                     return true;
                                   }});
  }

  template <class C, class A>
  void Operation(std::string_view name, void (C::*op)(A)) {
    if (!Wants(name)) return;
    C* self = Self<C>();
    // The kind is chosen from the bare type, so an operation taking const std::string& is handled
    // like one taking std::string.
    OnOperation(name, OperationRef{ArgFrom<std::remove_cvref_t<A>>::kind,
                                   [self, op](const Value& arg, std::string& error) {
                                     auto a = ArgFrom<std::remove_cvref_t<A>>::Convert(arg, error);
                                     // An empty optional means the argument did not fit; the
                                     // operation is then not run, and error already holds the
                                     // reason.
                                     if (!a) return false;
                                     (self->*op)(*a);
                                     return true;
                                   }});
  }

  // Static and free functions need no object, so this form also works in a describe function
  // called outside Visit.
  void Operation(std::string_view name, void (*fn)()) {
    if (!Wants(name)) return;
    OnOperation(name, OperationRef{ArgKind::None, [fn](const Value&, std::string&) {
                                     fn();
                                     return true;
                                   }});
  }

  template <class A>
  void Operation(std::string_view name, void (*fn)(A)) {
    if (!Wants(name)) return;
    OnOperation(name, OperationRef{ArgFrom<std::remove_cvref_t<A>>::kind,
                                   [fn](const Value& arg, std::string& error) {
                                     auto a = ArgFrom<std::remove_cvref_t<A>>::Convert(arg, error);
                                     if (!a) return false;
                                     fn(*a);
                                     return true;
                                   }});
  }

  // Describes target with itself as the object its members belong to.
  template <class C>
  void Visit(C& target) {
    // Saved and restored so that visits can nest: if a Describe visits another object with the
    // same describer, the entries listed afterwards still bind to the outer one.
    void* savedRecord = selfRecord_;
    Component* savedComponent = selfComponent_;
    if constexpr (std::is_base_of_v<Component, C>)
      selfComponent_ = &target;
    else
      selfRecord_ = &target;
    target.Describe(*this);
    selfRecord_ = savedRecord;
    selfComponent_ = savedComponent;
  }

 protected:
  virtual void OnMember(std::string_view name, const MemberRef& member) {
    (void)name;
    (void)member;
  }
  virtual void OnOperation(std::string_view name, const OperationRef& op) {
    (void)name;
    (void)op;
  }

 private:
  template <class C>
  C* Self() const {
    // A component is kept as Component* and cast down, which adjusts the address correctly for
    // derived classes. A record is kept as void*, which carries no type, so C must be the very
    // class passed to Visit.
    if constexpr (std::is_base_of_v<Component, C>)
      return static_cast<C*>(selfComponent_);
    else
      return static_cast<C*>(selfRecord_);
  }

  // Both pointers are null outside Visit, so member-function properties and operations cannot be
  // bound there.
  void* selfRecord_ = nullptr;
  Component* selfComponent_ = nullptr;
};

// Finds one member or operation by name.
class MemberFinder : public Describer {
 public:
  // Keeps only a view of the name, so the text must outlive the finder.
  explicit MemberFinder(std::string_view name) : name_(name) {}
  bool Wants(std::string_view name) const override { return name == name_; }
  // Null when nothing matched. The pointer refers to storage inside the finder, so copy the
  // MemberRef if it must last longer.
  const MemberRef* member() const { return found_ ? &member_ : nullptr; }
  const OperationRef* operation() const { return foundOp_ ? &op_ : nullptr; }

 protected:
  void OnMember(std::string_view, const MemberRef& m) override {
    // The first match wins: if a class lists a name twice, the later entry is ignored. Members and
    // operations are tracked apart, so one name can yield both.
    if (!found_) member_ = m, found_ = true;
  }
  void OnOperation(std::string_view, const OperationRef& op) override {
    if (!foundOp_) op_ = op, foundOp_ = true;
  }

 private:
  std::string_view name_;
  MemberRef member_;
  OperationRef op_;
  bool found_ = false;
  bool foundOp_ = false;
};

// Collects every member as a record, for the dump.
class RecordWriter : public Describer {
 public:
  // Filled in the order Describe lists the members.
  Value::Record record;

 protected:
  void OnMember(std::string_view name, const MemberRef& m) override {
    // Reads each member at once, so a dump runs every described getter.
    record.emplace_back(std::string(name), m.Get());
  }
};

// Hands every object reference of the described members to a function.
class RefVisitor : public Describer {
 public:
  explicit RefVisitor(std::function<void(ObjectHandle&)> visit) : visit_(std::move(visit)) {}

 protected:
  // Properties pass through here without effect, as only fields can hold a reference to remap.
  void OnMember(std::string_view, const MemberRef& m) override { m.VisitRefs(visit_); }

 private:
  std::function<void(ObjectHandle&)> visit_;
};

// ---------------------------------------------------------------------------
// Field types

namespace reflect_detail {
bool NoStep(std::string_view name, std::string& error);
inline void NoRefs(void*, const std::function<void(ObjectHandle&)>&) {}
bool StepFloatParts(float* parts, int count, const char* names, std::string_view name, MemberRef& out,
                    std::string& error);
bool SetFloatParts(float* parts, int count, const Value& v, std::string& error);
// Finite, and finite once stored as T: a float field takes no 1e308 (it would
// hold infinity), so nothing non-finite enters the game through a name.
template <class T>
bool FitsFloat(double n) {
  return std::isfinite(n) && std::isfinite(static_cast<T>(n));
}
Value GetFloatParts(const float* parts, int count);
bool SetEnumByName(const std::vector<std::string>& names, const Value& v, int64_t& out,
                   std::string& error);
}  // namespace reflect_detail

template <class T>
  requires std::is_arithmetic_v<T>
struct Reflect<T> {
  static Value Get(const void* f) {
    const T& v = *static_cast<const T*>(f);
    // bool and float are passed on as their own types, other floating-point types widen to double,
    // and the remaining integers widen to int64_t.
    if constexpr (std::is_same_v<T, bool>)
      return Value(v);
    else if constexpr (std::is_same_v<T, float>)
      return Value(v);
    else if constexpr (std::is_floating_point_v<T>)
      return Value(static_cast<double>(v));
    else
      return Value(static_cast<int64_t>(v));
  }
  static bool Set(void* f, const Value& v, std::string& error) {
    T& out = *static_cast<T*>(f);
    if constexpr (std::is_same_v<T, bool>) {
      auto b = v.AsBool();
      if (!b) return error = "expected true or false, got " + v.ToJson(), false;
      out = *b;
    } else if constexpr (std::is_floating_point_v<T>) {
      auto n = v.AsNumber();
      if (!n) return error = "expected a number, got " + v.ToJson(), false;
      if (!reflect_detail::FitsFloat<T>(*n)) return error = "number out of range: " + v.ToJson(), false;
      out = static_cast<T>(*n);
    } else {
      auto n = v.AsInt();
      if (!n) return error = "expected an integer, got " + v.ToJson(), false;
      // Checked before the cast, which would otherwise wrap: for a uint8_t, 255 is stored but 256
      // is refused instead of becoming 0.
      if (*n < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
          *n > static_cast<int64_t>(std::numeric_limits<T>::max()))
        return error = "integer out of range: " + v.ToJson(), false;
      out = static_cast<T>(*n);
    }
    return true;
  }
  static bool Step(void*, std::string_view name, MemberRef&, std::string& error) {
    return reflect_detail::NoStep(name, error);
  }
  static void VisitRefs(void* f, const std::function<void(ObjectHandle&)>& v) { reflect_detail::NoRefs(f, v); }
};

template <>
struct Reflect<std::string> {
  static Value Get(const void* f) { return Value(*static_cast<const std::string*>(f)); }
  static bool Set(void* f, const Value& v, std::string& error) {
    // Null is accepted and clears the string.
    if (v.IsNull()) return *static_cast<std::string*>(f) = "", true;
    auto s = v.AsString();
    if (!s) return error = "expected a string, got " + v.ToJson(), false;
    *static_cast<std::string*>(f) = *s;
    return true;
  }
  static bool Step(void*, std::string_view name, MemberRef&, std::string& error) {
    return reflect_detail::NoStep(name, error);
  }
  static void VisitRefs(void* f, const std::function<void(ObjectHandle&)>& v) { reflect_detail::NoRefs(f, v); }
};

template <class E>
  requires std::is_enum_v<E>
struct Reflect<E> {
  static Value Get(const void* f) {
    E e = *static_cast<const E*>(f);
    auto raw = static_cast<int64_t>(e);
    if constexpr (NamedEnum<E>) {
      const auto& names = EnumNamesOf(e);
      // A value with a name is returned together with it: for Fly, Walk, Run, raw 1 gives 1 and
      // "Walk". A raw value outside the list, such as 5, is returned as a plain integer.
      if (raw >= 0 && raw < static_cast<int64_t>(names.size())) return Value(EnumValue{raw, names[raw]});
    }
    return Value(raw);
  }
  static bool Set(void* f, const Value& v, std::string& error) {
    int64_t raw = 0;
    if constexpr (NamedEnum<E>) {
      // E{} only selects the EnumNamesOf overload; its value is not used.
      if (!reflect_detail::SetEnumByName(EnumNamesOf(E{}), v, raw, error)) return false;
    } else {
      auto n = v.AsInt();
      if (!n) return error = "expected an integer, got " + v.ToJson(), false;
      raw = *n;
    }
    *static_cast<E*>(f) = static_cast<E>(raw);
    return true;
  }
  static bool Step(void*, std::string_view name, MemberRef&, std::string& error) {
    return reflect_detail::NoStep(name, error);
  }
  static void VisitRefs(void* f, const std::function<void(ObjectHandle&)>& v) { reflect_detail::NoRefs(f, v); }
};

// Vectors, quaternions and colours read as arrays and step into their parts.
template <class T, int N, const char* Names>
struct ReflectFloats {
  // Reads T as a plain float array, so T must begin with N consecutive floats in the order given
  // by Names.
  static Value Get(const void* f) { return reflect_detail::GetFloatParts(reinterpret_cast<const float*>(f), N); }
  static bool Set(void* f, const Value& v, std::string& error) {
    return reflect_detail::SetFloatParts(reinterpret_cast<float*>(f), N, v, error);
  }
  static bool Step(void* f, std::string_view name, MemberRef& out, std::string& error) {
    return reflect_detail::StepFloatParts(reinterpret_cast<float*>(f), N, Names, name, out, error);
  }
  static void VisitRefs(void* f, const std::function<void(ObjectHandle&)>& v) { reflect_detail::NoRefs(f, v); }
};
// Template arguments cannot be string literals, so the letters are named arrays. Vector2 and
// Vector3 share this one and use only its first two or three letters.
inline constexpr char kXyzwNames[] = "xyzw";
inline constexpr char kRgbaNames[] = "rgba";
template <>
struct Reflect<Vector2> : ReflectFloats<Vector2, 2, kXyzwNames> {};
template <>
struct Reflect<Vector3> : ReflectFloats<Vector3, 3, kXyzwNames> {};
template <>
struct Reflect<Vector4> : ReflectFloats<Vector4, 4, kXyzwNames> {};
template <>
struct Reflect<Quaternion> : ReflectFloats<Quaternion, 4, kXyzwNames> {};
template <>
struct Reflect<Color> : ReflectFloats<Color, 4, kRgbaNames> {};

template <class T>
struct Reflect<Ref<T>> {
  // Reads the reference as an object value, not as the object's contents, so a dump does not
  // follow references and cannot loop through them.
  static Value Get(const void* f) { return ObjectToValue(static_cast<const Ref<T>*>(f)->get()); }
  static bool Set(void* f, const Value& v, std::string& error) {
    auto& ref = *static_cast<Ref<T>*>(f);
    // Null clears the reference. Any other value must resolve to an object.
    if (v.IsNull()) return ref.Reset(), true;
    Object* o = v.ResolveObject();
    if (!o) return error = "expected an object or null, got " + v.ToJson(), false;
    // The object may be converted to fit: assigning a game object to a component reference stores
    // its first fitting component.
    T* t = CoerceObjectTo<T>(o);
    if (!t) return error = "object " + ObjectPath(o) + " does not fit this reference", false;
    ref = Ref<T>(t);
    return true;
  }
  static bool Step(void* f, std::string_view name, MemberRef& out, std::string& error) {
    Object* o = static_cast<Ref<T>*>(f)->get();
    if (!o) return error = "empty reference", false;
    return StepIntoObject(o, name, out, error);
  }
  static void VisitRefs(void* f, const std::function<void(ObjectHandle&)>& visit) {
    auto& ref = *static_cast<Ref<T>*>(f);
    // visit works on a copy of the handle, so the result has to be written back or a remapped
    // reference would be lost.
    ObjectHandle h = ref.handle();
    visit(h);
    ref.SetHandle(h);
  }
};

namespace reflect_detail {
// Accepts plain decimal digits below size and writes index only on success. With size 0 every
// index is out of range.
bool ParseIndex(std::string_view name, std::size_t size, std::size_t& index, std::string& error);
}

template <class Seq, class T>
struct ReflectSequence {
  static Value Get(const void* f) {
    const Seq& seq = *static_cast<const Seq*>(f);
    Value::Array out;
    out.reserve(seq.size());
    for (const T& e : seq) out.push_back(Reflect<T>::Get(&e));
    return Value(std::move(out));
  }
  static bool Step(void* f, std::string_view name, MemberRef& out, std::string& error) {
    Seq& seq = *static_cast<Seq*>(f);
    std::size_t i = 0;
    if (!reflect_detail::ParseIndex(name, seq.size(), i, error)) return false;
    // Refers to the element in place, so setting it changes the sequence itself. Resizing the
    // vector can leave this reference dangling.
    out = MemberRef::Field(seq[i]);
    return true;
  }
  static void VisitRefs(void* f, const std::function<void(ObjectHandle&)>& visit) {
    for (T& e : *static_cast<Seq*>(f)) Reflect<T>::VisitRefs(&e, visit);
  }
};

template <class T>
struct Reflect<std::vector<T>> : ReflectSequence<std::vector<T>, T> {
  static bool Set(void* f, const Value& v, std::string& error) {
    const Value::Array* arr = v.AsArray();
    if (!arr) return error = "expected an array, got " + v.ToJson(), false;
    // Elements are converted into a new vector that replaces the old one only when all of them
    // fit, so one bad element leaves the field unchanged. The length follows the input. A list of
    // records accepts only an empty array, because a record refuses to be set whole.
    std::vector<T> tmp(arr->size());
    for (std::size_t i = 0; i < arr->size(); ++i)
      if (!Reflect<T>::Set(&tmp[i], (*arr)[i], error)) return false;
    *static_cast<std::vector<T>*>(f) = std::move(tmp);
    return true;
  }
};

template <class T, std::size_t N>
struct Reflect<std::array<T, N>> : ReflectSequence<std::array<T, N>, T> {
  static bool Set(void* f, const Value& v, std::string& error) {
    const Value::Array* arr = v.AsArray();
    // The length is fixed, so shorter or longer input is refused, not padded or cut.
    if (!arr || arr->size() != N)
      return error = "expected an array of " + std::to_string(N) + ", got " + v.ToJson(), false;
    std::array<T, N> tmp{};
    for (std::size_t i = 0; i < N; ++i)
      if (!Reflect<T>::Set(&tmp[i], (*arr)[i], error)) return false;
    *static_cast<std::array<T, N>*>(f) = std::move(tmp);
    return true;
  }
};

// Plain records with their own Describe: nested fields by name.
template <class T>
  requires DescribedRecord<T> && (!std::is_base_of_v<Object, T>)
struct Reflect<T> {
  static Value Get(const void* f) {
    RecordWriter w;
    // Describe takes a non-const object, hence the const_cast; the writer only reads the members.
    // Nested records each get their own writer through this same function.
    w.Visit(*static_cast<T*>(const_cast<void*>(f)));
    return Value(std::move(w.record));
  }
  static bool Set(void*, const Value&, std::string& error) {
    error = "a record is set one field at a time";
    return false;
  }
  static bool Step(void* f, std::string_view name, MemberRef& out, std::string& error) {
    MemberFinder finder(name);
    finder.Visit(*static_cast<T*>(f));
    if (!finder.member()) return error = "no field " + std::string(name), false;
    // The copied MemberRef points into the real record and not into the finder, so it stays usable
    // after the finder is gone, and setting it changes the record.
    out = *finder.member();
    return true;
  }
  static void VisitRefs(void* f, const std::function<void(ObjectHandle&)>& visit) {
    RefVisitor v(visit);
    // Goes through the record's own members, so references in nested records and in lists of
    // records are reached as well.
    v.Visit(*static_cast<T*>(f));
  }
};

// ---------------------------------------------------------------------------
// Operation arguments

template <>
struct ArgFrom<bool> {
  static constexpr ArgKind kind = ArgKind::Bool;
  static std::optional<bool> Convert(const Value& v, std::string& error) {
    // This is a present optional holding false, not a failure: a missing argument counts as false.
    // The other conversions likewise turn null into 0, an empty string or a null pointer.
    if (v.IsNull()) return false;
    auto b = v.AsBool();
    if (!b) error = "expected true or false, got " + v.ToJson();
    return b;
  }
};
template <>
struct ArgFrom<int> {
  static constexpr ArgKind kind = ArgKind::Int;
  static std::optional<int> Convert(const Value& v, std::string& error) {
    if (v.IsNull()) return 0;
    auto n = v.AsInt();
    // The missing value is tested first, so *n is read only when it exists. The range check
    // refuses 2147483648, which does not fit an int.
    if (!n || *n < INT32_MIN || *n > INT32_MAX) {
      error = "expected an integer, got " + v.ToJson();
      return std::nullopt;
    }
    return static_cast<int>(*n);
  }
};
template <>
struct ArgFrom<float> {
  static constexpr ArgKind kind = ArgKind::Float;
  static std::optional<float> Convert(const Value& v, std::string& error) {
    if (v.IsNull()) return 0.0f;
    auto n = v.AsNumber();
    if (!n) {
      error = "expected a number, got " + v.ToJson();
      return std::nullopt;
    }
    // A number such as 1e39 is finite as a double but not as a float, so it is refused before the
    // operation can receive infinity.
    if (!reflect_detail::FitsFloat<float>(*n)) {
      error = "number out of range: " + v.ToJson();
      return std::nullopt;
    }
    return static_cast<float>(*n);
  }
};
template <>
struct ArgFrom<std::string> {
  static constexpr ArgKind kind = ArgKind::String;
  static std::optional<std::string> Convert(const Value& v, std::string& error) {
    if (v.IsNull()) return std::string();
    auto s = v.AsString();
    if (!s) error = "expected a string, got " + v.ToJson();
    return s;
  }
};
template <class T>
struct ArgFrom<T*> {
  static constexpr ArgKind kind = ArgKind::Object;
  static std::optional<T*> Convert(const Value& v, std::string& error) {
    // An explicit null reaches the operation as a null pointer, so operations taking objects must
    // expect one. A value that is not null but resolves to no object is an error instead.
    if (v.IsNull()) return static_cast<T*>(nullptr);
    Object* o = v.ResolveObject();
    // Uses the same conversion as references, so a game object can be passed where the operation
    // wants one of its components.
    T* t = o ? CoerceObjectTo<T>(o) : nullptr;
    if (!t) {
      error = "expected an object, got " + v.ToJson();
      return std::nullopt;
    }
    return t;
  }
};

// ---------------------------------------------------------------------------
// Globals: static records and static fields, reached by class name.

using GlobalDescribe = std::function<void(Describer&)>;
// The function is run with a describer on each use, so it should list members in the same way
// every time. Members registered here are typically given as fields, callables or free functions,
// which need no visited object.
void RegisterGlobal(const std::string& className, GlobalDescribe describe);
const GlobalDescribe* FindGlobal(std::string_view className);
std::vector<std::string> GlobalNames();

}  // namespace ironshift
