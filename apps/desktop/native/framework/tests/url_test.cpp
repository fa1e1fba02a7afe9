/*
 * Pins the rules of the address helpers with literal examples: which escapes decode, which texts
 * count as having a scheme, and where an origin or a path ends.
 */
#include <gtest/gtest.h>

#include "framework/url.hpp"

namespace corvane::fw {
namespace {

TEST(Url, PercentDecodingKeepsInvalidEscapes) {
  EXPECT_EQ(url::percent_decode("a%20b"), "a b");
  EXPECT_EQ(url::percent_decode("plugin%3Aevent%7Clisten"), "plugin:event|listen");
  // Neither escape is complete: 'z' is no hex digit and "%4" lacks its second digit, so both come
  // back unchanged.
  EXPECT_EQ(url::percent_decode("%zz%4"), "%zz%4");
  EXPECT_EQ(url::percent_decode("%"), "%");
  EXPECT_EQ(url::percent_decode(url::percent_encode("ü/ x|y")), "ü/ x|y");
}

TEST(Url, SchemesAndOrigins) {
  EXPECT_EQ(url::scheme_of("Corvane://session/abc"), "corvane");
  EXPECT_EQ(url::scheme_of("mailto:a@b"), "mailto");
  EXPECT_FALSE(url::scheme_of("corvane:"));
  EXPECT_FALSE(url::scheme_of("/tmp/x"));
  EXPECT_FALSE(url::scheme_of("1x://a"));
  EXPECT_FALSE(url::scheme_of("corvane://a b"));
  EXPECT_FALSE(url::scheme_of("--automation"));
  EXPECT_EQ(url::origin_of("cvapp://localhost/a/b?c#d"), "cvapp://localhost");
  EXPECT_EQ(url::origin_of("cvapp://LOCALHOST"), "cvapp://localhost");
  // The host is taken whole, so a longer name that begins with localhost gets an origin of its
  // own.
  EXPECT_EQ(url::origin_of("cvapp://localhost.evil/"), "cvapp://localhost.evil");
  EXPECT_FALSE(url::origin_of("mailto:a@b"));
  EXPECT_EQ(url::path_of("ipc://localhost/set_recording_active?x"), "/set_recording_active");
  EXPECT_EQ(url::path_of("cvapp://localhost"), "");
}

}  // namespace
}  // namespace corvane::fw
