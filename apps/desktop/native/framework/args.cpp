#include "framework/args.hpp"

#include "framework/invoke.hpp"

namespace corvane::fw::args {
namespace {
using json = nlohmann::ordered_json;

Result<const json*> lookup(std::string_view command, const json& args, std::string_view key) {
  if (!args.is_object())
    return fail(
        invalid_argument(command, key, "the arguments must be a JSON object, found " + std::string(type_name(args))));
  auto it = args.find(std::string(key));
  if (it == args.end()) return fail(invalid_argument(command, key, "missing required key " + std::string(key)));
  return &*it;
}

std::string expected(std::string_view what, const json& value) {
  return "expected " + std::string(what) + ", found " + std::string(type_name(value));
}
}  // namespace

std::string_view type_name(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "a boolean";
    case json::value_t::string:
      return "a string";
    case json::value_t::number_integer:
      return value.get<std::int64_t>() < 0 ? "a negative integer" : "an integer";
    case json::value_t::number_unsigned:
      return "an integer";
    case json::value_t::number_float:
      return "a floating-point number";
    case json::value_t::array:
      return "an array";
    case json::value_t::object:
      return "an object";
    default:
      return "an unsupported value";
  }
}

Result<void> require_object(std::string_view command, const json& args, std::string_view key) {
  if (!args.is_object())
    return fail(
        invalid_argument(command, key, "the arguments must be a JSON object, found " + std::string(type_name(args))));
  return {};
}

Result<bool> boolean(std::string_view command, const json& args, std::string_view key) {
  auto v = lookup(command, args, key);
  if (!v.ok()) return fail(v.error());
  if (!(*v)->is_boolean()) return fail(invalid_argument(command, key, expected("a boolean", **v)));
  return (*v)->get<bool>();
}

Result<std::string> string(std::string_view command, const json& args, std::string_view key) {
  auto v = lookup(command, args, key);
  if (!v.ok()) return fail(v.error());
  if (!(*v)->is_string()) return fail(invalid_argument(command, key, expected("a string", **v)));
  return (*v)->get<std::string>();
}

Result<std::uint64_t> unsigned64(std::string_view command, const json& args, std::string_view key) {
  auto v = lookup(command, args, key);
  if (!v.ok()) return fail(v.error());
  const json& value = **v;
  // Integers only: the JSON reader keeps 1.5, 1e3 and numbers beyond 64 bits
  // as floating point, and negatives as signed.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  return fail(invalid_argument(command, key, expected("a non-negative integer", value)));
}

Result<std::vector<std::string>> string_list(std::string_view command, const json& args, std::string_view key) {
  auto v = lookup(command, args, key);
  if (!v.ok()) return fail(v.error());
  const json& value = **v;
  if (!value.is_array()) return fail(invalid_argument(command, key, expected("an array of strings", value)));
  std::vector<std::string> out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (!value[i].is_string())
      return fail(invalid_argument(
          command, key,
          "expected a string at index " + std::to_string(i) + ", found " + std::string(type_name(value[i]))));
    out.push_back(value[i].get<std::string>());
  }
  return out;
}

Result<json> any(std::string_view command, const json& args, std::string_view key) {
  auto v = lookup(command, args, key);
  if (!v.ok()) return fail(v.error());
  return **v;
}

}  // namespace corvane::fw::args
