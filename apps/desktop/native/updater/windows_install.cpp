/*
 * Turns the install mode text of the settings into its enum value through a fixed table, comparing
 * exactly, so case and spaces count.
 */
#include "updater/windows_install.hpp"

#include <array>
#include <utility>

namespace corvane::updater::windows {

std::optional<InstallMode> parse_install_mode(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, InstallMode>, 3> kModes{{
      {"passive", InstallMode::Passive},
      {"quiet", InstallMode::Quiet},
      {"basicUi", InstallMode::BasicUi},
  }};
  for (const auto& [name, mode] : kModes)
    if (name == text) return mode;
  return std::nullopt;
}

}  // namespace corvane::updater::windows
