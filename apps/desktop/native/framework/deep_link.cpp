/*
 * Keeps the current deep link, first from the launch arguments and then from those passed to
 * `handle_args`. Both paths go through `link_from_args`, which filters by the configured schemes.
 * Pages read the link with a command or hear of a new one by an event.
 */
#include "framework/deep_link.hpp"

#include <algorithm>

#include "framework/url.hpp"

namespace corvane::fw {

std::optional<std::string> link_from_args(const std::vector<std::string>& args,
                                          const std::vector<std::string>& schemes) {
  // A launch with further arguments is not taken as a link, even if one of them is an address.
  if (args.size() != 2) return std::nullopt;
  auto scheme = url::scheme_of(args[1]);
  if (!scheme) return std::nullopt;
  for (const auto& s : schemes) {
    std::string lower;
    // Only the configured scheme is lowered, so a match relies on `scheme_of` giving lower case.
    // The link itself is returned unchanged.
    for (char c : s) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (lower == *scheme) return args[1];
  }
  return std::nullopt;
}

// Missing or mistyped settings are no error: `schemes_` stays empty and no link ever matches. The
// schemes must be read before the launch arguments are checked against them.
Result<PluginInit> DeepLinkPlugin::initialize(AppHandle& app, const nlohmann::json& config) {
  if (config.is_object()) {
    auto desktop = config.find("desktop");
    if (desktop != config.end() && desktop->is_object()) {
      auto schemes = desktop->find("schemes");
      if (schemes != desktop->end() && schemes->is_array()) {
        for (const auto& s : *schemes)
          if (s.is_string()) schemes_.push_back(s.get<std::string>());
      }
    }
  }
  {
    std::lock_guard lock(mutex_);
    current_ = link_from_args(app.context().args, schemes_);
  }
  app.add_command("plugin:deep-link|get_current", [this](AppHandle&, Invoke call) {
    auto link = current();
    call.responder.ok(link ? nlohmann::json::array({*link}) : nlohmann::json(nullptr));
  });
  return PluginInit::Continue;
}

bool DeepLinkPlugin::handle_args(AppHandle& app, const std::vector<std::string>& args) {
  auto link = link_from_args(args, schemes_);
  if (!link) return false;
  {
    // The lock ends before the event goes out, as a listener that calls `current()` on this thread
    // would otherwise block on the mutex. A repeat of the same link is announced again.
    std::lock_guard lock(mutex_);
    current_ = *link;
  }
  app.events().emit_all(kNewUrlEvent, nlohmann::json::array({*link}));
  return true;
}

std::optional<std::string> DeepLinkPlugin::current() const {
  std::lock_guard lock(mutex_);
  return current_;
}

}  // namespace corvane::fw
