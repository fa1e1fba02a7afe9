/*
 * Tests the pop-out bridge with sinks and forwarders that stand in for the real delivery. Refused
 * calls are run from a table that pairs each input with its exact error text, and the recording
 * sink shows that nothing was sent. Accepted calls are compared with the full payload expected at
 * the main window. The last test skips the sink and passes its own forwarders, which lets it
 * produce a returned error and a thrown one.
 */
#include "popout/popout.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::popout {
namespace {

using nlohmann::json;

struct Sent {
  std::string label;
  std::string event;
  json payload;
};

// Keeps broadcasts apart from targeted sends, so a test can tell that an event went to one window
// and to no others. Each case builds a new sink, so records never carry over.
class RecordingSink : public EventSink {
 public:
  void emit_all(std::string_view event, const json& payload) override {
    all.push_back({"*", std::string(event), payload});
  }
  void emit_to(std::string_view label, std::string_view event, const json& payload) override {
    sent.push_back({std::string(label), std::string(event), payload});
  }
  void emit_all_bytes(std::string_view event, std::vector<std::uint8_t>) override {
    // The bytes are dropped; the entry alone is enough to fail a check that no broadcast took
    // place.
    all.push_back({"*", std::string(event), nullptr});
  }
  std::vector<Sent> sent;
  std::vector<Sent> all;
};

const json kSeek = {{"sessionId", "s1"}, {"timeMs", 1500}};

TEST(PopoutEmit, ChecksCallerThenEventThenPayloadAndSendsNothingOnFailure) {
  struct Case {
    std::string label;
    std::string event;
    json payload;
    std::string error;
  };
  const std::string not_popout = "' is not a pop-out window";
  const std::string not_allowed = "' is not an allowed pop-out mutation";
  const std::string not_object = "' payload must be a JSON object, so the verified sender can be stamped";
  // Matching is exact: a capital letter, a trailing blank or a prefix without its dash is enough
  // for refusal. The last five rows cover JSON null, an array, a string, a number and a boolean as
  // payload.
  const Case cases[] = {
      {"main", "cv:seek-request", kSeek, "popout_emit rejected: caller 'main" + not_popout},
      {"Panel-1-notes", "cv:seek-request", kSeek, "popout_emit rejected: caller 'Panel-1-notes" + not_popout},
      {"", "cv:seek-request", kSeek, "popout_emit rejected: caller '" + not_popout},
      {"panel", "cv:seek-request", kSeek, "popout_emit rejected: caller 'panel" + not_popout},
      // The caller is checked before the event.
      {"main", "cv:session-state", kSeek, "popout_emit rejected: caller 'main" + not_popout},
      {"panel-s1-notes", "cv:session-state", kSeek, "popout_emit rejected: 'cv:session-state" + not_allowed},
      {"panel-s1-notes", "cv:notes-insert", kSeek, "popout_emit rejected: 'cv:notes-insert" + not_allowed},
      {"panel-s1-notes", "cv:popout-hello", kSeek, "popout_emit rejected: 'cv:popout-hello" + not_allowed},
      {"panel-s1-notes", "cv:popout-goodbye", kSeek, "popout_emit rejected: 'cv:popout-goodbye" + not_allowed},
      {"panel-s1-notes", "CV:SEEK-REQUEST", kSeek, "popout_emit rejected: 'CV:SEEK-REQUEST" + not_allowed},
      {"panel-s1-notes", "cv:seek-request ", kSeek, "popout_emit rejected: 'cv:seek-request " + not_allowed},
      {"panel-s1-notes", "", kSeek, "popout_emit rejected: '" + not_allowed},
      {"panel-s1-notes", "cv:seek-request", nullptr, "popout_emit rejected: 'cv:seek-request" + not_object},
      {"panel-s1-notes", "cv:add-bookmark", json::array({1}), "popout_emit rejected: 'cv:add-bookmark" + not_object},
      {"panel-s1-notes", "cv:add-bookmark", "text", "popout_emit rejected: 'cv:add-bookmark" + not_object},
      {"panel-s1-notes", "cv:add-bookmark", 7, "popout_emit rejected: 'cv:add-bookmark" + not_object},
      {"panel-s1-notes", "cv:add-bookmark", true, "popout_emit rejected: 'cv:add-bookmark" + not_object},
  };
  for (const auto& c : cases) {
    RecordingSink sink;
    auto result = popout_emit(sink, c.label, c.event, c.payload);
    // ASSERT stops here on an unexpected success, because error() is read next.
    ASSERT_FALSE(result) << c.label << " " << c.event;
    EXPECT_EQ(result.error(), c.error);
    EXPECT_TRUE(sink.sent.empty());
    EXPECT_TRUE(sink.all.empty());
  }
}

TEST(PopoutEmit, ForwardsEveryAllowedEventToMainOnlyStampedWithTheCaller) {
  // The bare prefix "panel-" counts as a pop-out label, as nothing is required after it.
  for (const std::string label : {"panel-", "panel-s1-transcript", "panel-x"}) {
    for (auto event : kAllowedEvents) {
      RecordingSink sink;
      // The payload claims to come from "main"; the stamp must overwrite that and leave the nested
      // data alone.
      const json payload = {{"sessionId", "s1"}, {"sourceLabel", "main"}, {"extra", {{"nested", json::array({1, 2})}}}};
      ASSERT_TRUE(popout_emit(sink, label, event, payload)) << label << " " << event;
      ASSERT_EQ(sink.sent.size(), 1u);
      EXPECT_TRUE(sink.all.empty());
      EXPECT_EQ(sink.sent[0].label, "main");
      EXPECT_EQ(sink.sent[0].event, event);
      json expected = payload;
      expected["sourceLabel"] = label;
      EXPECT_EQ(sink.sent[0].payload, expected);
    }
  }
  // An empty object is still an object, so it is forwarded with the stamp as its single key.
  RecordingSink sink;
  ASSERT_TRUE(popout_emit(sink, "panel-s1-notes", "cv:add-bookmark", json::object()));
  EXPECT_EQ(sink.sent.at(0).payload, (json{{"sourceLabel", "panel-s1-notes"}}));
}

TEST(PopoutEmit, AFailedForwardNamesTheEventAndTheFrameworkError) {
  auto refusing = [](std::string_view, std::string_view, const json&) -> Result<void> {
    return fail("the main window is gone");
  };
  auto result = popout_emit(refusing, "panel-s1-notes", "cv:seek-request", kSeek);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "popout_emit: failed to forward 'cv:seek-request' to main: the main window is gone");

  auto throwing = [](std::string_view, std::string_view, const json& payload) -> Result<void> {
    (void)payload.dump();
    // Unlike the forwarder above, this one fails by throwing; the caller must still get an
    // ordinary failed result with the text of what().
    throw std::runtime_error("serialisation failed");
  };
  auto thrown = popout_emit(throwing, "panel-s1-notes", "cv:seek-request", kSeek);
  ASSERT_FALSE(thrown);
  EXPECT_EQ(thrown.error(), "popout_emit: failed to forward 'cv:seek-request' to main: serialisation failed");
}

}  // namespace
}  // namespace corvane::popout
