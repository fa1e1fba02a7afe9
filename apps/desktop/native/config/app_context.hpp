#pragma once
// The built-in configuration: constants compiled into the program, built
// once at start on the configuration thread and read-only afterwards.
#include <cstdint>
#include <optional>
#include <string_view>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/assets/assets.hpp"
#include "config/command_authority.hpp"
#include "framework/window.hpp"

namespace corvane::config {

inline constexpr const char* kProductName = "Corvane";
inline constexpr const char* kVersion = "2.1.0";
inline constexpr const char* kIdentifier = "com.corvane.desktop";

// The policy delivered with every page of the shipped program.
inline constexpr const char* kReleasePolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob: https:; media-src 'self' blob: data: https:; font-src 'self' data:; "
    "connect-src 'self' ipc: http://ipc.localhost https: wss:; frame-src 'self'; worker-src 'self' blob:; "
    "object-src 'none'; base-uri 'self'; frame-ancestors 'none'";

// The policy of pages served by the development server.
inline constexpr const char* kDevelopmentPolicy =
    "default-src 'self'; script-src 'self' 'unsafe-inline' 'unsafe-eval'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob: https:; media-src 'self' blob: data: https:; font-src 'self' data:; "
    "connect-src 'self' ipc: http://ipc.localhost https: wss: ws://localhost:* http://localhost:*; "
    "frame-src 'self'; worker-src 'self' blob:; object-src 'none'; base-uri 'self'";

struct Identity {
  std::string product_name;
  std::string version;
  std::string identifier;
};

struct SecurityConfig {
  std::string release_policy;
  std::string development_policy;
  bool extend_served_policies = true;  // pages gain script hashes and nonces
};

struct ParsedUrl {
  std::string scheme;
  std::string host;
  std::uint16_t port = 0;
  std::string path;
};

struct BuildConfig {
  std::string dev_url;
  ParsedUrl dev_url_parsed;
  std::string frontend_dist;
};

struct PackagingConfig {
  std::vector<std::string> icons;
};

struct BuiltInConfig {
  Identity identity;
  std::vector<fw::WindowSettings> windows;
  SecurityConfig security;
  BuildConfig build;
  PackagingConfig bundle;
  // Settings blocks by facility name, in order: deep-link, updater.
  std::vector<std::pair<std::string, nlohmann::ordered_json>> plugins;

  const nlohmann::ordered_json* plugin(std::string_view name) const;
};

struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  bool operator==(const SemVer&) const = default;
};

struct PackageInfo {
  std::string name;
  SemVer version;
};

// 32 by 32 pixels, RGBA, rows from the top.
struct WindowIcon {
  int width = 32;
  int height = 32;
  std::vector<std::uint8_t> rgba;
};

struct AppContext {
  BuiltInConfig config;
  PackageInfo package;
  WindowIcon default_window_icon;
  CommandAuthority command_authority;
  assets::AssetTable assets;
};

AppContext build_app_context(assets::AssetTable assets);

// A build made to run against a service on this machine names its origin
// ("http://127.0.0.1:PORT" or "http://localhost:PORT"); empty otherwise.
extern const char* const kLocalServiceOrigin;

// `policy` with `origin` added to connect-src, img-src and media-src, so the
// pages may reach a service on the loopback. Anything but a plain http
// loopback origin leaves the policy as it is.
std::string policy_with_local_service(std::string_view policy, std::string_view origin);

// "major.minor.patch" with decimal parts; none otherwise.
std::optional<SemVer> parse_semver(std::string_view text);
// "scheme://host[:port][/path]"; none otherwise.
std::optional<ParsedUrl> parse_url(std::string_view text);

}  // namespace corvane::config
