#pragma once
// Strict decoding of a command's JSON arguments. Each failure is the
// framework's invalid-argument text naming the command and the key.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.hpp"

namespace corvane::fw::args {

// The arguments must be a JSON object; `key` is reported as the first key
// the command would read.
Result<void> require_object(std::string_view command, const nlohmann::ordered_json& args, std::string_view key);

Result<bool> boolean(std::string_view command, const nlohmann::ordered_json& args, std::string_view key);
Result<std::string> string(std::string_view command, const nlohmann::ordered_json& args, std::string_view key);
// A non-negative integer that fits 64 bits; fractions and negatives fail.
Result<std::uint64_t> unsigned64(std::string_view command, const nlohmann::ordered_json& args, std::string_view key);
Result<std::vector<std::string>> string_list(std::string_view command, const nlohmann::ordered_json& args,
                                             std::string_view key);
// Any JSON value, present under the key (null counts as present).
Result<nlohmann::ordered_json> any(std::string_view command, const nlohmann::ordered_json& args, std::string_view key);

// Name of a JSON value's type as failure texts use it ("a string", ...).
std::string_view type_name(const nlohmann::ordered_json& value);

}  // namespace corvane::fw::args
