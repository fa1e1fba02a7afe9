#include "platform/args.hpp"

#include <sodium.h>

#include <cmath>

namespace corvane::platform::cmdargs {

const J* find(const fw::Invoke& call, std::string_view key) {
  if (!call.args.is_object()) return nullptr;
  auto it = call.args.find(key);
  return it == call.args.end() ? nullptr : &*it;
}

const J& options(const fw::Invoke& call) {
  static const J empty = J::object();
  if (const J* o = find(call, "options"); o && o->is_object()) return *o;
  return call.args.is_object() ? call.args : empty;
}

namespace {
Err<std::string> bad(const fw::Invoke& call, std::string_view key, std::string_view why) {
  return fail(fw::invalid_argument(call.command, key, why));
}
}  // namespace

Result<std::string> string(const fw::Invoke& call, std::string_view key) {
  const J* v = find(call, key);
  if (!v) return bad(call, key, "missing");
  if (!v->is_string()) return bad(call, key, "expected a string");
  return v->get<std::string>();
}

Result<std::optional<std::string>> optional_string(const fw::Invoke& call, std::string_view key) {
  const J* v = find(call, key);
  if (!v || v->is_null()) return std::optional<std::string>();
  if (!v->is_string()) return bad(call, key, "expected a string");
  return std::optional<std::string>(v->get<std::string>());
}

Result<std::uint64_t> unsigned64(const fw::Invoke& call, std::string_view key) {
  const J* v = find(call, key);
  if (!v) return bad(call, key, "missing");
  if (!v->is_number_unsigned() && !(v->is_number_integer() && v->get<std::int64_t>() >= 0))
    return bad(call, key, "expected a non-negative whole number");
  return v->get<std::uint64_t>();
}

Result<double> number(const fw::Invoke& call, std::string_view key) {
  const J* v = find(call, key);
  if (!v) return bad(call, key, "missing");
  if (!v->is_number()) return bad(call, key, "expected a number");
  double d = v->get<double>();
  if (!std::isfinite(d)) return bad(call, key, "expected a finite number");
  return d;
}

Result<std::vector<std::uint8_t>> bytes(const fw::Invoke& call, std::string_view key, std::size_t limit) {
  const J* v = find(call, key);
  std::string b64key = std::string(key) + "Base64";
  const J* b64 = find(call, b64key);
  if (v && v->is_object() && v->contains("base64")) b64 = &(*v)["base64"];
  if (b64) {
    if (!b64->is_string()) return bad(call, b64key, "expected base64 text");
    const auto& text = b64->get_ref<const std::string&>();
    std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
    std::size_t len = 0;
    if (sodium_init() < 0 || sodium_base642bin(out.data(), out.size(), text.data(), text.size(), "\r\n", &len, nullptr,
                                               sodium_base64_VARIANT_ORIGINAL) != 0)
      return bad(call, b64key, "expected base64 text");
    if (len > limit) return bad(call, b64key, "too large");
    out.resize(len);
    return out;
  }
  if (!v) return bad(call, key, "missing");
  if (!v->is_array()) return bad(call, key, "expected an array of byte values");
  if (v->size() > limit) return bad(call, key, "too large");
  std::vector<std::uint8_t> out;
  out.reserve(v->size());
  for (const auto& b : *v) {
    if (!b.is_number_integer() || b.get<std::int64_t>() < 0 || b.get<std::int64_t>() > 255)
      return bad(call, key, "expected an array of byte values");
    out.push_back(static_cast<std::uint8_t>(b.get<std::int64_t>()));
  }
  return out;
}

}  // namespace corvane::platform::cmdargs
