#include <gtest/gtest.h>

#include <sstream>

#include "config/app_context.hpp"

namespace corvane::config {
namespace {

std::vector<std::string> directives(const std::string& policy) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at <= policy.size()) {
    auto end = policy.find("; ", at);
    out.push_back(policy.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 2;
  }
  return out;
}

TEST(AppContext, IdentityPackageAndIcon) {
  auto ctx = build_app_context({7});
  EXPECT_EQ(ctx.config.identity.product_name, "Corvane");
  EXPECT_EQ(ctx.config.identity.version, "2.1.0");
  EXPECT_EQ(ctx.config.identity.identifier, "com.corvane.desktop");
  EXPECT_EQ(ctx.package.name, "Corvane");
  EXPECT_EQ(ctx.package.version, (SemVer{2, 1, 0}));
  EXPECT_EQ(ctx.default_window_icon.width, 32);
  EXPECT_EQ(ctx.default_window_icon.height, 32);
  EXPECT_EQ(ctx.default_window_icon.rgba.size(), 4096u);
  EXPECT_EQ(ctx.assets.key, 7u);
  EXPECT_EQ(ctx.config.build.frontend_dist, "../dist");
  EXPECT_EQ(ctx.config.build.dev_url_parsed.host, "localhost");
  EXPECT_EQ(ctx.config.bundle.icons.size(), 5u);
}

TEST(AppContext, TheMainWindow) {
  auto ctx = build_app_context({});
  ASSERT_EQ(ctx.config.windows.size(), 1u);
  const auto& w = ctx.config.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_TRUE(w.create);
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Corvane");
  EXPECT_EQ(w.width, 1280);
  EXPECT_EQ(w.height, 800);
  EXPECT_FALSE(w.center);
  EXPECT_TRUE(w.decorations);
  EXPECT_FALSE(w.drag_drop_enabled);
  EXPECT_FALSE(w.zoom_hotkeys_enabled);
  EXPECT_FALSE(w.use_https_scheme);
  EXPECT_TRUE(w.resizable && w.maximizable && w.minimizable && w.closable && w.focus && w.visible);
  EXPECT_FALSE(w.fullscreen || w.maximized || w.always_on_top || w.skip_taskbar || w.transparent);
  EXPECT_FALSE(w.x || w.y || w.min_width || w.max_width || w.user_agent || w.devtools);
}

TEST(AppContext, ThePolicies) {
  auto ctx = build_app_context({});
  auto release = directives(ctx.config.security.release_policy);
  ASSERT_EQ(release.size(), 12u);
  EXPECT_EQ(release[0], "default-src 'self'");
  EXPECT_EQ(release[1], "script-src 'self' 'wasm-unsafe-eval'");
  EXPECT_EQ(release[6], "connect-src 'self' ipc: http://ipc.localhost https: wss:");
  EXPECT_EQ(release[11], "frame-ancestors 'none'");

  auto dev = directives(ctx.config.security.development_policy);
  ASSERT_EQ(dev.size(), 11u);
  int differences = 0;
  for (std::size_t i = 0; i < dev.size(); ++i)
    if (dev[i] != release[i]) ++differences;
  EXPECT_EQ(differences, 2);  // script-src and connect-src; frame-ancestors is gone
  EXPECT_EQ(dev[1], "script-src 'self' 'unsafe-inline' 'unsafe-eval'");
  EXPECT_EQ(dev[6], "connect-src 'self' ipc: http://ipc.localhost https: wss: ws://localhost:* http://localhost:*");
}

TEST(AppContext, TheSettingsBlocks) {
  auto ctx = build_app_context({});
  ASSERT_EQ(ctx.config.plugins.size(), 2u);
  EXPECT_EQ(ctx.config.plugins[0].first, "deep-link");
  EXPECT_EQ(ctx.config.plugins[1].first, "updater");
  EXPECT_EQ(ctx.config.plugin("deep-link")->dump(), R"({"desktop":{"schemes":["corvane"]}})");
  const auto& updater = *ctx.config.plugin("updater");
  std::vector<std::string> keys;
  for (auto it = updater.begin(); it != updater.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"endpoints", "pubkey", "windows"}));
  ASSERT_EQ(updater["endpoints"].size(), 1u);
  auto endpoint = updater["endpoints"][0].get<std::string>();
  EXPECT_EQ(endpoint.rfind("https://", 0), 0u);
  EXPECT_EQ(endpoint.substr(endpoint.rfind('/')), "/latest.json");
  EXPECT_EQ(updater["pubkey"].get<std::string>().size(), 152u);
  EXPECT_EQ(updater["windows"].dump(), R"({"installMode":"passive"})");
}

TEST(SemVer, ParsesOnlyPlainVersions) {
  EXPECT_EQ(parse_semver("10.0.3"), (SemVer{10, 0, 3}));
  for (auto bad : {"", "2.1", "2.1.0.0", "2.01.0", "a.b.c", "2.1.-1", "2..1"}) EXPECT_FALSE(parse_semver(bad)) << bad;
}

}  // namespace
}  // namespace corvane::config
