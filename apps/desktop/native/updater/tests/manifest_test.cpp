/*
 * Checks how an update manifest is read from JSON and how a package is chosen from it. Most tests
 * are tables: each row changes one thing in a small valid manifest, parses it, and compares the
 * fields or the kind of error. Package selection is then tried on parsed manifests with and
 * without a platforms object. The date check is also tested directly, since the parser's own
 * tables hold only one good and one bad date.
 */
#include "updater/manifest.hpp"

#include <gtest/gtest.h>

using corvane::updater::ErrorKind;
using corvane::updater::is_rfc3339;
using corvane::updater::parse_manifest;
using corvane::updater::select_package;
using nlohmann::json;

namespace {
// The smallest manifest that parses without platforms; removing any one of its three fields makes
// it invalid, as the refusal table shows.
json base() { return json{{"version", "2.2.0"}, {"url", "https://updates.example/p.bin"}, {"signature", "c2ln"}}; }
}  // namespace

TEST(Manifest, ReadsTheFields) {
  struct Case {
    const char* name;
    json body;
    std::string version;
    std::optional<std::string> notes;
  };
  // Takes the manifest by value, so each row edits its own copy and no change leaks into the next.
  auto with = [](json j, const char* key, json v) {
    j[key] = std::move(v);
    return j;
  };
  auto named = base();
  named.erase("version");
  named["name"] = "v2.3.0";
  // Every leading v is dropped, not just one: "vv2.2.0-rc.1+b5" gives "2.2.0-rc.1+b5", with
  // pre-release and build parts kept. Null notes count as absent.
  const Case cases[] = {
      {"plain", base(), "2.2.0", std::nullopt},
      {"leading v", with(base(), "version", "v2.2.0"), "2.2.0", std::nullopt},
      {"several v", with(base(), "version", "vv2.2.0-rc.1+b5"), "2.2.0-rc.1+b5", std::nullopt},
      {"name instead of version", named, "2.3.0", std::nullopt},
      {"notes", with(base(), "notes", "Fixes."), "2.2.0", "Fixes."},
      {"null notes", with(base(), "notes", nullptr), "2.2.0", std::nullopt},
      {"pub_date", with(base(), "pub_date", "2025-03-04T09:05:07.123+01:00"), "2.2.0", std::nullopt},
      {"unknown fields", with(base(), "extra", json::array({1, 2})), "2.2.0", std::nullopt},
  };
  for (const auto& c : cases) {
    auto m = parse_manifest(c.body);
    // The assertion has to come before m-> is used, because a failed parse holds an error and no
    // manifest.
    ASSERT_TRUE(m.ok()) << c.name << ": " << m.error().text;
    EXPECT_EQ(m->version.to_string(), c.version) << c.name;
    EXPECT_EQ(m->notes, c.notes) << c.name;
  }
}

TEST(Manifest, RefusesWrongShapes) {
  auto without = [](json j, const char* key) {
    j.erase(key);
    return j;
  };
  auto with = [](json j, const char* key, json v) {
    j[key] = std::move(v);
    return j;
  };
  // Has neither url nor signature at the top level, and its only platform entry lacks a signature,
  // so nothing complete is left to install.
  json platforms_only = {{"version", "2.2.0"}, {"platforms", {{"linux-x86_64", {{"url", "https://u.example/x"}}}}}};
  // A wrong type is refused even in the optional notes and pub_date fields; they may be missing
  // but not malformed. "v" fails because nothing remains once the prefix is gone.
  const std::pair<const char*, json> cases[] = {
      {"not an object", json::array()},
      {"no version", without(base(), "version")},
      {"version not a string", with(base(), "version", 220)},
      {"version not semver", with(base(), "version", "2.2")},
      {"only v", with(base(), "version", "v")},
      {"notes not a string", with(base(), "notes", 5)},
      {"pub_date not RFC 3339", with(base(), "pub_date", "4 March 2025")},
      {"no signature without platforms", without(base(), "signature")},
      {"no url without platforms", without(base(), "url")},
      {"url not a URL", with(base(), "url", "not a url")},
      {"platforms not an object", with(base(), "platforms", "linux")},
      {"platform entry without signature", platforms_only},
  };
  for (const auto& [name, body] : cases) {
    auto m = parse_manifest(body);
    ASSERT_FALSE(m.ok()) << name;
    EXPECT_EQ(m.error().kind, ErrorKind::InvalidManifest) << name;
  }
}

TEST(Manifest, PicksTheFirstPlatformKeyPresent) {
  json m = {{"version", "2.2.0"},
            {"platforms",
             {{"linux-x86_64", {{"url", "https://u.example/plain"}, {"signature", "a"}}},
              {"linux-x86_64-bin", {{"url", "https://u.example/bin"}, {"signature", "b"}}},
              {"darwin-x86_64", {{"url", "https://u.example/mac"}, {"signature", "c"}}}}}};
  auto parsed = parse_manifest(m);
  ASSERT_TRUE(parsed.ok()) << parsed.error().text;
  // The order of the requested keys decides, not the order in the manifest: both Linux entries
  // exist, and the more specific key wins because it is asked for first.
  auto pick = select_package(*parsed, {"linux-x86_64-bin", "linux-x86_64"});
  ASSERT_TRUE(pick.ok());
  EXPECT_EQ(pick->url, "https://u.example/bin");
  // There is no -deb entry, so the search moves on to the plain key.
  pick = select_package(*parsed, {"linux-x86_64-deb", "linux-x86_64"});
  ASSERT_TRUE(pick.ok());
  EXPECT_EQ(pick->url, "https://u.example/plain");
  // With platforms present but no key matching, selection fails instead of taking some other
  // platform's package.
  auto none = select_package(*parsed, {"windows-x86_64-nsis", "windows-x86_64"});
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().kind, ErrorKind::TargetNotFound);

  // Without platforms the manifest's own address is used.
  auto own = select_package(*parse_manifest(base()), {"linux-x86_64"});
  ASSERT_TRUE(own.ok());
  EXPECT_EQ(own->url, "https://updates.example/p.bin");
}

TEST(Manifest, Rfc3339) {
  // Lowercase t and z are allowed, but an offset needs its colon and a fraction needs a digit. 29
  // February passes in 2024 and fails in 2025, a common year. Second 60 is accepted for leap
  // seconds without converting to UTC: 23:59:60-05:30 is 05:29:60 there, not the end of a day.
  const std::pair<const char*, bool> cases[] = {
      {"2025-03-04T09:05:07Z", true},
      {"2025-03-04t09:05:07z", true},
      {"2025-03-04T09:05:07.5Z", true},
      {"2024-02-29T00:00:00+14:00", true},
      {"2025-12-31T23:59:60-05:30", true},
      {"2025-02-29T00:00:00Z", false},
      {"2025-03-04 09:05:07Z", false},
      {"2025-03-04T09:05:07", false},
      {"2025-13-01T00:00:00Z", false},
      {"2025-03-04T24:00:00Z", false},
      {"2025-03-04T09:05:07.Z", false},
      {"2025-03-04T09:05:07+0100", false},
      {"2025-03-04", false},
      {"", false},
      {"2025-03-04T09:05:07Zjunk", false},
  };
  for (const auto& [text, ok] : cases) EXPECT_EQ(is_rfc3339(text), ok) << text;
}
