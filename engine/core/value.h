#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/object.h"

namespace ironshift {

class GameObject;
class Component;

// An enumeration value with its name; written as the name.
struct EnumValue {
  int64_t value = 0;
  std::string name;
  bool operator==(const EnumValue&) const = default;
};

// A dynamically typed value: what named operations take, what the scenario
// runner reads and writes and what the dump prints. Arrays stand for vectors,
// colours and lists; records are ordered name/value pairs.
class Value {
 public:
  using Array = std::vector<Value>;
  using Record = std::vector<std::pair<std::string, Value>>;
  enum class Kind { Null, Bool, Int, Float, Double, String, Enum, Array, Record, Object };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool v) : data_(v) {}
  Value(int v) : data_(int64_t{v}) {}
  Value(int64_t v) : data_(v) {}
  Value(float v) : data_(v) {}
  Value(double v) : data_(v) {}
  Value(const char* v) : data_(std::string(v)) {}
  Value(std::string v) : data_(std::move(v)) {}
  Value(std::string_view v) : data_(std::string(v)) {}
  Value(EnumValue v) : data_(std::move(v)) {}
  Value(Array v) : data_(std::move(v)) {}
  Value(Record v) : data_(std::move(v)) {}
  Value(ObjectHandle v) : data_(v) {}
  static Value ObjectRef(const Object* o);

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool IsNull() const { return kind() == Kind::Null; }
  bool IsNumber() const;

  // Conversions that accept what a literal could mean; nullopt otherwise.
  std::optional<bool> AsBool() const;
  std::optional<int64_t> AsInt() const;  // integral numbers only
  std::optional<double> AsNumber() const;
  std::optional<std::string> AsString() const;  // strings and enum names
  const Array* AsArray() const { return std::get_if<Array>(&data_); }
  const Record* AsRecord() const { return std::get_if<Record>(&data_); }
  const EnumValue* AsEnum() const { return std::get_if<EnumValue>(&data_); }
  std::optional<ObjectHandle> AsObject() const;
  Object* ResolveObject() const;

  // JSON text as the dump writes it: numbers in shortest round-trip form,
  // floats as 32-bit, enums as their names, objects as their path, records as
  // JSON objects.
  std::string ToJson() const;

  // Parses a JSON literal (string, number, true, false, null, array, object).
  static std::optional<Value> ParseJson(std::string_view text, std::string* error = nullptr);

  // Numbers compare by value whatever their width; ~= uses the tolerance.
  friend bool operator==(const Value& a, const Value& b);
  static bool ApproximatelyEqual(const Value& a, const Value& b, double tolerance);

 private:
  std::variant<std::monostate, bool, int64_t, float, double, std::string, EnumValue, Array, Record,
               ObjectHandle>
      data_;
};

// How an object reference is written: the slash path of the object from its
// scene root ("Canvas/HUD/Score"), or null.
std::string ObjectPath(const Object* o);

void AppendJsonString(std::string& out, std::string_view s);
std::string FormatFloat(float v);
std::string FormatDouble(double v);

}  // namespace ironshift
