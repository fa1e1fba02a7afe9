/*
 * Checks which command lines yield a link: exactly one argument with a configured scheme, returned
 * as it was typed.
 */
#include <gtest/gtest.h>

#include "framework/deep_link.hpp"

namespace corvane::fw {
namespace {

TEST(DeepLink, OnlyASingleLinkOfAConfiguredSchemeCounts) {
  const std::vector<std::string> schemes = {"corvane"};
  using Args = std::vector<std::string>;
  EXPECT_EQ(link_from_args({"/bin/corvane", "corvane://session/abc"}, schemes), "corvane://session/abc");
  // The scheme is matched without regard to case.
  EXPECT_EQ(link_from_args({"/bin/corvane", "CORVANE://session/abc"}, schemes), "CORVANE://session/abc");
  // No link, two links, a foreign scheme, an option, a scheme with nothing after the colon, and a
  // longer scheme that merely begins with the configured one.
  for (const Args& args : {Args{}, Args{"/bin/corvane"}, Args{"/bin/corvane", "corvane://a", "corvane://b"},
                           Args{"/bin/corvane", "https://example.com"}, Args{"/bin/corvane", "--automation"},
                           Args{"/bin/corvane", "corvane:"}, Args{"/bin/corvane", "corvanex://a"}}) {
    EXPECT_FALSE(link_from_args(args, schemes)) << args.size();
  }
  EXPECT_FALSE(link_from_args({"/bin/corvane", "corvane://a"}, {}));
}

}  // namespace
}  // namespace corvane::fw
