#pragma once

#include <memory>
#include <string>
#include <type_traits>

#include "engine/core/describe.h"

namespace ironshift {

// A shared asset (mesh, material, texture, sprite): held by shared pointer by
// every component that uses it, so it lives while anything draws with it and
// may outlive scene loads.
class Asset : public std::enable_shared_from_this<Asset> {
 public:
  Asset() = default;
  explicit Asset(std::string name) : name(std::move(name)) {}
  Asset(const Asset& other) : std::enable_shared_from_this<Asset>(), name(other.name) {}
  Asset& operator=(const Asset& other) {
    name = other.name;
    return *this;
  }
  virtual ~Asset() = default;

  std::string name;

  virtual void Describe(Describer& d) { d.Field("name", name); }
};

// An asset field reads as the asset's name (null when empty) and steps into
// the asset's described members: MeshRenderer.sharedMaterial.color.
template <class T>
  requires std::is_base_of_v<Asset, T>
struct Reflect<std::shared_ptr<T>> {
  static Value Get(const void* f) {
    const auto& p = *static_cast<const std::shared_ptr<T>*>(f);
    return p ? Value(p->name) : Value();
  }
  static bool Set(void* f, const Value& v, std::string& error) {
    if (v.IsNull()) return static_cast<std::shared_ptr<T>*>(f)->reset(), true;
    error = "an asset is assigned by the scene's code, not by value";
    return false;
  }
  static bool Step(void* f, std::string_view name, MemberRef& out, std::string& error) {
    const auto& p = *static_cast<std::shared_ptr<T>*>(f);
    if (!p) return error = "empty asset reference", false;
    MemberFinder finder(name);
    finder.Visit(*p);
    if (!finder.member()) return error = "no field " + std::string(name), false;
    out = *finder.member();
    return true;
  }
  static void VisitRefs(void*, const std::function<void(ObjectHandle&)>&) {}
};

}  // namespace ironshift
