#include "common/paths.hpp"

#include <cstdlib>

namespace corvane::paths {

std::optional<std::filesystem::path> app_data_dir() {
  // The XDG rule: a relative XDG_DATA_HOME is invalid and ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    return std::filesystem::path(xdg) / kIdentifier;
  }
  if (const char* home = std::getenv("HOME"); home && *home == '/') {
    return std::filesystem::path(home) / ".local" / "share" / kIdentifier;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> log_dir() {
  auto base = app_data_dir();
  if (!base) return std::nullopt;
  return *base / "logs";
}

std::optional<std::filesystem::path> recordings_dir() {
  auto base = app_data_dir();
  if (!base) return std::nullopt;
  return *base / "recordings";
}

}  // namespace corvane::paths
