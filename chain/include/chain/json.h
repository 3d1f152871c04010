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
//
// Values are compact, since a loaded ledger holds millions of them: a value
// is 16 bytes; texts of up to 15 bytes live inside it and longer ones in one
// heap block; numbers and booleans live inside it; an object is one heap
// block of its members (a 16-byte key text and a 16-byte value each); an
// array is a heap std::vector. Copies are deep, except that long texts,
// which never change, are shared between copies.
#ifndef CHAIN_JSON_H_
#define CHAIN_JSON_H_

#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace chain {

class Json;

using JsonArray = std::vector<Json>;

namespace json_internal {

// The 16-byte text layout shared by JsonText and Json. Byte 0 is a tag:
// 0 to 15 is a text of that many bytes held in bytes 1 to 15; kHeapText is a
// longer text, whose size is in bytes 1 to 7 (least significant first) and
// whose bytes are in a heap block addressed by bytes 8 to 15. The block
// starts with an atomic reference count: texts are immutable, so copies
// share the block, from any thread. Tags above kHeapText belong to Json's
// other kinds.
inline constexpr unsigned char kMaxInlineText = 15;
inline constexpr unsigned char kHeapText = 16;
inline constexpr size_t kHeapTextOffset = 8;  // of the bytes in the block

// Writes `s` into the uninitialised layout `raw`. Throws std::bad_alloc, or
// std::length_error for a text of 2^56 bytes or more.
void make_text(unsigned char* raw, std::string_view s);
// Writes a copy of the text in `src` into the uninitialised layout `dst`
// (sharing a heap block). Never fails.
void copy_text(unsigned char* dst, const unsigned char* src) noexcept;
// Lets go of the text in `raw` (frees its heap block with the last copy).
void free_text(unsigned char* raw) noexcept;

inline std::string_view text_view(const unsigned char* raw) noexcept {
  if (raw[0] != kHeapText) return {reinterpret_cast<const char*>(raw + 1), raw[0]};
  uint64_t n = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&n, raw, sizeof n);
    n >>= 8;  // bytes 1 to 7
  } else {
    for (int i = 7; i >= 1; --i) n = (n << 8) | raw[i];
  }
  const unsigned char* block;
  std::memcpy(&block, raw + 8, sizeof block);
  return {reinterpret_cast<const char*>(block + kHeapTextOffset), static_cast<size_t>(n)};
}

}  // namespace json_internal

// An immutable text (the key of an object member), 16 bytes. Converts
// implicitly from and to std::string_view. Copies share a long text.
class JsonText {
 public:
  JsonText() noexcept : raw_{} {}
  JsonText(std::string_view s) { json_internal::make_text(raw_, s); }
  JsonText(const char* s) : JsonText(std::string_view(s)) {}
  JsonText(const std::string& s) : JsonText(std::string_view(s)) {}
  JsonText(const JsonText& o) noexcept { json_internal::copy_text(raw_, o.raw_); }
  JsonText(JsonText&& o) noexcept {
    std::memcpy(raw_, o.raw_, sizeof raw_);
    o.raw_[0] = 0;
  }
  JsonText& operator=(const JsonText& o) {
    if (this != &o) *this = JsonText(o);
    return *this;
  }
  JsonText& operator=(JsonText&& o) noexcept {
    if (this != &o) {
      json_internal::free_text(raw_);
      std::memcpy(raw_, o.raw_, sizeof raw_);
      o.raw_[0] = 0;
    }
    return *this;
  }
  ~JsonText() { json_internal::free_text(raw_); }

  std::string_view view() const noexcept { return json_internal::text_view(raw_); }
  operator std::string_view() const noexcept { return view(); }
  const char* data() const noexcept { return view().data(); }
  size_t size() const noexcept { return view().size(); }
  bool empty() const noexcept { return size() == 0; }

  friend bool operator==(const JsonText& a, std::string_view b) noexcept { return a.view() == b; }
  friend bool operator==(const JsonText& a, const char* b) noexcept { return a.view() == b; }
  friend bool operator==(const JsonText& a, const std::string& b) noexcept { return a.view() == b; }
  friend bool operator==(const JsonText& a, const JsonText& b) noexcept {
    return a.view() == b.view();
  }
  friend std::strong_ordering operator<=>(const JsonText& a, const JsonText& b) noexcept {
    return a.view() <=> b.view();
  }
  friend std::strong_ordering operator<=>(const JsonText& a, std::string_view b) noexcept {
    return a.view() <=> b;
  }

 private:
  friend class Json;
  alignas(8) unsigned char raw_[16];
};

// Writes the text's bytes unchanged (for test messages).
std::ostream& operator<<(std::ostream& os, const JsonText& t);

// An object: members in insertion order, keys unique. Holds one pointer to a
// heap block of its members (none while empty).
class JsonObject {
 public:
  using Member = std::pair<JsonText, Json>;
  using iterator = Member*;
  using const_iterator = const Member*;

  JsonObject() noexcept = default;
  JsonObject(std::initializer_list<Member> members);
  JsonObject(const JsonObject& o);
  JsonObject(JsonObject&& o) noexcept : rep_(o.rep_) { o.rep_ = nullptr; }
  JsonObject& operator=(const JsonObject& o);
  JsonObject& operator=(JsonObject&& o) noexcept;
  ~JsonObject();

  // Returns the value under `key`, or nullptr when the key is absent.
  const Json* find(std::string_view key) const;
  Json* find(std::string_view key);
  bool contains(std::string_view key) const;

  // Sets `key` to `value`. An existing member keeps its position and takes
  // the new value; a new key is appended at the end.
  void set(JsonText key, Json value);
  // Appends without looking for an existing key. The caller guarantees that
  // `key` is not present yet (used by builders that know their keys).
  void append_unique(JsonText key, Json value);
  // Removes `key` if present; returns whether it was.
  bool erase(std::string_view key);

  size_t size() const noexcept;
  bool empty() const noexcept { return size() == 0; }
  // Makes room for `n` members in all; never shrinks. Throws
  // std::length_error beyond 2^32 - 1 members.
  void reserve(size_t n);
  // Gives back the room beyond the members held.
  void shrink_to_fit();
  const_iterator begin() const noexcept;
  const_iterator end() const noexcept;
  iterator begin() noexcept;
  iterator end() noexcept;
  std::span<const Member> members() const noexcept;

  // Equal when the same keys map to equal values; member order is ignored.
  friend bool operator==(const JsonObject& a, const JsonObject& b);

 private:
  struct Header {
    uint32_t size;
    uint32_t capacity;
  };

  Member* items() const noexcept;
  // Destroys the members and frees the block; leaves the object empty.
  void release() noexcept;
  // Moves the members to a new block with room for `capacity` (>= size).
  void reallocate(size_t capacity);

  Header* rep_ = nullptr;  // header, then `capacity` member slots
};

class Json {
 public:
  enum class Kind { kNull, kBool, kInt, kFloat, kString, kArray, kObject };

  Json() noexcept { set_tag(kTagNull); }  // null
  Json(std::nullptr_t) noexcept : Json() {}
  Json(bool b) noexcept { set_word(kTagBool, int64_t{b ? 1 : 0}); }
  Json(int i) noexcept : Json(static_cast<long long>(i)) {}
  Json(long i) noexcept : Json(static_cast<long long>(i)) {}
  Json(long long i) noexcept { set_word(kTagInt, static_cast<int64_t>(i)); }
  Json(unsigned i) noexcept : Json(static_cast<long long>(i)) {}
  Json(double d) noexcept { set_word(kTagFloat, d); }
  Json(const char* s) : Json(std::string_view(s)) {}
  Json(const std::string& s) : Json(std::string_view(s)) {}
  Json(std::string_view s) { json_internal::make_text(raw_, s); }
  Json(const JsonText& t) noexcept { json_internal::copy_text(raw_, t.raw_); }
  Json(JsonArray a);
  Json(JsonObject o) noexcept;

  Json(const Json& o);
  Json(Json&& o) noexcept { take(o); }
  Json& operator=(const Json& o);
  Json& operator=(Json&& o) noexcept;
  ~Json() { destroy(); }

  Kind kind() const noexcept {
    const unsigned char t = raw_[0];
    return t <= json_internal::kHeapText ? Kind::kString : kKinds[t - kTagNull];
  }
  bool is_null() const noexcept { return raw_[0] == kTagNull; }
  bool is_bool() const noexcept { return raw_[0] == kTagBool; }
  bool is_int() const noexcept { return raw_[0] == kTagInt; }
  bool is_float() const noexcept { return raw_[0] == kTagFloat; }
  bool is_number() const noexcept { return is_int() || is_float(); }
  bool is_string() const noexcept { return raw_[0] <= json_internal::kHeapText; }
  bool is_array() const noexcept { return raw_[0] == kTagArray; }
  bool is_object() const noexcept { return raw_[0] == kTagObject; }

  // Accessors. Each requires the matching kind; calling one on another kind
  // throws std::bad_variant_access. A text is viewed where it is held: the
  // view lasts as long as this value is neither changed nor destroyed.
  bool as_bool() const { return word<int64_t>(kTagBool) != 0; }
  int64_t as_int() const { return word<int64_t>(kTagInt); }
  double as_float() const { return word<double>(kTagFloat); }
  std::string_view as_string() const {
    if (!is_string()) wrong_kind();
    return json_internal::text_view(raw_);
  }
  const JsonArray& as_array() const { return *word<JsonArray*>(kTagArray); }
  JsonArray& as_array() { return *word<JsonArray*>(kTagArray); }
  const JsonObject& as_object() const {
    if (!is_object()) wrong_kind();
    return *object();
  }
  JsonObject& as_object() {
    if (!is_object()) wrong_kind();
    return *object();
  }

  // The numeric value of an integer or floating number as a double (an
  // integer converted to the nearest double). Requires is_number().
  double number_value() const { return is_int() ? static_cast<double>(as_int()) : as_float(); }

  // Member lookup on an object; nullptr when this is not an object or the
  // key is absent.
  const Json* find(std::string_view key) const {
    return is_object() ? object()->find(key) : nullptr;
  }

  // Same kind and equal value. Floating values compare as doubles (so NaN is
  // unequal to itself and 0.0 == -0.0); objects ignore member order.
  friend bool operator==(const Json& a, const Json& b);

 private:
  static constexpr unsigned char kTagNull = 17;
  static constexpr unsigned char kTagBool = 18;
  static constexpr unsigned char kTagInt = 19;
  static constexpr unsigned char kTagFloat = 20;
  static constexpr unsigned char kTagArray = 21;
  static constexpr unsigned char kTagObject = 22;
  static constexpr Kind kKinds[] = {Kind::kNull,  Kind::kBool,  Kind::kInt,
                                    Kind::kFloat, Kind::kArray, Kind::kObject};

  [[noreturn]] static void wrong_kind();

  void set_tag(unsigned char tag) noexcept {
    std::memset(raw_, 0, sizeof raw_);
    raw_[0] = tag;
  }
  template <typename T>
  void set_word(unsigned char tag, T value) noexcept {
    set_tag(tag);
    std::memcpy(raw_ + 8, &value, sizeof value);
  }
  template <typename T>
  T word(unsigned char tag) const {
    if (raw_[0] != tag) wrong_kind();
    T value;
    std::memcpy(&value, raw_ + 8, sizeof value);
    return value;
  }
  // The object held in bytes 8 to 15 (requires is_object()).
  JsonObject* object() noexcept;
  const JsonObject* object() const noexcept;
  // Takes over `o`'s value, leaving `o` null; this holds nothing before.
  void take(Json& o) noexcept;
  // Frees what this holds; leaves the bytes as they are.
  void destroy() noexcept;

  alignas(8) unsigned char raw_[16];
};

static_assert(sizeof(JsonText) == 16 && sizeof(Json) == 16 && sizeof(JsonObject) == 8);

// JsonObject's inline members need the complete Json type.
inline JsonObject::Member* JsonObject::items() const noexcept {
  if (rep_ == nullptr) return nullptr;
  return reinterpret_cast<Member*>(reinterpret_cast<unsigned char*>(rep_) + sizeof(Header));
}
inline size_t JsonObject::size() const noexcept { return rep_ == nullptr ? 0 : rep_->size; }
inline bool JsonObject::contains(std::string_view key) const { return find(key) != nullptr; }
inline JsonObject::const_iterator JsonObject::begin() const noexcept { return items(); }
inline JsonObject::const_iterator JsonObject::end() const noexcept { return items() + size(); }
inline JsonObject::iterator JsonObject::begin() noexcept { return items(); }
inline JsonObject::iterator JsonObject::end() noexcept { return items() + size(); }
inline std::span<const JsonObject::Member> JsonObject::members() const noexcept {
  return {begin(), size()};
}

// True when two values are the same in every respect that the canonical form
// can show: kind, exact bits of floating numbers (NaN equals NaN, 0.0 differs
// from -0.0), and member order of objects.
bool identical(const Json& a, const Json& b);

}  // namespace chain

#endif  // CHAIN_JSON_H_
