#include "value_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "chain/json_writer.h"

namespace chain::json_internal {
namespace {

class ValueWriter {
 public:
  ValueWriter(const WriteStyle& style, std::string& out) : style_(style), out_(out) {}

  bool write(const Json& v) {
    switch (v.kind()) {
      case Json::Kind::kNull:
        out_.append("null", 4);
        return true;
      case Json::Kind::kBool:
        if (v.as_bool()) {
          out_.append("true", 4);
        } else {
          out_.append("false", 5);
        }
        return true;
      case Json::Kind::kInt: {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, v.as_int());
        out_.append(buf, static_cast<size_t>(r.ptr - buf));
        return true;
      }
      case Json::Kind::kFloat:
        if (style_.refuse_non_finite && !std::isfinite(v.as_float())) return false;
        append_float(v.as_float(), out_);
        return true;
      case Json::Kind::kString:
        append_quoted(v.as_string(), out_);
        return true;
      case Json::Kind::kArray:
        return write_array(v.as_array());
      case Json::Kind::kObject:
        return style_.canonical ? write_sorted_object(v.as_object()) : write_object(v.as_object());
    }
    return true;
  }

 private:
  void separator() {
    if (style_.canonical) {
      out_.append(", ", 2);
    } else {
      out_.push_back(',');
    }
  }

  bool write_member(const JsonObject::Member& m) {
    append_quoted(m.first, out_);
    if (style_.canonical) {
      out_.append(": ", 2);
    } else {
      out_.push_back(':');
    }
    return write(m.second);
  }

  bool write_array(const JsonArray& a) {
    out_.push_back('[');
    for (size_t i = 0; i < a.size(); ++i) {
      if (i != 0) separator();
      if (!write(a[i])) return false;
    }
    out_.push_back(']');
    return true;
  }

  bool write_object(const JsonObject& o) {
    out_.push_back('{');
    bool first = true;
    for (const auto& m : o) {
      if (!first) separator();
      first = false;
      if (!write_member(m)) return false;
    }
    out_.push_back('}');
    return true;
  }

  // Members in ascending bytewise order of their keys, which for generalised
  // UTF-8 is code point order. The member pointers of every open object
  // share one scratch vector; each object works on its own index range.
  bool write_sorted_object(const JsonObject& o) {
    const size_t start = order_.size();
    const size_t n = o.size();
    for (const auto& m : o) order_.push_back(&m);
    std::sort(order_.begin() + static_cast<std::ptrdiff_t>(start), order_.end(),
              [](const JsonObject::Member* a, const JsonObject::Member* b) {
                // Equal keys only occur if a caller broke the uniqueness
                // promise of append_unique; keep stored order for them.
                const int c = a->first.view().compare(b->first.view());
                return c < 0 || (c == 0 && a < b);
              });
    out_.push_back('{');
    bool ok = true;
    for (size_t i = 0; i < n && ok; ++i) {
      if (i != 0) separator();
      ok = write_member(*order_[start + i]);
    }
    order_.resize(start);
    if (!ok) return false;
    out_.push_back('}');
    return true;
  }

  const WriteStyle& style_;
  std::string& out_;
  std::vector<const JsonObject::Member*> order_;
};

// A quick estimate of the written size, for reserving the output up front
// so that large values are not regrown and copied several times. Texts
// count their bytes (exact unless escaped), numbers a generous 20; long
// arrays measure their first kSampled elements and extrapolate, so the
// estimate costs little next to the writing itself. Only speed depends on
// it.
constexpr size_t kSampled = 16;

size_t estimate_size(const Json& v, size_t separator) {
  switch (v.kind()) {
    case Json::Kind::kNull:
    case Json::Kind::kBool:
      return 5;
    case Json::Kind::kInt:
    case Json::Kind::kFloat:
      return 20;
    case Json::Kind::kString:
      return v.as_string().size() + 2;
    case Json::Kind::kArray: {
      const JsonArray& a = v.as_array();
      const size_t sampled = std::min(a.size(), kSampled);
      size_t n = 0;
      for (size_t i = 0; i < sampled; ++i) n += estimate_size(a[i], separator) + separator;
      if (sampled < a.size()) n = n / sampled * a.size();
      return n + 2;
    }
    case Json::Kind::kObject: {
      size_t n = 2;
      for (const auto& m : v.as_object()) {
        n += m.first.size() + 3 + 2 * separator + estimate_size(m.second, separator);
      }
      return n;
    }
  }
  return 0;
}

}  // namespace

bool write_value(const Json& v, const WriteStyle& style, std::string& out) {
  if (v.is_array() || v.is_object()) {
    out.reserve(out.size() + estimate_size(v, style.canonical ? 2 : 1));
  }
  return ValueWriter(style, out).write(v);
}

}  // namespace chain::json_internal
