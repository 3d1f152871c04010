/*
 * Stores JSON values: texts, objects and the tagged Json cell. A text takes 16 bytes. Short
 * content sits inline after a length byte. Longer content lives in a reference-counted heap block
 * whose pointer sits at byte 8; copies share that block and the last release frees it. An object
 * is one heap allocation holding a size/capacity header followed by its members in insertion
 * order, searched linearly. A Json keeps its kind in the first byte, an array behind a heap
 * pointer and an object in place at byte 8; every other kind goes through the text routines.
 */
#include "chain/json.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <ostream>
#include <stdexcept>
#include <variant>

namespace chain {
namespace json_internal {

namespace {

// The count occupies the start of the block, constructed there by make_text; launder gives a
// usable pointer to it.
std::atomic<uint64_t>* ref_count(unsigned char* block) {
  return std::launder(reinterpret_cast<std::atomic<uint64_t>*>(block));
}

// The block pointer is stored bytewise at offsets 8..15, so it is read with memcpy rather than a
// cast.
unsigned char* heap_block(const unsigned char* raw) {
  unsigned char* block;
  std::memcpy(&block, raw + 8, sizeof block);
  return block;
}

}  // namespace

// The count must end before the text bytes, which begin at kHeapTextOffset.
static_assert(sizeof(std::atomic<uint64_t>) <= kHeapTextOffset);

void make_text(unsigned char* raw, std::string_view s) {
  // Zeroing all 16 bytes first leaves unused inline bytes at a known value.
  std::memset(raw, 0, 16);
  const size_t n = s.size();
  if (n <= kMaxInlineText) {
    raw[0] = static_cast<unsigned char>(n);
    if (n != 0) std::memcpy(raw + 1, s.data(), n);
    return;
  }
  // Only seven bytes hold the length, so 2^56 bytes or more cannot be recorded.
  if (n >= (uint64_t{1} << 56)) throw std::length_error("text too long");
  auto* block = static_cast<unsigned char*>(::operator new(kHeapTextOffset + n));
  new (block) std::atomic<uint64_t>(1);
  std::memcpy(block + kHeapTextOffset, s.data(), n);
  raw[0] = kHeapText;
  // Length is stored little-endian whatever the host order; e.g. 300 (0x12C) gives raw[1]=0x2C,
  // raw[2]=0x01 and zeros after.
  for (int i = 1; i <= 7; ++i) raw[i] = static_cast<unsigned char>(n >> (8 * (i - 1)));
  std::memcpy(raw + 8, &block, sizeof block);
}

void copy_text(unsigned char* dst, const unsigned char* src) noexcept {
  // A relaxed increment suffices because the caller already holds a reference, so the block cannot
  // be freed meanwhile.
  if (src[0] == kHeapText) ref_count(heap_block(src))->fetch_add(1, std::memory_order_relaxed);
  std::memcpy(dst, src, 16);
}

void free_text(unsigned char* raw) noexcept {
  if (raw[0] != kHeapText) return;
  unsigned char* block = heap_block(raw);
  // acq_rel makes every other owner's earlier use visible before the last owner frees the block;
  // inline texts own nothing.
  if (ref_count(block)->fetch_sub(1, std::memory_order_acq_rel) == 1) ::operator delete(block);
}

}  // namespace json_internal

std::ostream& operator<<(std::ostream& os, const JsonText& t) { return os << t.view(); }

// ---- JsonObject ----

JsonObject::JsonObject(std::initializer_list<Member> members) {
  reserve(members.size());
  // Duplicate keys go through set, so a later value replaces the earlier one at the first key's
  // position.
  for (const auto& m : members) set(m.first, m.second);
}

JsonObject::JsonObject(const JsonObject& o) {
  if (o.empty()) return;
  reserve(o.size());
  // The source's keys are already distinct, so the lookup that set would do is skipped.
  for (const Member& m : o) append_unique(m.first, m.second);
}

JsonObject& JsonObject::operator=(const JsonObject& o) {
  // Copying into a temporary first means a throw during the copy leaves this object unchanged.
  if (this != &o) *this = JsonObject(o);
  return *this;
}

JsonObject& JsonObject::operator=(JsonObject&& o) noexcept {
  if (this != &o) {
    release();
    rep_ = o.rep_;
    o.rep_ = nullptr;
  }
  return *this;
}

JsonObject::~JsonObject() { release(); }

void JsonObject::release() noexcept {
  if (rep_ == nullptr) return;
  Member* m = items();
  // Only the first size slots hold constructed members; the rest of the capacity is raw storage.
  for (size_t i = 0; i < rep_->size; ++i) m[i].~Member();
  ::operator delete(rep_);
  rep_ = nullptr;
}

void JsonObject::reallocate(size_t capacity) {
  const size_t n = size();
  void* raw = ::operator new(sizeof(Header) + capacity * sizeof(Member));
  auto* fresh = static_cast<Header*>(raw);
  fresh->size = static_cast<uint32_t>(n);
  fresh->capacity = static_cast<uint32_t>(capacity);
  Member* to = reinterpret_cast<Member*>(static_cast<unsigned char*>(raw) + sizeof(Header));
  if (rep_ != nullptr) {
    // Members move without throwing: key and value moves are noexcept.
    Member* from = items();
    for (size_t i = 0; i < n; ++i) {
      new (to + i) Member(std::move(from[i]));
      from[i].~Member();
    }
    ::operator delete(rep_);
  }
  rep_ = fresh;
}

void JsonObject::reserve(size_t n) {
  // Never shrinks: a request at or below the current capacity does nothing.
  if (n <= (rep_ == nullptr ? 0 : rep_->capacity)) return;
  if (n > UINT32_MAX) throw std::length_error("too many object members");
  reallocate(n);
}

void JsonObject::shrink_to_fit() {
  if (rep_ == nullptr || rep_->capacity == rep_->size) return;
  // With no members the storage is freed, returning to the null representation.
  if (rep_->size == 0) {
    release();
    return;
  }
  reallocate(rep_->size);
}

const Json* JsonObject::find(std::string_view key) const {
  for (const Member& m : *this) {
    if (m.first.view() == key) return &m.second;
  }
  return nullptr;
}

Json* JsonObject::find(std::string_view key) {
  for (Member& m : *this) {
    if (m.first.view() == key) return &m.second;
  }
  return nullptr;
}

void JsonObject::set(JsonText key, Json value) {
  // An existing key keeps its position and only takes the new value.
  if (Json* existing = find(key.view())) {
    *existing = std::move(value);
    return;
  }
  append_unique(std::move(key), std::move(value));
}

void JsonObject::append_unique(JsonText key, Json value) {
  const size_t n = size();
  if (rep_ == nullptr || n == rep_->capacity) {
    if (n == UINT32_MAX) throw std::length_error("too many object members");
    // Empty or one-slot storage grows to 4, otherwise capacity doubles up to UINT32_MAX: 4, 8, 16…
    reallocate(n < 2 ? 4 : std::min<size_t>(2 * n, UINT32_MAX));
  }
  // The caller must ensure the key is absent; nothing checks it here.
  new (items() + n) Member(std::move(key), std::move(value));
  ++rep_->size;
}

bool JsonObject::erase(std::string_view key) {
  Member* m = items();
  const size_t n = size();
  for (size_t i = 0; i < n; ++i) {
    if (m[i].first.view() != key) continue;
    // Later members shift down by move assignment, keeping order, and the vacated last slot is
    // destroyed.
    for (size_t j = i + 1; j < n; ++j) m[j - 1] = std::move(m[j]);
    m[n - 1].~Member();
    --rep_->size;
    return true;
  }
  return false;
}

// Member order is ignored: equal sizes and every key of a found in b with an equal value.
bool operator==(const JsonObject& a, const JsonObject& b) {
  if (a.size() != b.size()) return false;
  for (const JsonObject::Member& m : a) {
    const Json* other = b.find(m.first.view());
    if (other == nullptr || !(*other == m.second)) return false;
  }
  return true;
}

// ---- Json ----

Json::Json(JsonArray a) { set_word(kTagArray, new JsonArray(std::move(a))); }

Json::Json(JsonObject o) noexcept {
  set_tag(kTagObject);
  new (raw_ + 8) JsonObject(std::move(o));
}

Json::Json(const Json& o) {
  switch (o.raw_[0]) {
    case kTagArray:
      // Arrays are copied deeply and objects member by member, while texts share their heap block.
      set_word(kTagArray, new JsonArray(o.as_array()));
      break;
    case kTagObject:
      set_tag(kTagObject);
      new (raw_ + 8) JsonObject(*o.object());
      break;
    default:
      json_internal::copy_text(raw_, o.raw_);
  }
}

Json& Json::operator=(const Json& o) {
  if (this != &o) *this = Json(o);
  return *this;
}

Json& Json::operator=(Json&& o) noexcept {
  if (this != &o) {
    // `o` may live inside this value (an element of its array or object):
    // take it over first, then free what this held.
    Json held(std::move(*this));
    take(o);
  }
  return *this;
}

void Json::take(Json& o) noexcept {
  // An object must be moved by its move constructor and its shell destroyed; every other kind
  // moves bitwise with its pointer or text block.
  if (o.raw_[0] == kTagObject) {
    set_tag(kTagObject);
    new (raw_ + 8) JsonObject(std::move(*o.object()));
    o.object()->~JsonObject();
  } else {
    std::memcpy(raw_, o.raw_, sizeof raw_);
  }
  // Marking the source null keeps its destructor from freeing what was transferred.
  o.set_tag(kTagNull);
}

void Json::destroy() noexcept {
  switch (raw_[0]) {
    case kTagArray:
      delete word<JsonArray*>(kTagArray);
      break;
    case kTagObject:
      object()->~JsonObject();
      break;
    default:
      json_internal::free_text(raw_);
  }
}

JsonObject* Json::object() noexcept {
  return std::launder(reinterpret_cast<JsonObject*>(raw_ + 8));
}

const JsonObject* Json::object() const noexcept {
  return std::launder(reinterpret_cast<const JsonObject*>(raw_ + 8));
}

void Json::wrong_kind() { throw std::bad_variant_access(); }

bool operator==(const Json& a, const Json& b) {
  // Kinds must match, so integer 1 never equals float 1.0; floats compare by value, so 0.0 equals
  // -0.0 and NaN equals nothing.
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Json::Kind::kNull:
      return true;
    case Json::Kind::kBool:
      return a.as_bool() == b.as_bool();
    case Json::Kind::kInt:
      return a.as_int() == b.as_int();
    case Json::Kind::kFloat:
      return a.as_float() == b.as_float();
    case Json::Kind::kString:
      return a.as_string() == b.as_string();
    case Json::Kind::kArray:
      return a.as_array() == b.as_array();
    case Json::Kind::kObject:
      return a.as_object() == b.as_object();
  }
  return false;
}

bool identical(const Json& a, const Json& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Json::Kind::kFloat: {
      double x = a.as_float(), y = b.as_float();
      // Bitwise comparison separates 0.0 from -0.0, while any two NaNs count as identical.
      return std::memcmp(&x, &y, sizeof x) == 0 || (x != x && y != y);
    }
    case Json::Kind::kArray: {
      const auto& x = a.as_array();
      const auto& y = b.as_array();
      if (x.size() != y.size()) return false;
      for (size_t i = 0; i < x.size(); ++i) {
        if (!identical(x[i], y[i])) return false;
      }
      return true;
    }
    case Json::Kind::kObject: {
      // Unlike ==, objects must list the same keys in the same order.
      const auto x = a.as_object().members();
      const auto y = b.as_object().members();
      if (x.size() != y.size()) return false;
      for (size_t i = 0; i < x.size(); ++i) {
        if (x[i].first != y[i].first || !identical(x[i].second, y[i].second)) return false;
      }
      return true;
    }
    default:
      return a == b;
  }
}

}  // namespace chain
