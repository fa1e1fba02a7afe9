/*
 * Decodes command arguments through one shared reader: every typed function builds a `Fields` over
 * the caller's JSON and asks it for a single key. The `Framework` style and the command name are
 * set in one helper, so all readers here report failures in the same manner. No state is kept
 * between calls.
 */
#include "framework/args.hpp"

#include "common/args.hpp"

namespace corvane::fw::args {
namespace {
using json = nlohmann::ordered_json;
using Fields = corvane::args::Fields<json>;

// The callers use the returned `Fields` within a single expression, so it never outlives the
// `args` and `command` it was built from.
Fields fields(std::string_view command, const json& args) {
  return Fields(args, corvane::args::Style::Framework, command);
}
}  // namespace

std::string_view type_name(const json& value) { return corvane::args::type_name(value); }

Result<void> require_object(std::string_view command, const json& args, std::string_view key) {
  return fields(command, args).object(key);
}

Result<bool> boolean(std::string_view command, const json& args, std::string_view key) {
  return fields(command, args).boolean(key);
}

Result<std::string> string(std::string_view command, const json& args, std::string_view key) {
  return fields(command, args).string(key);
}

Result<std::uint64_t> unsigned64(std::string_view command, const json& args, std::string_view key) {
  return fields(command, args).whole(key);
}

Result<std::vector<std::string>> string_list(std::string_view command, const json& args, std::string_view key) {
  return fields(command, args).string_list(key);
}

Result<json> any(std::string_view command, const json& args, std::string_view key) {
  return fields(command, args).any(key);
}

}  // namespace corvane::fw::args
