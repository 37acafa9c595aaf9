/*
 * Finds engine data by name at run time and reads, assigns or steps through it. A chain such as
 * object, member, part goes through MemberRef::Step one name at a time: fields go to their type's
 * function table, properties are read first, and a value that resolves to an object continues in
 * StepIntoObject. That function tries the described members, then the common ones such as "name"
 * and "position", then component type names. Failures return false with a message in error. The
 * helpers in reflect_detail do the conversions for the templates in the header, and a registry
 * keyed by class name holds the describe functions for globals.
 */
#include "engine/core/describe.h"

#include <charconv>
#include <map>

#include "engine/core/game_object.h"

namespace ironshift {

// Cuts the text at commas and trims blanks, so "Fly, Walk, Run" gives three names whose positions
// 0, 1 and 2 double as the enum values. An initialiser such as "= 3" would stay part of the name.
std::vector<std::string> SplitEnumNames(const char* text) {
  std::vector<std::string> names;
  std::string current;
  auto flush = [&] {
    std::size_t b = current.find_first_not_of(" \t\n");
    std::size_t e = current.find_last_not_of(" \t\n");
    // An all-blank piece is dropped, so a trailing comma in the enum list adds no empty name. For
    // " Walk", b is 1 and e is 4, which gives a length of 4.
    if (b != std::string::npos) names.push_back(current.substr(b, e - b + 1));
    current.clear();
  };
  for (const char* p = text; *p; ++p) {
    if (*p == ',')
      flush();
    else
      current.push_back(*p);
  }
  // The last name has no comma after it, so it is still in current when the loop ends.
  flush();
  return names;
}

MemberRef MemberRef::ReadOnlyValue(Value v) {
  MemberRef m;
  // The value is captured by copy, and with no setter given, Set reports "read-only".
  m.getter = [v] { return v; };
  return m;
}

Value MemberRef::Get() const {
  // A field's ops take precedence over a getter; a MemberRef with neither reads as a default
  // Value.
  if (ops) return ops->get(field);
  if (getter) return getter();
  return Value();
}

bool MemberRef::Set(const Value& v, std::string& error) const {
  if (ops) return ops->set(field, v, error);
  if (setter) return setter(v, error);
  error = "read-only";
  return false;
}

bool MemberRef::Step(std::string_view name, MemberRef& out, std::string& error) const {
  if (ops) return ops->step(field, name, out, error);
  if (getter) {
    // A property's value: only references lead further.
    Value v = getter();
    // An object is tried before an array, so a property that yields a reference continues with
    // that object's own members, which may be writable.
    if (Object* o = v.ResolveObject()) return StepIntoObject(o, name, out, error);
    if (const Value::Array* arr = v.AsArray()) {
      // Vector and colour parts by letter, list elements by number.
      std::size_t i = std::string_view::npos;
      // A single letter is looked up in both sets: "y" and "g" both mean part 1. A digit such as
      // "7" is in neither, so i stays npos and the name is parsed as an index below.
      if (name.size() == 1) {
        std::size_t xyzw = std::string_view("xyzw").find(name[0]);
        std::size_t rgba = std::string_view("rgba").find(name[0]);
        i = xyzw != std::string_view::npos ? xyzw : rgba;
      }
      if (i == std::string_view::npos && !reflect_detail::ParseIndex(name, arr->size(), i, error)) return false;
      // ParseIndex has already checked its own result, so this catches letters: "z" gives 2, which
      // a two-part value does not have.
      if (i >= arr->size()) return error = "no part '" + std::string(name) + "'", false;
      // The array is a copy returned by the getter, so writing to a part of it could not reach the
      // property. The part is therefore read-only; to change it, assign the whole property.
      out = ReadOnlyValue((*arr)[i]);
      return true;
    }
  }
  error = "nothing further in " + std::string(name);
  return false;
}

void MemberRef::VisitRefs(const std::function<void(ObjectHandle&)>& visit) const {
  // Only fields have storage in which a reference can be replaced, so properties are passed over.
  if (ops) ops->visitRefs(field, visit);
}

namespace reflect_detail {

// Returns false in every case, so a Step function can return its result directly.
bool NoStep(std::string_view name, std::string& error) {
  error = "no part named '" + std::string(name) + "'";
  return false;
}

// Compares only the first count letters of names: with "xyzw" and a count of 3, "w" is refused.
// The result points at the float itself, so setting it changes the vector in place.
bool StepFloatParts(float* parts, int count, const char* names, std::string_view name, MemberRef& out,
                    std::string& error) {
  if (name.size() == 1)
    for (int i = 0; i < count; ++i)
      if (names[i] == name[0]) {
        out = MemberRef::Field(parts[i]);
        return true;
      }
  return NoStep(name, error);
}

bool SetFloatParts(float* parts, int count, const Value& v, std::string& error) {
  const Value::Array* arr = v.AsArray();
  if (!arr || static_cast<int>(arr->size()) != count) {
    error = "expected an array of " + std::to_string(count) + " numbers, got " + v.ToJson();
    return false;
  }
  // Parts are converted here first, so a bad third number leaves the first two unchanged in the
  // target. The buffer limits count to 4.
  float tmp[4];
  for (int i = 0; i < count; ++i) {
    auto n = (*arr)[static_cast<std::size_t>(i)].AsNumber();
    if (!n) return error = "expected numbers, got " + v.ToJson(), false;
    if (!FitsFloat<float>(*n)) return error = "number out of range in " + v.ToJson(), false;
    tmp[i] = static_cast<float>(*n);
  }
  for (int i = 0; i < count; ++i) parts[i] = tmp[i];
  return true;
}

Value GetFloatParts(const float* parts, int count) {
  Value::Array arr;
  for (int i = 0; i < count; ++i) arr.emplace_back(parts[i]);
  return Value(std::move(arr));
}

// Accepts a name or its number, relying on values that count up from 0: with Fly, Walk, Run, both
// "Walk" and 1 give 1, while 3 is refused. Names are case-sensitive.
bool SetEnumByName(const std::vector<std::string>& names, const Value& v, int64_t& out, std::string& error) {
  if (auto s = v.AsString()) {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == *s) return out = static_cast<int64_t>(i), true;
    std::string known;
    for (const auto& n : names) known += (known.empty() ? "" : ", ") + n;
    error = "no value \"" + *s + "\" (known: " + known + ")";
    return false;
  }
  if (auto n = v.AsInt(); n && *n >= 0 && *n < static_cast<int64_t>(names.size())) return out = *n, true;
  error = "expected a value name, got " + v.ToJson();
  return false;
}

bool ParseIndex(std::string_view name, std::size_t size, std::size_t& index, std::string& error) {
  std::size_t i = 0;
  auto [p, ec] = std::from_chars(name.data(), name.data() + name.size(), i);
  // The whole text must be consumed, so "12x" is refused, as are an empty name and "-1", because
  // from_chars reads no minus sign into an unsigned type.
  if (ec != std::errc() || p != name.data() + name.size()) {
    error = "expected an index, got '" + std::string(name) + "'";
    return false;
  }
  if (i >= size) {
    error = "index " + std::to_string(i) + " out of range (size " + std::to_string(size) + ")";
    return false;
  }
  index = i;
  return true;
}

}  // namespace reflect_detail

// ---------------------------------------------------------------------------
// Object references in chains

Value ObjectToValue(const Object* o) { return Value::ObjectRef(o); }

// Tries o itself, then a game object's components in order, or a component's game object. A
// component is not matched against its siblings. Returns null when nothing fits.
Object* CoerceObject(Object* o, Object* (*fits)(Object*)) {
  if (!o) return nullptr;
  if (Object* same = fits(o)) return same;
  if (auto* go = dynamic_cast<GameObject*>(o)) {
    for (const auto& c : go->components())
      if (Object* found = fits(c.get())) return found;
  } else if (auto* c = dynamic_cast<Component*>(o)) {
    if (Object* found = fits(c->gameObject())) return found;
  }
  return nullptr;
}

namespace {
// An object-valued step that can also be assigned through a setter.
MemberRef ObjectProperty(std::function<Value()> get, std::function<bool(const Value&, std::string&)> set = {}) {
  MemberRef m;
  m.getter = std::move(get);
  m.setter = std::move(set);
  return m;
}

template <class T>
std::function<bool(const Value&, std::string&)> Setter(std::function<void(T)> apply) {
  // The value is converted into a temporary first, so apply and its side effects run only for
  // input that fits.
  return [apply](const Value& v, std::string& error) {
    T tmp{};
    if (!Reflect<T>::Set(&tmp, v, error)) return false;
    apply(tmp);
    return true;
  };
}

// Handles the names that game objects and components share. Returns false without touching out
// when the name is not one of them, so the caller can go on searching. self is null when the step
// started from a game object.
bool StepObjectCommon(GameObject* go, Component* self, std::string_view name, MemberRef& out) {
  Ref<GameObject> ref(go);
  if (name == "name") {
    out = ObjectProperty([ref] { return Value(ref->name); },
                         Setter<std::string>([ref](std::string s) { ref->name = std::move(s); }));
  } else if (name == "tag") {
    out = ObjectProperty([ref] { return Value(ref->tag()); },
                         Setter<std::string>([ref](std::string s) { ref->SetTag(std::move(s)); }));
  } else if (name == "layer") {
    out = ObjectProperty([ref] { return Value(ref->layer); }, Setter<int>([ref](int l) { ref->layer = l; }));
  } else if (name == "activeSelf") {
    out = ObjectProperty([ref] { return Value(ref->activeSelf()); },
                         Setter<bool>([ref](bool a) { ref->SetActive(a); }));
  } else if (name == "activeInHierarchy") {
    out = ObjectProperty([ref] { return Value(ref->activeInHierarchy()); });
  } else if (name == "position") {
    // Reflect reads from an address, so the position is first copied into a local.
    out = ObjectProperty([ref] { Vector3 p = ref->transform()->position(); return Reflect<Vector3>::Get(&p); },
                         Setter<Vector3>([ref](Vector3 p) { ref->transform()->SetPosition(p); }));
  } else if (name == "gameObject") {
    out = ObjectProperty([ref] { return Value::ObjectRef(ref.get()); });
  } else if (name == "transform") {
    // dynamic_cast on a null self yields null, so "enabled" is unknown when stepping from a game
    // object or from a component that is not a Behaviour.
    out = ObjectProperty([ref] { return Value::ObjectRef(ref->transform()); });
  } else if (name == "enabled" && dynamic_cast<Behaviour*>(self)) {
    Ref<Behaviour> b(static_cast<Behaviour*>(self));
    out = ObjectProperty([b] { return Value(b->enabled()); }, Setter<bool>([b](bool e) { b->SetEnabled(e); }));
  } else {
    return false;
  }
  return true;
}

// Searches depth first: the object itself, then each child's whole subtree before the next child.
// A match deep under the first child therefore wins over the second child itself.
Component* FindComponentBelow(GameObject* go, std::string_view typeName) {
  if (Component* c = go->GetComponentByTypeName(typeName)) return c;
  for (Transform* child : go->transform()->children())
    if (Component* c = FindComponentBelow(child->gameObject(), typeName)) return c;
  return nullptr;
}
}  // namespace

bool StepIntoObject(Object* o, std::string_view name, MemberRef& out, std::string& error) {
  if (auto* c = dynamic_cast<Component*>(o)) {
    // Described members come first, so a component's own field called "name" or "position" hides
    // the common property of that name.
    MemberFinder finder(name);
    finder.Visit(*c);
    if (finder.member()) {
      out = *finder.member();
      return true;
    }
    if (StepObjectCommon(c->gameObject(), c, name, out)) return true;
    if (Component* found = FindComponentBelow(c->gameObject(), name)) {
      out = MemberRef::ReadOnlyValue(Value::ObjectRef(found));
      return true;
    }
    error = "no field, property or component '" + std::string(name) + "' on " + c->DebugName();
    return false;
  }
  if (auto* go = dynamic_cast<GameObject*>(o)) {
    if (StepObjectCommon(go, nullptr, name, out)) return true;
    if (Component* found = FindComponentBelow(go, name)) {
      out = MemberRef::ReadOnlyValue(Value::ObjectRef(found));
      return true;
    }
    error = "no property or component '" + std::string(name) + "' on '" + ObjectPath(go) + "'";
    return false;
  }
  error = "not an object";
  return false;
}

// ---------------------------------------------------------------------------
// Globals

namespace {
std::map<std::string, GlobalDescribe, std::less<>>& Globals() {
  // Built on first use, so static initialisers in other source files can register globals whatever
  // order they run in. The transparent std::less<> allows lookup by string_view without building a
  // string.
  static std::map<std::string, GlobalDescribe, std::less<>> globals;
  return globals;
}
}  // namespace

void RegisterGlobal(const std::string& className, GlobalDescribe describe) {
  // Registering the same class name again replaces the earlier function.
  Globals()[className] = std::move(describe);
}

// Returns null for an unknown name. Map entries do not move, so the pointer stays valid as other
// globals are added.
const GlobalDescribe* FindGlobal(std::string_view className) {
  auto it = Globals().find(className);
  return it == Globals().end() ? nullptr : &it->second;
}

// Names come out sorted, as the map keeps them.
std::vector<std::string> GlobalNames() {
  std::vector<std::string> names;
  for (const auto& [name, fn] : Globals()) names.push_back(name);
  return names;
}

}  // namespace ironshift
