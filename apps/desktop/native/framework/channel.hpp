#pragma once
// A page's channel object passed as a command argument: the page sends
// "__CHANNEL__:<id>" and receives messages on its channel's onmessage.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "common/result.hpp"

namespace corvane::fw {

class AppHandle;

struct Channel {
  std::string window_label;
  std::uint64_t id = 0;
  void send(AppHandle& app, const nlohmann::json& message) const;
};

// Decodes the argument `key` of `command` as a channel of the calling window.
Result<Channel> channel_arg(std::string_view command, const nlohmann::ordered_json& args, std::string_view key,
                            const std::string& window_label);

}  // namespace corvane::fw
