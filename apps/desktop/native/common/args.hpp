#pragma once
// The one decoder of the commands' JSON arguments: a field is looked up, its
// type and bounds checked, and a failure worded the way its family of
// commands has always worded it (pages and tests match those texts):
//   Framework  invalid args `k` for command `c`: expected a boolean, found a string
//   Options    `k` must be a boolean, found a string      (a record in the arguments)
//   Capture    `k` must be true or false                  (the recorders' own starts)
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.hpp"

namespace corvane::args {

enum class Style { Framework, Options, Capture };

inline std::string invalid_argument(std::string_view command, std::string_view key, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

// "a string", "an integer", ...; Options texts say "a number" for any number.
template <class J>
std::string_view type_name(const J& v, Style style = Style::Framework) {
  if (v.is_number() && style == Style::Options) return "a number";
  if (v.is_null()) return "null";
  if (v.is_boolean()) return "a boolean";
  if (v.is_string()) return "a string";
  if (v.is_number_unsigned()) return "an integer";
  if (v.is_number_integer()) return v.template get<std::int64_t>() < 0 ? "a negative integer" : "an integer";
  if (v.is_number_float()) return "a floating-point number";
  if (v.is_array()) return "an array";
  if (v.is_object()) return "an object";
  return "an unsupported value";
}

// Non-empty, at most `max` bytes, no control characters: a name that may
// reach a device list or a bus, never a command line.
inline bool plain_text(std::string_view text, std::size_t max) {
  if (text.empty() || text.size() > max) return false;
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

template <class J>
class Fields {
 public:
  // `command` is named in Framework texts; `prefix` goes before the keys of
  // a nested record ("sound.").
  Fields(const J& value, Style style, std::string_view command = {}, std::string prefix = {})
      : value_(value), style_(style), command_(command), prefix_(std::move(prefix)) {}

  // The value is an object; Framework texts name `key`, the first one read.
  Result<void> object(std::string_view key = {}) const {
    if (value_.is_object()) return {};
    switch (style_) {
      case Style::Framework:
        return fail(invalid_argument(command_, key,
                                     "the arguments must be a JSON object, found " + std::string(type_name(value_))));
      case Style::Options:
        return fail("expected an object, found " + std::string(type_name(value_, style_)));
      case Style::Capture:
        break;
    }
    return fail("the arguments must be an object");
  }

  // Present under the key, null included; nullptr otherwise.
  const J* find(std::string_view key) const {
    if (!value_.is_object()) return nullptr;
    auto it = value_.find(std::string(key));
    return it == value_.end() ? nullptr : &*it;
  }
  // Present and not null; nullptr otherwise.
  const J* optional(std::string_view key) const {
    const J* v = find(key);
    return v && !v->is_null() ? v : nullptr;
  }
  Result<const J*> required(std::string_view key) const {
    if (auto ok = object(key); !ok) return fail(ok.error());
    if (const J* v = find(key)) return v;
    if (style_ == Style::Framework) return fail(invalid_argument(command_, key, "missing required key " + name(key)));
    return fail("missing field `" + name(key) + "`");
  }
  Result<J> any(std::string_view key) const {
    auto v = required(key);
    if (!v) return fail(v.error());
    return **v;
  }

  // The failure text for `key` not being `expected` (in this style's words).
  std::string wrong(std::string_view key, std::string_view expected, const J* found = nullptr) const {
    const std::string seen = found ? std::string(type_name(*found, style_)) : std::string("null");
    switch (style_) {
      case Style::Framework:
        return invalid_argument(command_, key, "expected " + std::string(expected) + ", found " + seen);
      case Style::Options:
        return "`" + name(key) + "` must be " + std::string(expected) + ", found " + seen;
      case Style::Capture:
        break;
    }
    return "`" + name(key) + "` must be " + std::string(expected);
  }

  Result<bool> boolean(std::string_view key) const {
    auto v = required(key);
    if (!v) return fail(v.error());
    if (!(*v)->is_boolean()) return fail(wrong(key, style_ == Style::Capture ? "true or false" : "a boolean", *v));
    return (*v)->template get<bool>();
  }
  // Each key that is present must be a boolean; absent ones keep their value.
  Result<void> flags(std::initializer_list<std::pair<const char*, bool*>> keys) const {
    for (auto [key, out] : keys) {
      const J* v = find(key);
      if (!v) continue;
      if (!v->is_boolean()) return fail(wrong(key, style_ == Style::Capture ? "true or false" : "a boolean", v));
      *out = v->template get<bool>();
    }
    return {};
  }

  Result<std::string> string(std::string_view key) const {
    auto v = required(key);
    if (!v) return fail(v.error());
    if (!(*v)->is_string()) return fail(wrong(key, string_phrase(), *v));
    return (*v)->template get<std::string>();
  }
  // Null or absent: none.
  Result<std::optional<std::string>> optional_string(std::string_view key) const {
    const J* v = optional(key);
    if (!v) return std::optional<std::string>();
    if (!v->is_string()) return fail(wrong(key, string_phrase() + " or null", v));
    return std::optional<std::string>(v->template get<std::string>());
  }
  // A text that must also pass `rule`; missing, not a string or refused:
  // "`key` must be <expected>".
  template <class Rule>
  Result<std::string> text(std::string_view key, std::string_view expected, Rule rule) const {
    if (auto ok = object(key); !ok) return fail(ok.error());
    const J* v = find(key);
    if (!v || !v->is_string() || !rule(v->template get_ref<const std::string&>())) return fail(wrong(key, expected, v));
    return v->template get<std::string>();
  }
  // The same, where null or absent is none.
  template <class Rule>
  Result<std::optional<std::string>> optional_text(std::string_view key, std::string_view expected, Rule rule) const {
    if (!optional(key)) return std::optional<std::string>();
    auto t = text(key, expected, rule);
    if (!t) return fail(t.error());
    return std::optional<std::string>(std::move(*t));
  }

  // A non-negative integer (fractions and negatives fail) within [min, max].
  Result<std::uint64_t> whole(std::string_view key, std::uint64_t min = 0,
                              std::uint64_t max = std::numeric_limits<std::uint64_t>::max()) const {
    auto v = required(key);
    if (!v) return fail(v.error());
    const J& value = **v;
    // The JSON reader keeps 1.5, 1e3 and numbers beyond 64 bits as floating
    // point, and negatives as signed.
    const bool whole =
        value.is_number_unsigned() || (value.is_number_integer() && value.template get<std::int64_t>() >= 0);
    if (!whole) return fail(wrong(key, style_ == Style::Capture ? "a whole number" : "a non-negative integer", &value));
    const auto n = value.template get<std::uint64_t>();
    if (n < min || n > max)
      return fail("`" + name(key) + "` must lie between " + std::to_string(min) + " and " + std::to_string(max));
    return n;
  }

  // Any finite number.
  Result<double> number(std::string_view key) const {
    auto v = required(key);
    if (!v) return fail(v.error());
    if (!(*v)->is_number()) return fail(wrong(key, "a number", *v));
    const double d = (*v)->template get<double>();
    if (!std::isfinite(d)) return fail(wrong(key, "a finite number", *v));
    return d;
  }

  Result<std::vector<std::string>> string_list(std::string_view key) const {
    auto v = required(key);
    if (!v) return fail(v.error());
    const J& value = **v;
    if (!value.is_array()) return fail(wrong(key, "an array of strings", &value));
    std::vector<std::string> out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (!value[i].is_string()) return fail(wrong(key, "a string at index " + std::to_string(i), &value[i]));
      out.push_back(value[i].template get<std::string>());
    }
    return out;
  }

 private:
  std::string name(std::string_view key) const { return prefix_ + std::string(key); }
  std::string string_phrase() const { return style_ == Style::Capture ? "a text" : "a string"; }

  const J& value_;
  Style style_;
  std::string_view command_;
  std::string prefix_;
};

}  // namespace corvane::args
