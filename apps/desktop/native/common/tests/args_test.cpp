/*
 * Checks how Fields reads typed values out of JSON arguments and words its errors, and which
 * strings plain_text() accepts. The exact messages are compared, so changing a text in one style
 * breaks the test.
 */
#include "common/args.hpp"

#include <gtest/gtest.h>

namespace corvane::args {
namespace {
using json = nlohmann::ordered_json;

// One fault, three families' words: the texts each family's callers match.
TEST(Fields, EachStyleWordsTheSameFaultsItsOwnWay) {
  // Each key holds a wrong type or range: a string for a boolean, a negative number for a whole
  // one, a number for a string. The key `gone` is left out on purpose.
  const json bad = {{"flag", "yes"}, {"n", -1}, {"name", 5}};
  struct Case {
    Style style;
    std::string missing, flag, whole, name, not_object;
  };
  const Case cases[] = {
      {Style::Framework, "invalid args `gone` for command `cmd`: missing required key gone",
       "invalid args `flag` for command `cmd`: expected a boolean, found a string",
       "invalid args `n` for command `cmd`: expected a non-negative integer, found a negative integer",
       "invalid args `name` for command `cmd`: expected a string, found an integer",
       "invalid args `flag` for command `cmd`: the arguments must be a JSON object, found an array"},
      {Style::Options, "missing field `gone`", "`flag` must be a boolean, found a string",
       "`n` must be a non-negative integer, found a number", "`name` must be a string, found a number",
       "expected an object, found an array"},
      {Style::Capture, "missing field `gone`", "`flag` must be true or false", "`n` must be a whole number",
       "`name` must be a text", "the arguments must be an object"},
  };
  for (const auto& c : cases) {
    const Fields f(bad, c.style, "cmd");
    EXPECT_EQ(f.required("gone").error(), c.missing);
    EXPECT_EQ(f.boolean("flag").error(), c.flag);
    EXPECT_EQ(f.whole("n").error(), c.whole);
    EXPECT_EQ(f.string("name").error(), c.name);
    EXPECT_EQ(Fields(json::array(), c.style, "cmd").boolean("flag").error(), c.not_object);
  }
}

TEST(Fields, OptionalFieldsBoundsAndNestedNames) {
  // The key `none` is present but null: find() still sees it, while the optional readers treat it
  // as absent.
  const json args = {{"none", nullptr}, {"slice", 99}, {"sub", {{"on", 1}}}, {"id", "a b"}};
  const Fields f(args, Style::Capture);
  EXPECT_EQ(f.optional("none"), nullptr);
  EXPECT_NE(f.find("none"), nullptr);
  EXPECT_FALSE(f.optional_string("none")->has_value());
  EXPECT_FALSE(f.optional_string("absent")->has_value());
  EXPECT_EQ(f.whole("slice", 100, 60'000).error(), "`slice` must lie between 100 and 60000");
  // Bounds are inclusive: 99 passes with an upper bound of 99, but is refused above for lying
  // below 100.
  EXPECT_EQ(*f.whole("slice", 1, 99), 99u);
  bool on = false;
  // The prefix given to the nested Fields appears in the message, and the number 1 does not pass
  // as a boolean.
  EXPECT_EQ(Fields(args["sub"], Style::Capture, {}, "sub.").flags({{"on", &on}}).error(),
            "`sub.on` must be true or false");
  auto no_blank = [](const std::string& t) { return t.find(' ') == std::string::npos; };
  EXPECT_EQ(f.text("id", "a word", no_blank).error(), "`id` must be a word");
  // A missing required text gets the same words as one the check refuses.
  EXPECT_EQ(f.text("absent", "a word", no_blank).error(), "`absent` must be a word");
  EXPECT_FALSE(f.optional_text("none", "a word", no_blank)->has_value());
}

TEST(PlainText, RefusesEmptyLongAndControlCharacters) {
  EXPECT_TRUE(plain_text("alsa_input.usb-mic", 512));
  EXPECT_TRUE(plain_text(std::string(512, 'a'), 512));
  // 513 characters is one over the limit of 512 that passes above; 0x7f is the delete character.
  for (const std::string& bad : {std::string(), std::string(513, 'a'), std::string("mic\nrm"), std::string("a\x7f")})
    EXPECT_FALSE(plain_text(bad, 512)) << bad;
}

}  // namespace
}  // namespace corvane::args
