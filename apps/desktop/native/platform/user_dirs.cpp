/*
 * Works out the download, document and desktop folders from the environment and the user-dirs
 * file. The file is read line by line into a map of parsed values, and each folder is then picked
 * from the map, the environment or a default under home. Whatever the origin, the candidate passes
 * through the same filter, which drops relative paths, the root and home itself. The environment
 * comes in as a function, so a caller can supply its own values.
 */
#include "platform/user_dirs.hpp"

#include <cstdlib>
#include <fstream>
#include <map>
#include <system_error>

namespace corvane::platform {
namespace fs = std::filesystem;

EnvLookup process_env() {
  return [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
  };
}

std::optional<fs::path> parse_user_dir_value(std::string_view raw, const fs::path& home) {
  while (!raw.empty() && (raw.front() == ' ' || raw.front() == '\t')) raw.remove_prefix(1);
  if (raw.empty() || raw.front() != '"') return std::nullopt;
  raw.remove_prefix(1);
  std::string value;
  bool closed = false;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '\\' && i + 1 < raw.size()) {
      // A backslash takes the next character as it stands, so \" adds a quote instead of ending
      // the value.
      value += raw[++i];
    } else if (c == '"') {
      closed = true;
      break;
    } else {
      value += c;
    }
  }
  if (!closed) return std::nullopt;
  if (value.starts_with("$HOME")) {
    std::string_view rest = std::string_view(value).substr(5);
    if (!rest.empty() && rest.front() != '/') return std::nullopt;  // "$HOMEX" is not home
    if (home.empty()) return std::nullopt;
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    // The leading slashes had to go: home / "/Music" would yield "/Music" and lose home.
    // "$HOME//Music" gives home/Music.
    return rest.empty() ? home : home / std::string(rest);
  }
  if (value.empty() || value.front() != '/') return std::nullopt;
  return fs::path(value);
}

namespace {

fs::path normal(const fs::path& p) {
  fs::path n = p.lexically_normal();
  // "/home/u/" and "/home/u" are the same folder.
  if (n.has_relative_path() && !n.has_filename()) n = n.parent_path();
  return n;
}

// Compares the spelling first, then the paths with symlinks resolved; if either cannot be
// resolved, they count as different.
bool same_folder(const fs::path& a, const fs::path& b) {
  if (normal(a) == normal(b)) return true;
  std::error_code ea, eb;
  fs::path ca = fs::weakly_canonical(a, ea), cb = fs::weakly_canonical(b, eb);
  return !ea && !eb && normal(ca) == normal(cb);
}

}  // namespace

std::optional<fs::path> usable_user_dir(const std::optional<fs::path>& dir, const fs::path& home) {
  if (!dir || dir->empty() || !dir->is_absolute()) return std::nullopt;
  if (same_folder(*dir, "/")) return std::nullopt;
  if (!home.empty() && same_folder(*dir, home)) return std::nullopt;
  // The result keeps its symlinks; the resolved form serves the comparison only.
  return normal(*dir);
}

UserDirs read_user_dirs(const EnvLookup& env) {
  fs::path home;
  if (auto h = env("HOME"); h && !h->empty() && h->front() == '/') home = *h;
  fs::path config;
  if (auto x = env("XDG_CONFIG_HOME"); x && !x->empty() && x->front() == '/') {
    config = *x;
  } else if (!home.empty()) {
    config = home / ".config";
  }

  std::map<std::string, std::optional<fs::path>, std::less<>> found;
  if (!config.empty()) {
    std::ifstream in(config / "user-dirs.dirs");
    std::string line;
    while (in && std::getline(in, line)) {
      std::string_view l(line);
      while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
      if (l.empty() || l.front() == '#') continue;
      auto eq = l.find('=');
      if (eq == std::string_view::npos) continue;
      std::string name(l.substr(0, eq));
      while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
      // A later line for the same name replaces the earlier one, and an unparsable value is stored
      // as nullopt, not skipped.
      found[name] = parse_user_dir_value(l.substr(eq + 1), home);
    }
  }
  // A folder neither the file nor the environment names is the XDG default
  // under home: a home without the file (no xdg-user-dirs run yet) can still save.
  auto pick = [&](const char* name, const char* fallback) -> std::optional<fs::path> {
    // A name present in the file settles the matter: an unusable value there makes the folder
    // absent, with no fallback to the environment or the default.
    if (auto it = found.find(name); it != found.end()) return usable_user_dir(it->second, home);
    if (auto v = env(name); v && !v->empty()) return usable_user_dir(fs::path(*v), home);
    if (home.empty()) return std::nullopt;
    return usable_user_dir(home / fallback, home);
  };
  return UserDirs{pick("XDG_DOWNLOAD_DIR", "Downloads"), pick("XDG_DOCUMENTS_DIR", "Documents"),
                  pick("XDG_DESKTOP_DIR", "Desktop")};
}

}  // namespace corvane::platform
