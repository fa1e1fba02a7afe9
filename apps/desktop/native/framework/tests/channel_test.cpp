/*
 * Checks that a page's channel reference, a prefix followed by a number, decodes to that id and
 * the calling window's label.
 */
#include <gtest/gtest.h>

#include "framework/channel.hpp"

namespace corvane::fw {
namespace {
using json = nlohmann::ordered_json;

TEST(Channel, DecodesThePagesChannelReference) {
  auto c = channel_arg("start_screen_recording", json{{"preview", "__CHANNEL__:42"}}, "preview", "main");
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c->id, 42u);
  EXPECT_EQ(c->window_label, "main");
  // The last text has 23 digits, more than a 64-bit id can hold.
  for (const json& bad : {json("__CHANNEL__:"), json("__CHANNEL__:4x"), json("42"), json(42), json(nullptr),
                          json("__CHANNEL__:99999999999999999999999")}) {
    EXPECT_FALSE(channel_arg("c", json{{"preview", bad}}, "preview", "main").ok()) << bad.dump();
  }
}

}  // namespace
}  // namespace corvane::fw
