// The native screen capture through the command table: the guard, argument
// decoding, sound batches as bytes beside the arguments, slices as raw bytes,
// and the stops when the page reloads, its window goes or the program exits.
#include <gtest/gtest.h>

#include <cstring>

#include "app/commands.hpp"
#include "app/tests/fixture.hpp"

namespace corvane {
namespace {
using fw::Answer;
using json = nlohmann::ordered_json;

// A fake pipeline that counts itself in and out of the factory's `live`, so a test can tell that a
// capture's pipeline was really destroyed and not just told to stop.
struct Pipeline final : webm::CapturePipeline {
  // Both pointers lead into the Factory that made this pipeline, so the factory must outlive it:
  // the destructor still writes through `live`.
  int* live;
  std::vector<std::size_t>* audio;
  Pipeline(int* l, std::vector<std::size_t>* a) : live(l), audio(a) { ++*live; }
  ~Pipeline() override { --*live; }
  Result<void> start() override { return {}; }
  Result<void> pause() override { return {}; }
  Result<void> resume() override { return {}; }
  // Keeps only the number of floats in the batch, counted over all channels; the two integers are
  // dropped.
  void push_audio(std::vector<float> s, std::uint64_t, std::uint64_t) override { audio->push_back(s.size()); }
  void end_stream() override {}
};

// Hands out fake pipelines and keeps the event callbacks given to the newest one, so a test can
// play the encoder's part by calling `events.output` itself.
struct Factory final : webm::PipelineFactory {
  int live = 0;
  std::vector<std::size_t> audio;
  webm::PipelineEvents events;
  // Number 404 plays the window that has gone, whatever the kind of source; other numbers resolve
  // to an 800 by 600 window, the size the start command must report back.
  Result<webm::CaptureTarget> resolve(const recorder::CaptureSourceId& s) override {
    if (s.n == 404) return fail("no window window-404");
    return webm::CaptureTarget{webm::CaptureTarget::Kind::Window, s.n, 0, 0, 800, 600};
  }
  Result<std::unique_ptr<webm::CapturePipeline>> create(const webm::PipelineConfig&, webm::PipelineEvents e) override {
    events = std::move(e);
    return std::unique_ptr<webm::CapturePipeline>(std::make_unique<Pipeline>(&live, &audio));
  }
};

class ScreenCaptureCommands : public testing::AppFixture {
 protected:
  // The application has to be started before its state can be reached, and the fake factory has to
  // be in place before the first start command asks for a pipeline.
  void SetUp() override {
    AppFixture::SetUp();
    auto& app = start();
    auto owned = std::make_unique<Factory>();
    factory = owned.get();
    // The state owns the factory from here on; the raw `factory` pointer still reaches the same
    // object, since moving a unique_ptr does not move what it points to.
    app.state<ScreenCaptureState>().factory = std::move(owned);
  }
  // Routes a command with raw bytes beside its JSON arguments, then drains the host until the
  // answer is in. When draining ends without one, the caller gets a failure to assert on instead
  // of reading an empty result.
  Answer call_bytes(const std::string& command, json args, std::vector<std::uint8_t> bytes,
                    const std::string& label = "main") {
    fw::testing::Captured out;
    auto c = fw::testing::make_call(command, std::move(args), label, out);
    c.bytes = std::move(bytes);
    app_->route(std::move(c));
    host_->drain_until([&] { return out.done(); });
    return out.done() ? out.get() : Answer::failure("no answer");
  }
  // Starts a stereo capture at 48000 Hz and returns its handle. ASSERT cannot be used in a
  // function that returns a value, so a refused start is recorded as a failure and gives 0.
  std::uint64_t start_capture(const std::string& label = "main") {
    auto a = call("screen_capture_start",
                  {{"sourceId", "window-9"},
                   {"videoBitsPerSecond", 3110400},
                   {"timesliceMs", 1000},
                   {"audio", {{"sampleRate", 48000}, {"channels", 2}}}},
                  label);
    EXPECT_TRUE(a.ok()) << a.value().dump();
    return a.ok() ? a.value()["handle"].get<std::uint64_t>() : 0;
  }
  Factory* factory = nullptr;
};

TEST_F(ScreenCaptureCommands, OnlyMainMayRecordAndBadArgumentsAreAnsweredPlainly) {
  const json args = {{"sourceId", "window-9"}, {"videoBitsPerSecond", 1}, {"timesliceMs", 1000}, {"audio", nullptr}};
  auto refused = call("screen_capture_start", args, "panel-s1-notes");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.value(), json(testing::guard_text("panel-s1-notes")));
  // The guard has to refuse before any pipeline is made.
  EXPECT_EQ(factory->live, 0);

  struct Case {
    json args;
    std::string error;
  };
  // Each case fails at a different point: the id does not parse, the id parses but the factory
  // cannot resolve it, and a required field is absent. The factory's own text must appear behind
  // the command's prefix.
  const std::vector<Case> cases = {
      {{{"sourceId", "monitor-x"}, {"videoBitsPerSecond", 1}, {"timesliceMs", 1000}, {"audio", nullptr}},
       "Invalid capture source id: monitor-x"},
      {{{"sourceId", "window-404"}, {"videoBitsPerSecond", 1}, {"timesliceMs", 1000}, {"audio", nullptr}},
       "The capture source is not available: no window window-404"},
      {{{"sourceId", "window-9"}, {"timesliceMs", 1000}, {"audio", nullptr}},
       "invalid args for command `screen_capture_start`: missing field `videoBitsPerSecond`"},
  };
  for (const auto& c : cases) {
    auto a = call("screen_capture_start", c.args);
    ASSERT_FALSE(a.ok());
    EXPECT_EQ(a.value(), json(c.error));
  }
  // The very arguments refused for the panel pass for `main`, so the window label alone caused
  // that refusal.
  auto ok = call("screen_capture_start", args);
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok.value()["width"], 800);
  EXPECT_EQ(ok.value()["height"], 600);
}

// The desktop's own choice: a token that is not one never reaches the bus,
// and a desktop without a portal answers the page's "unsupported" case.
TEST_F(ScreenCaptureCommands, ThePortalChoiceRefusesBadTokensAndToldAMissingPortal) {
  // One token with path characters, one of plain letters but 300 long, one that is not a string
  // and one with a space: all get the same text, which does not repeat the token.
  for (const json& token : {json("../x"), json(std::string(300, 'a')), json(7), json("a b")}) {
    auto a = call("portal_capture_select", {{"restoreToken", token}});
    ASSERT_FALSE(a.ok());
    EXPECT_EQ(a.value(), json("invalid args for command `portal_capture_select`: restoreToken is not a restore token"))
        << token.dump();
  }
  const char* kept = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Copied before setenv, which may invalidate the pointer getenv returned; afterwards `kept` only
  // tells whether the variable was set.
  const std::string before = kept ? kept : "";
  const auto nowhere = dir_ / "no-bus";
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + nowhere.string()).c_str(), 1);
  auto missing = call("portal_capture_select", {{"restoreToken", nullptr}});
  // Put back before the assertions, because a failing ASSERT leaves the test at once and later
  // tests in this process would inherit the dead address. A variable that was unset is removed
  // again, not left empty.
  if (kept)
    setenv("DBUS_SESSION_BUS_ADDRESS", before.c_str(), 1);
  else
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.value()["kind"], "unsupported") << missing.value().dump();
  // This command words its failures as objects with a `kind`, so the wrong window shows as
  // "failed" here, not as the bare guard text.
  auto refused = call("portal_capture_select", json::object(), "panel-s1-notes");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.value()["kind"], "failed");
}

// Letting a choice go takes only a portal choice's id, or none for all.
TEST_F(ScreenCaptureCommands, ReleasingAChoiceTakesOnlyAPortalChoice) {
  // Well-formed ids of other kinds, portal ids without a number, and a value that is no string.
  for (const json& id : {json("monitor-1"), json("window-2"), json("portal-x"), json("portal"), json(3)}) {
    auto a = call("portal_capture_release", {{"sourceId", id}});
    ASSERT_FALSE(a.ok()) << id.dump();
    EXPECT_EQ(a.value(), json("invalid args for command `portal_capture_release`: sourceId is not a portal choice"));
  }
  // An empty array is refused although an empty object is accepted below: the arguments must be an
  // object even when nothing is named.
  EXPECT_FALSE(call("portal_capture_release", json::array()).ok());
  // No choice was made in this test, so letting go of an unknown "portal-7" must succeed too, with
  // a null answer.
  for (const json& args : {json{{"sourceId", "portal-7"}}, json{{"sourceId", nullptr}}, json::object()}) {
    auto a = call("portal_capture_release", args);
    ASSERT_TRUE(a.ok()) << args.dump() << " " << a.value().dump();
    EXPECT_EQ(a.value(), json(nullptr));
  }
  EXPECT_FALSE(call("portal_capture_release", json::object(), "panel-s1-notes").ok());
}

TEST_F(ScreenCaptureCommands, SoundTravelsAsBytesAndSlicesComeBackAsBytes) {
  const auto h = start_capture();
  // 4800 stereo frames are 9600 floats, or 38400 bytes, a tenth of a second at 48000 Hz. The
  // command answers in frames (4800) while the pipeline receives floats (9600).
  std::vector<float> samples(4800 * 2, 0.5f);
  std::vector<std::uint8_t> bytes(samples.size() * 4);
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  auto pushed = call_bytes("screen_capture_push_audio", {{"handle", h}, {"sequence", 0}}, bytes);
  ASSERT_TRUE(pushed.ok()) << pushed.value().dump();
  EXPECT_EQ(pushed.value()["accepted"], 4800);
  // Three bytes do not make up one float, so the batch is refused and must not reach the pipeline:
  // the list below still has a single entry.
  EXPECT_FALSE(call_bytes("screen_capture_push_audio", {{"handle", h}, {"sequence", 1}}, {1, 2, 3}).ok());
  EXPECT_EQ(factory->audio, (std::vector<std::size_t>{9600}));

  // The test speaks for the pipeline here. The second chunk's later time puts it beyond the first
  // slice, so slice 0 is complete and holds just the first three bytes.
  factory->events.output({1, 2, 3}, 0);
  factory->events.output({4}, 1'500'000'000);
  auto slice = call("screen_capture_take_slice", {{"handle", h}, {"index", 0}});
  ASSERT_TRUE(slice.ok());
  EXPECT_EQ(slice.kind(), Answer::Kind::Bytes);
  EXPECT_EQ(slice.data(), (std::vector<std::uint8_t>{1, 2, 3}));
  // A slice is handed out once; asking for the same index again fails.
  EXPECT_FALSE(call("screen_capture_take_slice", {{"handle", h}, {"index", 0}}).ok());
  EXPECT_FALSE(call("screen_capture_take_slice", {{"handle", h}, {"index", 0}}, "panel-s1-notes").ok());
  EXPECT_TRUE(call("screen_capture_cancel", {{"handle", h}}).ok());
  // Read straight after the answer, so cancelling must have destroyed the pipeline by the time it
  // replies.
  EXPECT_EQ(factory->live, 0);
}

TEST_F(ScreenCaptureCommands, ACaptureStopsWhenItsPageReloadsItsWindowGoesOrTheProgramExits) {
  using K = fw::RunEvent::Kind;
  struct Case {
    K kind;
    std::string label;
    bool stops;
  };
  // The reload of another window's page must leave the capture alone. An exit request carries no
  // label and stops it all the same.
  const std::vector<Case> cases = {{K::PageLoadStarted, "main", true},
                                   {K::PageLoadStarted, "panel-s1-notes", false},
                                   {K::WindowDestroyed, "main", true},
                                   {K::ExitRequested, "", true}};
  for (const auto& c : cases) {
    const auto h = start_capture();
    // Holds only if the round before left nothing running; a surviving pipeline would make this 2.
    ASSERT_EQ(factory->live, 1);
    // The handler is called directly and the count read right after it, so the stop must be
    // finished when it returns.
    on_run_event(*app_, fw::RunEvent{c.kind, std::nullopt, c.label, {}});
    EXPECT_EQ(factory->live, c.stops ? 0 : 1) << c.label;
    // The capture that was meant to survive is cancelled by hand, or it would still be live when
    // the next round starts its own. That the cancel succeeds also shows the handle was still
    // good.
    if (!c.stops) {
      ASSERT_TRUE(call("screen_capture_cancel", {{"handle", h}}).ok());
    }
  }
}

}  // namespace
}  // namespace corvane
