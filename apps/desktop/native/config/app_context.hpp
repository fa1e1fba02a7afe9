#pragma once
// The built-in configuration: constants compiled into the program, built
// once at start on the configuration thread and read-only afterwards.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include <memory>
#include "embedded_ui/assets.hpp"
#include "framework/window.hpp"
#include "permissions/permissions.hpp"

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
};

struct BuiltInConfig {
  Identity identity;
  std::vector<fw::WindowSettings> windows;
  SecurityConfig security;
  // Settings blocks by facility name, in order: deep-link, updater.
  std::vector<std::pair<std::string, nlohmann::ordered_json>> plugins;

  const nlohmann::ordered_json* plugin(std::string_view name) const;
};

// The application icon as a PNG image (64 by 64 pixels), drawn at build time
// from packaging/com.corvane.desktop.svg.
struct WindowIcon {
  std::vector<std::uint8_t> png;
};

struct AppContext {
  BuiltInConfig config;
  WindowIcon default_window_icon;
  // The grant table, shared read-only by every check.
  std::shared_ptr<const permissions::CommandAuthority> command_authority;
  assets::AssetTable assets;
};

AppContext build_app_context(assets::AssetTable assets);

// A build made to run against a service on this machine names its origin
// ("http://127.0.0.1:PORT" or "http://localhost:PORT"); empty otherwise.
extern const char* const kLocalServiceOrigin;

// `policy` with `origin` added to connect-src, img-src and media-src, and its
// ws:// form to connect-src, so the pages may reach a service on the loopback. Anything but a plain http
// loopback origin leaves the policy as it is.
std::string policy_with_local_service(std::string_view policy, std::string_view origin);

}  // namespace corvane::config
