/*
 * Pins down parse_version and the ordering of its results with two tables. Accepted texts must
 * also survive a round trip through to_string, and the ordering table is checked between
 * neighbours, in both directions.
 */
#include "updater/semver.hpp"

#include <gtest/gtest.h>

using corvane::updater::parse_version;

TEST(Semver, ParsesValidAndRefusesMalformed) {
  struct Case {
    const char* text;
    bool ok;
  };
  // 18446744073709551615 is 2^64-1, the largest number accepted; one more is refused instead of
  // wrapping to 0.
  const Case cases[] = {
      {"2.1.0", true},
      {"0.0.0", true},
      {"2.1.0-beta", true},
      {"2.1.0-beta.1+build.7", true},
      {"1.0.0+001", true},
      {"1.0.0-0A.is.legal", true},
      {"18446744073709551615.0.0", true},
      {"", false},
      {"2.1", false},
      {"2.1.0.4", false},
      {"02.1.0", false},
      {"2.1.0-", false},
      {"2.1.0+", false},
      {"2.1.0-beta..1", false},
      {"2.1.0-01", false},
      {"2.1.0-be ta", false},
      {" 2.1.0", false},
      {"v2.1.0", false},
      {"2.1.x", false},
      {"18446744073709551616.0.0", false},
      {"2.1.0-a_b", false},
  };
  for (const auto& c : cases) {
    auto v = parse_version(c.text);
    EXPECT_EQ(v.ok(), c.ok) << c.text;
    if (v.ok()) {
      // The text must come back unchanged, so build metadata such as +001 keeps its leading zeros.
      EXPECT_EQ(v->to_string(), c.text);
    }
  }
}

// Build metadata counts here, although SemVer precedence ignores it: 2.0.0 ranks below
// 2.0.0+build.1, and build.2 below build.10 because numeric parts compare as numbers, not as text.
TEST(Semver, OrdersByNumbersThenPreReleaseThenBuild) {
  // Each version ranks strictly below the next.
  const char* ascending[] = {
      "1.9.9",         "2.0.0-alpha",   "2.0.0-alpha.1", "2.0.0-alpha.beta",
      "2.0.0-beta",    "2.0.0-beta.2",  "2.0.0-beta.11", "2.0.0-rc.1",
      "2.0.0",         "2.0.0+build.1", "2.0.0+build.2", "2.0.0+build.10",
      "2.0.0+build.a", "2.0.1",         "2.1.0-beta",    "2.1.0",
      "2.1.1-beta",    "2.2.0",         "10.0.0",
  };
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    auto a = parse_version(ascending[i]);
    auto b = parse_version(ascending[i + 1]);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(*a < *b) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_TRUE(*b > *a) << ascending[i + 1] << " > " << ascending[i];
    EXPECT_TRUE(*a == *a);
  }
}
