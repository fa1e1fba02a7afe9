/*
 * Reads single arguments of a platform command. Each reader sets up a decoder with the framework's
 * error style and the command's name, so a failure comes back as a Result in the same words as
 * elsewhere. No state is kept between calls; only `options` and `bytes` add rules of their own,
 * for where options sit and how binary data is encoded.
 */
#include "platform/args.hpp"

#include <sodium.h>

#include "common/args.hpp"

namespace corvane::platform::cmdargs {
namespace {
using Fields = corvane::args::Fields<J>;

// The framework's decoder and its words: the platform commands fail as every other command does.
Fields fields(const fw::Invoke& call) { return Fields(call.args, corvane::args::Style::Framework, call.command); }

Err<std::string> bad(const fw::Invoke& call, std::string_view key, std::string_view why) {
  return fail(fw::invalid_argument(call.command, key, why));
}
}  // namespace

const J* find(const fw::Invoke& call, std::string_view key) { return fields(call).find(key); }

// The result is a reference, so arguments that are no object fall back to a static empty one,
// which callers can search without a test.
const J& options(const fw::Invoke& call) {
  static const J empty = J::object();
  if (const J* o = find(call, "options"); o && o->is_object()) return *o;
  return call.args.is_object() ? call.args : empty;
}

Result<std::string> string(const fw::Invoke& call, std::string_view key) { return fields(call).string(key); }

Result<std::optional<std::string>> optional_string(const fw::Invoke& call, std::string_view key) {
  return fields(call).optional_string(key);
}

Result<std::uint64_t> unsigned64(const fw::Invoke& call, std::string_view key) { return fields(call).whole(key); }

Result<double> number(const fw::Invoke& call, std::string_view key) { return fields(call).number(key); }

Result<std::vector<std::uint8_t>> bytes(const fw::Invoke& call, std::string_view key, std::size_t limit) {
  const Fields f = fields(call);
  const J* v = f.find(key);
  std::string b64key = std::string(key) + "Base64";
  const J* b64 = f.find(b64key);
  // A nested {base64} wins over the separate key, and either one wins over an array.
  if (v && v->is_object() && v->contains("base64")) b64 = &(*v)["base64"];
  if (b64) {
    if (!b64->is_string()) return fail(f.wrong(b64key, "base64 text", b64));
    const auto& text = b64->get_ref<const std::string&>();
    // The division drops up to 3 trailing characters, which the extra 3 bytes cover: 10 characters
    // give 2 * 3 + 3 = 9 bytes of room.
    std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
    std::size_t len = 0;
    // sodium_init answers 1 when already initialised, so only a negative value is a failure. With
    // no end pointer given, text that cannot be decoded to its end fails.
    if (sodium_init() < 0 || sodium_base642bin(out.data(), out.size(), text.data(), text.size(), "\r\n", &len, nullptr,
                                               sodium_base64_VARIANT_ORIGINAL) != 0)
      return bad(call, b64key, "expected base64 text");
    if (len > limit) return bad(call, b64key, "too large");
    out.resize(len);
    return out;
  }
  auto present = f.required(key);
  if (!present) return fail(present.error());
  if (!v->is_array()) return fail(f.wrong(key, "an array of byte values", v));
  if (v->size() > limit) return bad(call, key, "too large");
  std::vector<std::uint8_t> out;
  out.reserve(v->size());
  for (std::size_t i = 0; i < v->size(); ++i) {
    const J& b = (*v)[i];
    // Unsigned values beyond the signed range turn negative in the conversion and are refused as
    // well.
    if (!b.is_number_integer() || b.get<std::int64_t>() < 0 || b.get<std::int64_t>() > 255)
      return fail(f.wrong(key, "a byte value (0 to 255) at index " + std::to_string(i), &b));
    out.push_back(static_cast<std::uint8_t>(b.get<std::int64_t>()));
  }
  return out;
}

}  // namespace corvane::platform::cmdargs
