#pragma once
// Per-user folders named by the application identifier.
#include <filesystem>
#include <optional>

namespace corvane::paths {

inline constexpr const char* kIdentifier = "com.corvane.desktop";

// $XDG_DATA_HOME/com.corvane.desktop, or ~/.local/share/com.corvane.desktop.
// Empty when neither XDG_DATA_HOME (absolute) nor HOME is usable.
std::optional<std::filesystem::path> app_data_dir();
// <app data>/logs
std::optional<std::filesystem::path> log_dir();
// <app data>/recordings
std::optional<std::filesystem::path> recordings_dir();

}  // namespace corvane::paths
