/*
 * Works out the per-user folders from the environment on each call and moves folders from their
 * old places to the new ones. The folder functions share one lookup rule and pass an empty
 * optional on when no base is found. Moving goes from move_old_folders() through move_folder(),
 * which checks the source and makes the parent, to the recursive move_entry(). Failures are
 * gathered as text and do not stop the remaining moves.
 */
#include "common/paths.hpp"

#include <cstdlib>
#include <system_error>

namespace corvane::paths {
namespace fs = std::filesystem;

namespace {

// The XDG rule: a relative or empty variable is invalid and ignored.
std::optional<fs::path> xdg_base(const char* variable, const char* under_home) {
  if (const char* xdg = std::getenv(variable); xdg && *xdg == '/') return fs::path(xdg) / kIdentifier;
  if (const char* home = std::getenv("HOME"); home && *home == '/') return fs::path(home) / under_home / kIdentifier;
  return std::nullopt;
}

std::optional<fs::path> under(std::optional<fs::path> base, const fs::path& rest) {
  if (!base) return std::nullopt;
  return *base / rest;
}

std::string problem(const char* what, const fs::path& path, const std::error_code& ec) {
  return std::string(what) + " " + path.string() + ": " + ec.message();
}

// Copies `from` to the missing `to`, then removes `from`; a failed copy
// removes the partial copy and keeps `from` whole.
void copy_then_remove(const fs::path& from, const fs::path& to, std::vector<std::string>& problems) {
  // Only called when `to` was found missing, so the cleanup after a failed copy cannot delete
  // anything that was there before.
  std::error_code ec;
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (ec) {
    problems.push_back(problem("cannot copy", from, ec));
    std::error_code ignored;
    fs::remove_all(to, ignored);
    return;
  }
  fs::remove_all(from, ec);
  if (ec) problems.push_back(problem("cannot remove", from, ec));
}

// Renames when `to` is free, otherwise descends into two folders and does the same for each entry.
// Links are not followed on either side, so a link to a folder counts as a plain entry and is
// never merged into.
void move_entry(const fs::path& from, const fs::path& to, std::vector<std::string>& problems) {
  std::error_code ec;
  const auto target = fs::symlink_status(to, ec);
  // A missing target may be reported as an error too, but here it is the normal case that leads to
  // the rename.
  if (ec && ec != std::errc::no_such_file_or_directory) {
    problems.push_back(problem("cannot read", to, ec));
    return;
  }
  if (!fs::exists(target)) {
    fs::rename(from, to, ec);
    // A rename cannot cross file systems, so this one error falls back to copying.
    if (ec == std::errc::cross_device_link) {
      copy_then_remove(from, to, problems);
    } else if (ec) {
      problems.push_back(problem("cannot move", from, ec));
    }
    return;
  }
  // Both exist: only folders merge; a file already at the new place wins.
  if (!fs::is_directory(target) || !fs::is_directory(fs::symlink_status(from, ec))) return;
  for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec))
    move_entry(it->path(), to / it->path().filename(), problems);
  if (ec) problems.push_back(problem("cannot read", from, ec));
  std::error_code ignored;
  // Entries that stayed behind make this fail, which is expected and therefore not reported.
  fs::remove(from, ignored);  // only when empty
}

}  // namespace

std::optional<fs::path> app_data_dir() { return xdg_base("XDG_DATA_HOME", ".local/share"); }
std::optional<fs::path> app_cache_dir() { return xdg_base("XDG_CACHE_HOME", ".cache"); }
std::optional<fs::path> app_state_dir() { return xdg_base("XDG_STATE_HOME", ".local/state"); }
std::optional<fs::path> log_dir() { return under(app_state_dir(), "logs"); }
std::optional<fs::path> recordings_dir() { return under(app_data_dir(), "recordings"); }
std::optional<fs::path> web_data_dir() { return under(app_data_dir(), "webview/data"); }
std::optional<fs::path> web_cache_dir() { return under(app_cache_dir(), "webview"); }
std::optional<fs::path> old_log_dir() { return under(app_data_dir(), "logs"); }
std::optional<fs::path> old_web_cache_dir() { return under(app_data_dir(), "webview/cache"); }

std::vector<std::string> move_folder(const fs::path& from, const fs::path& to) {
  std::vector<std::string> problems;
  std::error_code ec;
  // The status of the link itself is read, so a link to a folder is left alone like a missing
  // source.
  const auto source = fs::symlink_status(from, ec);
  if (!fs::is_directory(source)) return problems;  // nothing of an earlier run
  // The rename needs an existing parent; `to` itself is not made, or every move would become a
  // merge.
  fs::create_directories(to.parent_path(), ec);
  if (ec) {
    problems.push_back(problem("cannot create", to.parent_path(), ec));
    return problems;
  }
  move_entry(from, to, problems);
  return problems;
}

std::vector<std::string> move_old_folders() {
  std::vector<std::string> problems;
  const std::pair<std::optional<fs::path>, std::optional<fs::path>> moves[] = {
      {old_log_dir(), log_dir()},
      {old_web_cache_dir(), web_cache_dir()},
  };
  for (const auto& [from, to] : moves) {
    // Both places coincide when, for example, XDG_DATA_HOME and XDG_STATE_HOME name the same
    // folder; then the logs are already in place.
    if (!from || !to || *from == *to) continue;
    for (auto& p : move_folder(*from, *to)) problems.push_back(std::move(p));
  }
  return problems;
}

std::optional<fs::path> installed_prefix(const fs::path& executable) {
  const fs::path bin = executable.parent_path();
  if (executable.empty() || bin.filename() != "bin") return std::nullopt;
  const fs::path prefix = bin.parent_path();
  std::error_code ec;
  // With the error code, an unreadable path counts as not installed instead of throwing.
  if (!fs::is_regular_file(prefix / "share" / "metainfo" / (std::string(kIdentifier) + ".metainfo.xml"), ec))
    return std::nullopt;
  return prefix;
}

std::optional<fs::path> installed_prefix() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return installed_prefix(exe);
}

}  // namespace corvane::paths
