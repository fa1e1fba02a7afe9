#pragma once
// The deep-link facility: the current link, taken from the launch arguments
// of this copy or of a later launch, announced to pages as an event.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/app.hpp"

namespace corvane::fw {

// The page-visible event carrying a list of links.
inline constexpr const char* kNewUrlEvent = "deep-link://new-url";

// The link in an argument list (program first): exactly one argument after
// the program, an address whose scheme is one of `schemes`.
std::optional<std::string> link_from_args(const std::vector<std::string>& args,
                                          const std::vector<std::string>& schemes);

class DeepLinkPlugin : public Plugin {
 public:
  std::string name() const override { return "deep-link"; }
  // Settings: {"desktop": {"schemes": [...]}}.
  Result<PluginInit> initialize(AppHandle& app, const nlohmann::json& config) override;

  // Takes a later launch's arguments; announces a new current link.
  // Answers whether the current link changed.
  bool handle_args(AppHandle& app, const std::vector<std::string>& args);
  std::optional<std::string> current() const;
  std::vector<std::string> schemes() const { return schemes_; }

 private:
  std::vector<std::string> schemes_;
  mutable std::mutex mutex_;
  std::optional<std::string> current_;
};

}  // namespace corvane::fw
