#pragma once
// The user's Downloads, Documents and Desktop folders, read from the XDG
// user-dirs file. A folder that is unset, or that resolves to the home folder
// itself or to "/", counts as absent: nothing may be written through it.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::platform {

using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
// The process environment.
EnvLookup process_env();

struct UserDirs {
  std::optional<std::filesystem::path> download;
  std::optional<std::filesystem::path> document;
  std::optional<std::filesystem::path> desktop;
};

// Reads "$XDG_CONFIG_HOME/user-dirs.dirs" (default "~/.config"); a folder
// the file leaves unset is taken from the environment variable of the same
// name (XDG_DOWNLOAD_DIR, ...), as xdg-user-dir does; one named by neither is
// the XDG default ($HOME/Downloads, $HOME/Documents, $HOME/Desktop).
UserDirs read_user_dirs(const EnvLookup& env = process_env());

// One value of the file, as written between the quotes' outside:
// "\"$HOME/Downloads\"" -> home/Downloads. None for values that are not
// quoted, not absolute and not under $HOME.
std::optional<std::filesystem::path> parse_user_dir_value(std::string_view raw, const std::filesystem::path& home);

// Applies the absent rules to a folder read from the file.
std::optional<std::filesystem::path> usable_user_dir(const std::optional<std::filesystem::path>& dir,
                                                     const std::filesystem::path& home);

}  // namespace corvane::platform
