#pragma once
// Per-user folders named by the application identifier, by the XDG rules:
// data in $XDG_DATA_HOME, caches in $XDG_CACHE_HOME, logs in $XDG_STATE_HOME.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvane::paths {

inline constexpr const char* kIdentifier = "com.corvane.desktop";

// $XDG_DATA_HOME/com.corvane.desktop, or ~/.local/share/com.corvane.desktop.
// Empty when neither XDG_DATA_HOME (absolute) nor HOME is usable.
std::optional<std::filesystem::path> app_data_dir();
// $XDG_CACHE_HOME/com.corvane.desktop, or ~/.cache/com.corvane.desktop.
std::optional<std::filesystem::path> app_cache_dir();
// $XDG_STATE_HOME/com.corvane.desktop, or ~/.local/state/com.corvane.desktop.
std::optional<std::filesystem::path> app_state_dir();
// <app state>/logs
std::optional<std::filesystem::path> log_dir();
// <app data>/recordings
std::optional<std::filesystem::path> recordings_dir();
// The web views' storage (<app data>/webview/data) and caches (<app cache>/webview).
std::optional<std::filesystem::path> web_data_dir();
std::optional<std::filesystem::path> web_cache_dir();

// Where earlier builds kept what now lies elsewhere: <app data>/logs and
// <app data>/webview/cache.
std::optional<std::filesystem::path> old_log_dir();
std::optional<std::filesystem::path> old_web_cache_dir();

// Moves `from` to `to`: renamed when `to` is missing (copied, then removed,
// across file systems); merged entry by entry when both exist, where an entry
// already at `to` stays and its old copy is kept in `from`. `from` is removed
// once empty. Answers one line per problem; nothing is lost on any of them.
std::vector<std::string> move_folder(const std::filesystem::path& from, const std::filesystem::path& to);
// Moves the logs and the web caches of earlier builds to their new places.
std::vector<std::string> move_old_folders();

// The prefix of an installed copy: `executable` is <prefix>/bin/<name> with
// <prefix>/share/metainfo/com.corvane.desktop.metainfo.xml beside it.
std::optional<std::filesystem::path> installed_prefix(const std::filesystem::path& executable);
// The same for the running program.
std::optional<std::filesystem::path> installed_prefix();

}  // namespace corvane::paths
