/*
 * Converts dynamically typed values to plain C++ types, writes them as JSON text, reads them back
 * and compares them. Writing walks a value recursively and appends to one string, with object
 * references turned into scene paths by ObjectPath. Reading is a recursive descent whose methods
 * share one cursor, one depth count and the first error message, so a parser serves one text and
 * is then dropped. The comparisons rest on the same conversions, which answer a mismatch with an
 * empty optional instead of throwing.
 */
#include "engine/core/value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/core/game_object.h"

namespace ironshift {

// A null pointer becomes a Null value, not an Object value with an empty handle.
Value Value::ObjectRef(const Object* o) { return o ? Value(o->handle()) : Value(); }

bool Value::IsNumber() const {
  Kind k = kind();
  return k == Kind::Int || k == Kind::Float || k == Kind::Double;
}

std::optional<bool> Value::AsBool() const {
  if (auto* b = std::get_if<bool>(&data_)) return *b;
  return std::nullopt;
}

// Tries the exact integer first, then the enum's number, then a float or double without a
// fraction: 3.0 gives 3, while 3.5 gives nullopt.
std::optional<int64_t> Value::AsInt() const {
  if (auto* i = std::get_if<int64_t>(&data_)) return *i;
  if (auto* e = std::get_if<EnumValue>(&data_)) return e->value;
  auto n = AsNumber();
  // The bound lies just under 2^63 (about 9.223e18), because casting a double outside the int64_t
  // range is undefined behaviour.
  if (n && std::isfinite(*n) && std::floor(*n) == *n && std::fabs(*n) < 9.2e18) return static_cast<int64_t>(*n);
  return std::nullopt;
}

// Bools and enums don't count as numbers here. An int64_t beyond 2^53 may be rounded on its way to
// double.
std::optional<double> Value::AsNumber() const {
  if (auto* i = std::get_if<int64_t>(&data_)) return static_cast<double>(*i);
  if (auto* f = std::get_if<float>(&data_)) return static_cast<double>(*f);
  if (auto* d = std::get_if<double>(&data_)) return *d;
  return std::nullopt;
}

std::optional<std::string> Value::AsString() const {
  if (auto* s = std::get_if<std::string>(&data_)) return *s;
  if (auto* e = std::get_if<EnumValue>(&data_)) return e->name;
  return std::nullopt;
}

std::optional<ObjectHandle> Value::AsObject() const {
  if (auto* h = std::get_if<ObjectHandle>(&data_)) return *h;
  return std::nullopt;
}

// Null comes back both for a value of another kind and for a handle that no longer resolves.
Object* Value::ResolveObject() const {
  auto h = AsObject();
  return h ? h->Resolve() : nullptr;
}

void AppendJsonString(std::string& out, std::string_view s) {
  out.push_back('"');
  // Unsigned, so that UTF-8 bytes from 0x80 up don't turn negative and fall under the control
  // character test; they are copied through unchanged.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
}

namespace {
// F picks the to_chars overload, and with it the shortest text that reads back to the same value
// of that width: 0.1f gives 0.1, where the same value widened to double would need many more
// digits.
template <class F>
std::string FormatNumber(F v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  (void)ec;
  // to_chars writes no terminator, so the length comes from the end pointer.
  return std::string(buf, end);
}

void WriteJson(const Value& v, std::string& out) {
  // The kind is the index of the stored alternative, which is why each branch can dereference its
  // accessor without a check.
  switch (v.kind()) {
    case Value::Kind::Null: out += "null"; break;
    case Value::Kind::Bool: out += *v.AsBool() ? "true" : "false"; break;
    case Value::Kind::Int: out += std::to_string(*v.AsInt()); break;
    case Value::Kind::Float: out += FormatFloat(static_cast<float>(*v.AsNumber())); break;
    case Value::Kind::Double: out += FormatDouble(*v.AsNumber()); break;
    case Value::Kind::String: AppendJsonString(out, *v.AsString()); break;
    case Value::Kind::Enum: AppendJsonString(out, v.AsEnum()->name); break;
    case Value::Kind::Array: {
      out.push_back('[');
      bool first = true;
      for (const Value& e : *v.AsArray()) {
        if (!first) out += ", ";
        first = false;
        WriteJson(e, out);
      }
      out.push_back(']');
      break;
    }
    case Value::Kind::Record: {
      out.push_back('{');
      bool first = true;
      // Fields are written in stored order, and a repeated name is written again.
      for (const auto& [name, e] : *v.AsRecord()) {
        if (!first) out += ", ";
        first = false;
        AppendJsonString(out, name);
        out += ": ";
        WriteJson(e, out);
      }
      out.push_back('}');
      break;
    }
    case Value::Kind::Object: {
      // A reference whose object is gone is written as null, just like an empty one.
      Object* o = v.ResolveObject();
      if (!o)
        out += "null";
      else
        AppendJsonString(out, ObjectPath(o));
      break;
    }
  }
}

class JsonParser {
 public:
  explicit JsonParser(std::string_view text) : text_(text) {}

  std::optional<Value> ParseDocument(std::string* error) {
    // Parse stops right behind the first value, so anything left other than white space makes the
    // whole text invalid: "1 2" fails.
    std::optional<Value> v = Parse();
    SkipSpace();
    if (v && pos_ != text_.size()) v.reset(), error_ = "unexpected text after the value";
    if (!v && error) *error = error_.empty() ? "not a JSON value" : error_;
    return v;
  }

 private:
  void SkipSpace() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' ||
                                   text_[pos_] == '\r'))
      ++pos_;
  }
  // Matches a prefix and moves the cursor only on success. For "trueish" it takes "true" and
  // leaves "ish" for the caller to reject.
  bool Literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }
  // Keeps the first message, so the innermost cause survives while the failure passes up through
  // the enclosing arrays and records.
  std::optional<Value> Fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return std::nullopt;
  }

  std::optional<Value> Parse() {
    // Bounds the recursion, and so the stack, at 64 nested values. Early failures leave the count
    // raised, which does no harm because a failure ends the whole parse.
    if (++depth_ > 64) return Fail("nested too deeply");
    SkipSpace();
    if (pos_ >= text_.size()) return Fail("missing value");
    char c = text_[pos_];
    std::optional<Value> out;
    if (c == '"') {
      auto s = ParseString();
      if (s) out = Value(std::move(*s));
    } else if (c == '[') {
      out = ParseArray();
    } else if (c == '{') {
      out = ParseRecord();
    } else if (Literal("true")) {
      out = Value(true);
    } else if (Literal("false")) {
      out = Value(false);
    } else if (Literal("null")) {
      out = Value();
    } else {
      out = ParseNumber();
    }
    --depth_;
    return out;
  }

  // Expects the cursor on the opening quote and leaves it behind the closing one. Field names in
  // records are read here too.
  std::optional<std::string> ParseString() {
    ++pos_;
    std::string s;
    while (pos_ < text_.size()) {
      char c = text_[pos_++];
      if (c == '"') return s;
      if (c != '\\') {
        s.push_back(c);
        continue;
      }
      if (pos_ >= text_.size()) break;
      char e = text_[pos_++];
      switch (e) {
        case '"': s.push_back('"'); break;
        case '\\': s.push_back('\\'); break;
        case '/': s.push_back('/'); break;
        case 'b': s.push_back('\b'); break;
        case 'f': s.push_back('\f'); break;
        case 'n': s.push_back('\n'); break;
        case 'r': s.push_back('\r'); break;
        case 't': s.push_back('\t'); break;
        case 'u': {
          if (pos_ + 4 > text_.size()) return std::nullopt;
          unsigned code = 0;
          auto [p, ec] = std::from_chars(text_.data() + pos_, text_.data() + pos_ + 4, code, 16);
          // All four characters must be hex digits: from_chars accepts "12g4" but stops after two,
          // which the pointer check catches.
          if (ec != std::errc() || p != text_.data() + pos_ + 4) return std::nullopt;
          pos_ += 4;
          if (code < 0x80) {
            s.push_back(static_cast<char>(code));
          } else if (code < 0x800) {
            s.push_back(static_cast<char>(0xC0 | (code >> 6)));
            s.push_back(static_cast<char>(0x80 | (code & 0x3F)));
          } else {
            s.push_back(static_cast<char>(0xE0 | (code >> 12)));
            s.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | (code & 0x3F)));
          }
          break;
        }
        default: Fail("bad escape in a string"); return std::nullopt;
      }
    }
    Fail("unterminated string");
    return std::nullopt;
  }

  std::optional<Value> ParseArray() {
    ++pos_;
    Value::Array arr;
    SkipSpace();
    // The empty array is settled before the loop, so a closing bracket after a comma is an error:
    // in "[1,]" Parse meets the bracket and fails.
    if (pos_ < text_.size() && text_[pos_] == ']') return ++pos_, Value(std::move(arr));
    while (true) {
      auto v = Parse();
      if (!v) return std::nullopt;
      arr.push_back(std::move(*v));
      SkipSpace();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < text_.size() && text_[pos_] == ']') return ++pos_, Value(std::move(arr));
      return Fail("expected , or ] in an array");
    }
  }

  std::optional<Value> ParseRecord() {
    ++pos_;
    Value::Record rec;
    SkipSpace();
    if (pos_ < text_.size() && text_[pos_] == '}') return ++pos_, Value(std::move(rec));
    while (true) {
      SkipSpace();
      if (pos_ >= text_.size() || text_[pos_] != '"') return Fail("expected a field name");
      auto key = ParseString();
      if (!key) return std::nullopt;
      SkipSpace();
      if (pos_ >= text_.size() || text_[pos_] != ':') return Fail("expected :");
      ++pos_;
      auto v = Parse();
      if (!v) return std::nullopt;
      // Appended without looking for the name, so order is kept and duplicates stay as separate
      // fields.
      rec.emplace_back(std::move(*key), std::move(*v));
      SkipSpace();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < text_.size() && text_[pos_] == '}') return ++pos_, Value(std::move(rec));
      return Fail("expected , or } in an object");
    }
  }

  // Collects the characters that could belong to a number and leaves the strict check to
  // from_chars. "1" becomes an Int and "1.0" a Double; "1.2.3" is taken whole and then refused.
  std::optional<Value> ParseNumber() {
    std::size_t start = pos_;
    if (pos_ < text_.size() && (text_[pos_] == '-' || text_[pos_] == '+')) ++pos_;
    bool isFloat = false;
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c >= '0' && c <= '9') {
        ++pos_;
      } else if (c == '.' || c == 'e' || c == 'E' || ((c == '-' || c == '+') && isFloat)) {
        isFloat = true;
        ++pos_;
      } else {
        break;
      }
    }
    std::string_view token = text_.substr(start, pos_ - start);
    // from_chars doesn't accept a leading plus, so it is dropped first.
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    if (token.empty() || token == "-") return Fail("not a JSON value: " + std::string(text_.substr(start)));
    if (!isFloat) {
      int64_t i = 0;
      auto [p, ec] = std::from_chars(token.data(), token.data() + token.size(), i);
      // An integer too large for int64_t falls through and is read as a double:
      // 9223372036854775808 becomes a Double.
      if (ec == std::errc() && p == token.data() + token.size()) return Value(i);
    }
    double d = 0;
    auto [p, ec] = std::from_chars(token.data(), token.data() + token.size(), d);
    if (ec != std::errc() || p != token.data() + token.size()) return Fail("bad number: " + std::string(token));
    return Value(d);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  std::string error_;
};
}  // namespace

std::string FormatFloat(float v) { return FormatNumber(v); }
std::string FormatDouble(double v) { return FormatNumber(v); }

std::string Value::ToJson() const {
  std::string out;
  WriteJson(*this, out);
  return out;
}

std::optional<Value> Value::ParseJson(std::string_view text, std::string* error) {
  return JsonParser(text).ParseDocument(error);
}

// The order of the tests matters: numbers meet as doubles, so Int 1 equals Float 1.0, and an enum
// equals a string holding its name, before the stored alternatives are compared.
bool operator==(const Value& a, const Value& b) {
  if (a.IsNumber() && b.IsNumber()) return *a.AsNumber() == *b.AsNumber();
  if (a.kind() == Value::Kind::Enum || b.kind() == Value::Kind::Enum) {
    auto sa = a.AsString(), sb = b.AsString();
    if (sa && sb) return *sa == *sb;
  }
  // References are equal when they resolve to the same object, so one to a destroyed object equals
  // Null.
  if (a.kind() == Value::Kind::Object || b.kind() == Value::Kind::Object)
    return a.ResolveObject() == b.ResolveObject();
  // Arrays and records compare their elements with this operator again, so the loose number rule
  // holds inside them too.
  return a.data_ == b.data_;
}

// The tolerance applies to numbers and, element by element, to arrays of equal size: with 0.01,
// [1, 2] matches [1.005, 2]. Anything else, records included, falls back to exact equality.
bool Value::ApproximatelyEqual(const Value& a, const Value& b, double tolerance) {
  if (a.IsNumber() && b.IsNumber()) return std::fabs(*a.AsNumber() - *b.AsNumber()) <= tolerance;
  const Array* aa = a.AsArray();
  const Array* ba = b.AsArray();
  if (aa && ba && aa->size() == ba->size()) {
    for (std::size_t i = 0; i < aa->size(); ++i)
      if (!ApproximatelyEqual((*aa)[i], (*ba)[i], tolerance)) return false;
    return true;
  }
  return a == b;
}

// A component stands for its game object. Null, or an object that is neither, gives an empty
// string.
std::string ObjectPath(const Object* o) {
  const GameObject* go = dynamic_cast<const GameObject*>(o);
  if (!go)
    if (auto* c = dynamic_cast<const Component*>(o)) go = c->gameObject();
  if (!go) return "";
  std::string path;
  // Walks from the object up to its root and puts each name in front: "Score", then "HUD/Score",
  // then "Canvas/HUD/Score".
  for (const Transform* t = go->transform(); t; t = t->parent())
    path = t->gameObject()->name + (path.empty() ? "" : "/" + path);
  return path;
}

}  // namespace ironshift
