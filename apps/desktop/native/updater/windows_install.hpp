#pragma once
// The Windows block of the updater settings ({installMode, installerArgs}).
// This program installs by replacing its executable, so the block is only
// checked, the same way as where an installer runs: a shared configuration
// with a mistyped mode is refused here too.
#include <optional>
#include <string_view>

namespace corvane::updater::windows {

enum class InstallMode { Passive, Quiet, BasicUi };

// "passive", "quiet", "basicUi"; none for anything else.
std::optional<InstallMode> parse_install_mode(std::string_view text);

}  // namespace corvane::updater::windows
