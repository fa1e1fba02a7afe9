/*
 * Pins the built-in configuration to exact values, so a deliberate change to one of them has to be
 * made here as well. Tests of the assembled result build a fresh context from a near-empty asset
 * table, while those of the local service origin call policy_with_local_service on the release
 * constant. Policies are split into directives before they are compared in detail, so that a
 * failure points at the one that changed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "config/app_context.hpp"

namespace corvane::config {
namespace {

// Splits on the exact separator "; ", so "a 1; b 2" gives "a 1" and "b 2". The last directive has
// no separator after it and is taken up to the end of the string.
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

TEST(AppContext, IdentityAndIcon) {
  // The 7 initialises the table's first member, key, and leaves its spans empty; finding it again
  // in ctx.assets shows that the table passed in is the one kept.
  auto ctx = build_app_context({7});
  EXPECT_EQ(ctx.config.identity.product_name, "Corvane");
  EXPECT_EQ(ctx.config.identity.version, "2.1.0");
  EXPECT_EQ(ctx.config.identity.identifier, "com.corvane.desktop");
  // A PNG image of 64 by 64 pixels: the signature, then the IHDR chunk.
  const auto& png = ctx.default_window_icon.png;
  // Stops the test here if the image is too short, because the reads below go up to byte 23.
  ASSERT_GT(png.size(), 24u);
  // Byte 0 of the signature is not a text character, so the comparison starts at byte 1.
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
  // The signature takes 8 bytes and the chunk length 4, which puts the chunk type at 12, the width
  // at 16 and the height at 20.
  EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
  auto be32 = [&](std::size_t at) { return png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3]; };
  EXPECT_EQ(be32(16), 64);
  EXPECT_EQ(be32(20), 64);
  EXPECT_EQ(ctx.assets.key, 7u);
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
  auto release = directives(kReleasePolicy);
  ASSERT_EQ(release.size(), 12u);
  EXPECT_EQ(release[0], "default-src 'self'");
  EXPECT_EQ(release[1], "script-src 'self' 'wasm-unsafe-eval'");
  EXPECT_EQ(release[6], "connect-src 'self' ipc: http://ipc.localhost https: wss:");
  EXPECT_EQ(release[11], "frame-ancestors 'none'");

  auto dev = directives(ctx.config.security.development_policy);
  // The development policy lacks only the last release directive, so equal indexes still name the
  // same directive and the loop stays within both lists.
  ASSERT_EQ(dev.size(), 11u);
  int differences = 0;
  for (std::size_t i = 0; i < dev.size(); ++i)
    if (dev[i] != release[i]) ++differences;
  EXPECT_EQ(differences, 2);  // script-src and connect-src; frame-ancestors is gone
  EXPECT_EQ(dev[1], "script-src 'self' 'unsafe-inline' 'unsafe-eval'");
  EXPECT_EQ(dev[6], "connect-src 'self' ipc: http://ipc.localhost https: wss: ws://localhost:* http://localhost:*");
}

TEST(AppContext, TheBuiltProgramCarriesTheReleasePolicyOrItsLocalServiceForm) {
  auto ctx = build_app_context({});
  // One expectation covers both kinds of build, since an empty origin returns the policy
  // unchanged; the next line then pins the plain build to the constant itself.
  EXPECT_EQ(ctx.config.security.release_policy, policy_with_local_service(kReleasePolicy, kLocalServiceOrigin));
  if (std::string_view(kLocalServiceOrigin).empty()) EXPECT_EQ(ctx.config.security.release_policy, kReleasePolicy);
}

TEST(AppContext, ALocalServiceOriginIsAddedWhereThePagesReachTheService) {
  // The ports include a single digit and 65535, the highest valid one.
  for (const char* origin : {"http://127.0.0.1:8787", "http://localhost:9", "http://127.0.0.1:65535"}) {
    SCOPED_TRACE(origin);
    auto release = directives(kReleasePolicy);
    auto local = directives(policy_with_local_service(kReleasePolicy, origin));
    ASSERT_EQ(local.size(), release.size());
    for (std::size_t i = 0; i < release.size(); ++i) {
      // The space after each name keeps the prefix from matching a longer directive name.
      bool widened = release[i].starts_with("connect-src ") || release[i].starts_with("img-src ") ||
                     release[i].starts_with("media-src ");
      std::string ws =
          release[i].starts_with("connect-src ") ? std::string(" ws://") + (std::strchr(origin, '/') + 2) : "";
      // Additions go at the end of a directive, the http origin before its ws form; all other
      // directives must stay identical.
      EXPECT_EQ(local[i], widened ? release[i] + " " + origin + ws : release[i]);
    }
  }
}

TEST(AppContext, AnythingButALoopbackHttpOriginLeavesTheReleasePolicy) {
  // The policy is one string, so an origin containing a space or ";" would bring in sources or
  // directives of its own. The other cases miss the accepted form by one detail, such as port 0, a
  // leading zero, 65536, https, another host or a trailing path.
  for (const char* origin : {"", "http://127.0.0.1", "http://127.0.0.1:", "http://127.0.0.1:0",
                             "http://127.0.0.1:08787", "http://127.0.0.1:65536", "https://127.0.0.1:8787",
                             "http://10.0.0.1:8787", "http://127.0.0.1.evil.example:80", "http://localhost:8787/api",
                             "http://127.0.0.1:8787; script-src *", "http://127.0.0.1:8787 https:", "*", "http:"}) {
    SCOPED_TRACE(origin);
    EXPECT_EQ(policy_with_local_service(kReleasePolicy, origin), kReleasePolicy);
  }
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
  // ordered_json iterates in insertion order, so this checks the order of the keys as well as
  // their names.
  EXPECT_EQ(keys, (std::vector<std::string>{"endpoints", "pubkey", "windows"}));
  ASSERT_EQ(updater["endpoints"].size(), 1u);
  auto endpoint = updater["endpoints"][0].get<std::string>();
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(endpoint.rfind("https://", 0), 0u);
  EXPECT_EQ(endpoint.substr(endpoint.rfind('/')), "/latest.json");
  EXPECT_EQ(updater["pubkey"].get<std::string>().size(), 152u);
  EXPECT_EQ(updater["windows"].dump(), R"({"installMode":"passive"})");
}

}  // namespace
}  // namespace corvane::config
