#pragma once
// Reading the JSON arguments of platform commands on the one decoder
// (common/args.hpp): failures are the framework's invalid-argument text
// naming the command and the key, as for every other command.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.hpp"
#include "framework/invoke.hpp"

namespace corvane::platform::cmdargs {

using J = nlohmann::ordered_json;

// The value under `key`, or null when absent (or the arguments are no object).
const J* find(const fw::Invoke& call, std::string_view key);
// The options object: the "options" member when there is one, else the
// arguments themselves.
const J& options(const fw::Invoke& call);

Result<std::string> string(const fw::Invoke& call, std::string_view key);
Result<std::optional<std::string>> optional_string(const fw::Invoke& call, std::string_view key);
Result<std::uint64_t> unsigned64(const fw::Invoke& call, std::string_view key);
Result<double> number(const fw::Invoke& call, std::string_view key);
// Bytes given as an array of values 0..255 (`key`) or as base64 text
// (`key` + "Base64" or an object {base64}).
Result<std::vector<std::uint8_t>> bytes(const fw::Invoke& call, std::string_view key, std::size_t limit);

}  // namespace corvane::platform::cmdargs
