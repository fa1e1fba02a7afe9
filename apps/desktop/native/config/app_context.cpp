/*
 * Assembles the application's built-in configuration in code: identity, main window, content
 * policies and plugin settings. build_app_context() fills a BuiltInConfig, then moves it into the
 * context with the given assets, the command authority and the icon. The release policy is
 * extended on the way if a local service origin was compiled in and passes the loopback check.
 */
#include "config/app_context.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#ifndef CORVANE_LOCAL_SERVICE_ORIGIN
#define CORVANE_LOCAL_SERVICE_ORIGIN ""
#endif

namespace corvane::config {

// The bytes of window_icon.png, compiled in by the build.
const std::vector<std::uint8_t>& window_icon_png();

const char* const kLocalServiceOrigin = CORVANE_LOCAL_SERVICE_ORIGIN;

namespace {
constexpr const char* kUpdateEndpoint = "https://releases.corvane.example/latest.json";
// The base64 of the minisign public-key file that update packages must be
// signed with (key id E8315E9EE2AE20AC; made and used with corvane-update-keys).
constexpr const char* kUpdaterPublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgRTgzMTVFOUVFMkFFMjBBQwpSV1NzSUs3aW5sNHg2SHduV1ZtWlQ1aE50Tit0"
    "RC9KL3pnNHZkM0p3dTdLdlNFc3lleVpwK25vaAo=";

fw::WindowSettings main_window(const std::string& title) {
  fw::WindowSettings w;
  w.label = "main";
  w.create = true;
  w.url = "index.html";
  w.title = title;
  w.width = 1280;
  w.height = 800;
  w.center = false;
  w.resizable = w.maximizable = w.minimizable = w.closable = true;
  w.fullscreen = w.maximized = false;
  w.focus = w.focusable = w.visible = true;
  w.decorations = true;
  w.shadow = true;
  w.transparent = false;
  w.always_on_bottom = w.always_on_top = w.visible_on_all_workspaces = w.content_protected = w.skip_taskbar = false;
  w.drag_drop_enabled = false;
  w.zoom_hotkeys_enabled = false;
  w.use_https_scheme = false;
  w.incognito = w.browser_extensions_enabled = w.javascript_disabled = false;
  w.allow_link_preview = w.general_autofill_enabled = true;
  w.accept_first_mouse = w.disable_input_accessory_view = false;
  w.title_bar_style = "Overlay";
  w.hidden_title = true;
  return w;
}

}  // namespace

// A linear search by exact name, null if there is none. The pointer refers into `plugins`, so it
// is valid only while that list is unchanged.
const nlohmann::ordered_json* BuiltInConfig::plugin(std::string_view name) const {
  for (const auto& [n, v] : plugins)
    if (n == name) return &v;
  return nullptr;
}

namespace {
bool is_loopback_http_origin(std::string_view origin) {
  for (std::string_view host : {"http://127.0.0.1:", "http://localhost:"}) {
    if (origin.rfind(host, 0) != 0) continue;
    auto port = origin.substr(host.size());
    unsigned value = 0;
    auto [ptr, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // The order matters: an empty port already fails in from_chars, so port[0] is not read then.
    return ec == std::errc() && ptr == port.data() + port.size() && port[0] != '0' && value <= 65535;
  }
  return false;
}
}  // namespace

std::string policy_with_local_service(std::string_view policy, std::string_view origin) {
  std::string out(policy);
  if (!is_loopback_http_origin(origin)) return out;
  for (std::string_view name : {"connect-src ", "img-src ", "media-src "}) {
    // Searched anew for each name, since every insertion shifts the positions after it.
    auto at = out.find(name);
    // The name must start the policy or follow a space, so the tail of a longer name does not
    // match.
    if (at == std::string::npos || (at != 0 && out[at - 1] != ' ')) continue;
    auto end = out.find(';', at);
    // The last directive may have no closing semicolon; its sources then go at the end.
    if (end == std::string::npos) end = out.size();
    std::string added = " " + std::string(origin);
    // The stand-in's collaboration server answers WebSockets on the same port.
    if (name == "connect-src ") added += " ws://" + std::string(origin.substr(origin.find("//") + 2));
    out.insert(end, added);
  }
  return out;
}

AppContext build_app_context(assets::AssetTable assets) {
  BuiltInConfig config;
  config.identity = {kProductName, kVersion, kIdentifier};
  // Reads the product name from the identity, which must therefore be set first.
  config.windows.push_back(main_window(config.identity.product_name));
  // Only the release policy is extended; the development one is used as it is.
  config.security = {policy_with_local_service(kReleasePolicy, kLocalServiceOrigin), kDevelopmentPolicy};
  nlohmann::ordered_json deep_link;
  deep_link["desktop"]["schemes"] = {"corvane"};
  nlohmann::ordered_json updater;
  updater["endpoints"] = {kUpdateEndpoint};
  updater["pubkey"] = kUpdaterPublicKey;
  updater["windows"]["installMode"] = "passive";
  config.plugins.emplace_back("deep-link", std::move(deep_link));
  config.plugins.emplace_back("updater", std::move(updater));

  AppContext context;
  context.config = std::move(config);
  context.assets = std::move(assets);
  context.command_authority =
      std::make_shared<const permissions::CommandAuthority>(permissions::build_command_authority());
  context.default_window_icon.png = window_icon_png();
  return context;
}

}  // namespace corvane::config
