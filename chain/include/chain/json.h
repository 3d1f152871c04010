// The JSON value model shared by every part of the system.
//
// A value is one of seven kinds: null, boolean, integer, floating, text,
// array and object. Integers and floating numbers are different kinds even
// when their values are equal: the integer 5 and the floating 5.0 compare
// unequal, are written "5" and "5.0", and so hash and sign differently.
//
// Integers are held as 64-bit signed numbers; the reader refuses any integer
// outside that range rather than rounding it (see json_reader.h).
//
// Texts are sequences of Unicode code points held as generalised UTF-8: the
// UTF-8 encoding extended to the surrogate code points U+D800..U+DFFF, so a
// text read from an escaped lone surrogate ("\ud800") keeps it and writes it
// back unchanged. Comparing two such byte strings bytewise orders them by
// code point, which is the key order of the canonical form.
//
// One sequence has no JSON form of its own: a high surrogate stored directly
// before a low surrogate is written as the same two escapes as the code
// point that the pair encodes, so it reads back as that one code point. The
// reader never produces such a sequence (it combines escaped pairs), only
// code that builds texts byte by byte can.
//
// Objects keep their members in insertion order and hold each key once.
#ifndef CHAIN_JSON_H_
#define CHAIN_JSON_H_

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace chain {

class Json;

using JsonArray = std::vector<Json>;

// An object: members in insertion order, keys unique.
class JsonObject {
 public:
  using Member = std::pair<std::string, Json>;
  using iterator = std::vector<Member>::iterator;
  using const_iterator = std::vector<Member>::const_iterator;

  JsonObject() = default;
  JsonObject(std::initializer_list<Member> members);

  // Returns the value under `key`, or nullptr when the key is absent.
  const Json* find(std::string_view key) const;
  Json* find(std::string_view key);
  bool contains(std::string_view key) const;

  // Sets `key` to `value`. An existing member keeps its position and takes
  // the new value; a new key is appended at the end.
  void set(std::string key, Json value);
  // Appends without looking for an existing key. The caller guarantees that
  // `key` is not present yet (used by builders that know their keys).
  void append_unique(std::string key, Json value);
  // Removes `key` if present; returns whether it was.
  bool erase(std::string_view key);

  size_t size() const;
  bool empty() const;
  void reserve(size_t n);
  const_iterator begin() const;
  const_iterator end() const;
  iterator begin();
  iterator end();
  const std::vector<Member>& members() const { return members_; }

  // Equal when the same keys map to equal values; member order is ignored.
  friend bool operator==(const JsonObject& a, const JsonObject& b);

 private:
  std::vector<Member> members_;
};

class Json {
 public:
  enum class Kind { kNull, kBool, kInt, kFloat, kString, kArray, kObject };

  Json() = default;  // null
  Json(std::nullptr_t) {}
  Json(bool b) : v_(b) {}
  Json(int i) : v_(static_cast<int64_t>(i)) {}
  Json(long i) : v_(static_cast<int64_t>(i)) {}
  Json(long long i) : v_(static_cast<int64_t>(i)) {}
  Json(unsigned i) : v_(static_cast<int64_t>(i)) {}
  Json(double d) : v_(d) {}
  Json(const char* s) : v_(std::string(s)) {}
  Json(std::string s) : v_(std::move(s)) {}
  Json(std::string_view s) : v_(std::string(s)) {}
  Json(JsonArray a) : v_(std::move(a)) {}
  Json(JsonObject o) : v_(std::move(o)) {}

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool is_null() const { return kind() == Kind::kNull; }
  bool is_bool() const { return kind() == Kind::kBool; }
  bool is_int() const { return kind() == Kind::kInt; }
  bool is_float() const { return kind() == Kind::kFloat; }
  bool is_number() const { return is_int() || is_float(); }
  bool is_string() const { return kind() == Kind::kString; }
  bool is_array() const { return kind() == Kind::kArray; }
  bool is_object() const { return kind() == Kind::kObject; }

  // Accessors. Each requires the matching kind; calling one on another kind
  // throws std::bad_variant_access.
  bool as_bool() const { return std::get<bool>(v_); }
  int64_t as_int() const { return std::get<int64_t>(v_); }
  double as_float() const { return std::get<double>(v_); }
  const std::string& as_string() const { return std::get<std::string>(v_); }
  std::string& as_string() { return std::get<std::string>(v_); }
  const JsonArray& as_array() const { return std::get<JsonArray>(v_); }
  JsonArray& as_array() { return std::get<JsonArray>(v_); }
  const JsonObject& as_object() const { return std::get<JsonObject>(v_); }
  JsonObject& as_object() { return std::get<JsonObject>(v_); }

  // The numeric value of an integer or floating number as a double (an
  // integer converted to the nearest double). Requires is_number().
  double number_value() const { return is_int() ? static_cast<double>(as_int()) : as_float(); }

  // Member lookup on an object; nullptr when this is not an object or the
  // key is absent.
  const Json* find(std::string_view key) const {
    return is_object() ? as_object().find(key) : nullptr;
  }

  // Same kind and equal value. Floating values compare as doubles (so NaN is
  // unequal to itself and 0.0 == -0.0); objects ignore member order.
  friend bool operator==(const Json& a, const Json& b) { return a.v_ == b.v_; }

 private:
  std::variant<std::monostate, bool, int64_t, double, std::string, JsonArray, JsonObject> v_;
};

// JsonObject's inline members need the complete Json type.
inline bool JsonObject::contains(std::string_view key) const { return find(key) != nullptr; }
inline size_t JsonObject::size() const { return members_.size(); }
inline bool JsonObject::empty() const { return members_.empty(); }
inline void JsonObject::reserve(size_t n) { members_.reserve(n); }
inline JsonObject::const_iterator JsonObject::begin() const { return members_.begin(); }
inline JsonObject::const_iterator JsonObject::end() const { return members_.end(); }
inline JsonObject::iterator JsonObject::begin() { return members_.begin(); }
inline JsonObject::iterator JsonObject::end() { return members_.end(); }

// True when two values are the same in every respect that the canonical form
// can show: kind, exact bits of floating numbers (NaN equals NaN, 0.0 differs
// from -0.0), and member order of objects.
bool identical(const Json& a, const Json& b);

}  // namespace chain

#endif  // CHAIN_JSON_H_
