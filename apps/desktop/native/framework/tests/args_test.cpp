/*
 * Checks how single values are read out of a command's JSON arguments by key: which JSON types
 * each reader accepts, and that a refusal is an error text naming the command, the key and what
 * was found.
 */
#include <gtest/gtest.h>

#include "framework/args.hpp"
#include "framework/invoke.hpp"

namespace corvane::fw {
namespace {
using json = nlohmann::ordered_json;

TEST(Args, UnsignedAcceptsOnlyNonNegativeIntegers) {
  struct Case {
    json value;
    bool ok;
  };
  // 18446744073709551615 is the largest unsigned 64-bit value and must survive unchanged in kind.
  // 1.0 is refused although it is whole, because JSON holds it as a floating-point number.
  const Case cases[] = {{0, true},        {json(18446744073709551615ull), true},
                        {-1, false},      {1.5, false},
                        {1.0, false},     {1e30, false},
                        {"1", false},     {true, false},
                        {nullptr, false}, {json::array({1}), false}};
  for (const auto& c : cases) {
    auto r = args::unsigned64("cmd", json{{"n", c.value}}, "n");
    EXPECT_EQ(r.ok(), c.ok) << c.value.dump();
  }
}

TEST(Args, FailuresNameTheCommandAndTheKey) {
  auto missing = args::boolean("set_recording_active", json::object(), "active");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "invalid args `active` for command `set_recording_active`: missing required key active");
  auto wrong = args::boolean("set_recording_active", json{{"active", "true"}}, "active");
  EXPECT_EQ(wrong.error(),
            "invalid args `active` for command `set_recording_active`: expected a boolean, found a string");
  // Arguments that are not an object fail before the key is looked up.
  auto not_object = args::string("c", json::array(), "k");
  EXPECT_NE(not_object.error().find("must be a JSON object"), std::string::npos);
}

TEST(Args, StringListsRefuseOtherElements) {
  EXPECT_TRUE(args::string_list("c", json{{"k", json::array({"a", "b"})}}, "k").ok());
  EXPECT_TRUE(args::string_list("c", json{{"k", json::array()}}, "k").ok());
  // The second element is a number, and the error has to point at it by its index, counted from
  // zero.
  auto bad = args::string_list("c", json{{"k", json::array({"a", 2})}}, "k");
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().find("index 1"), std::string::npos);
  EXPECT_FALSE(args::string_list("c", json{{"k", "a"}}, "k").ok());
}

// A key whose value is null is present; only an absent key fails.
TEST(Args, AnyTakesNullAsPresent) {
  EXPECT_TRUE(args::any("c", json{{"k", nullptr}}, "k").ok());
  EXPECT_FALSE(args::any("c", json::object(), "k").ok());
}

}  // namespace
}  // namespace corvane::fw
