/*
 * Turns a page's channel argument into a window label plus a numeric id, and sends messages back
 * through the application by that pair.
 */
#include "framework/channel.hpp"

#include "framework/app.hpp"
#include "framework/args.hpp"

namespace corvane::fw {

void Channel::send(AppHandle& app, const nlohmann::json& message) const {
  app.send_to_channel(window_label, id, message);
}

Result<Channel> channel_arg(std::string_view command, const nlohmann::ordered_json& arguments, std::string_view key,
                            const std::string& window_label) {
  auto text = args::string(command, arguments, key);
  if (!text.ok()) return fail(text.error());
  constexpr std::string_view prefix = "__CHANNEL__:";
  const std::string& s = *text;
  // At least one and at most 19 digits may follow the prefix: the largest such number,
  // 9999999999999999999, still fits 64 bits, so the loop below cannot overflow.
  if (s.compare(0, prefix.size(), prefix) != 0 || s.size() == prefix.size() || s.size() > prefix.size() + 19)
    return fail(invalid_argument(command, key, "expected a channel"));
  std::uint64_t id = 0;
  for (std::size_t i = prefix.size(); i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return fail(invalid_argument(command, key, "expected a channel"));
    // "__CHANNEL__:42" gives 0, then 4, then 42.
    id = id * 10 + static_cast<std::uint64_t>(s[i] - '0');
  }
  // The label comes from the caller, not from the text, so a page cannot name another window's
  // channel.
  return Channel{window_label, id};
}

}  // namespace corvane::fw
