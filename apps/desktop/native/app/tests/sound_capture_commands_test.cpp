// The native sound recorder through the command table: only `main` records,
// the microphone list, bad arguments answered plainly, and a recording that
// is closed whole in the recordings folder when its page reloads.
#include <gtest/gtest.h>

#include <thread>

#include "app/commands.hpp"
#include "app/tests/fixture.hpp"

namespace corvane {
namespace {
using fw::Answer;
using json = nlohmann::ordered_json;

// A fake recorder backend: it reports one microphone, counts live pipelines, and signals the end
// of a stream from a second thread, so closing a recording is tested with a callback that arrives
// from outside the calling thread.
struct FakeSoundFactory final : sound::SoundFactory {
  struct Pipeline final : sound::SoundPipeline {
    int* live;
    sound::SoundEvents* events;
    std::thread ender;
    Pipeline(int* l, sound::SoundEvents* e) : live(l), events(e) { ++*live; }
    ~Pipeline() override {
      // A cancelled recording may never have started the thread, hence the check; destroying a
      // joinable std::thread would terminate the program. Joining before the count drops means
      // `live` reaches 0 only after `ended` has returned.
      if (ender.joinable()) ender.join();
      --*live;
    }
    Result<void> start() override { return {}; }
    void pause() override {}
    void resume() override {}
    void end_stream() override {
      // The callbacks are copied into the thread, so it does not read the factory's `events` while
      // a later create replaces them.
      ender = std::thread([e = *events] { e.ended(); });
    }
  };
  int live = 0;
  sound::SoundEvents events;
  Result<sound::SourceList> list_sources() override {
    return sound::SourceList{{{"alsa_input.usb", "USB Mic", true}}, "alsa_input.usb"};
  }
  Result<std::unique_ptr<sound::SoundPipeline>> create(const sound::SoundConfig&, sound::SoundEvents e) override {
    events = std::move(e);
    return std::unique_ptr<sound::SoundPipeline>(std::make_unique<Pipeline>(&live, &events));
  }
};

class SoundCaptureCommands : public testing::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    auto& app = start();
    auto owned = std::make_unique<FakeSoundFactory>();
    factory = owned.get();
    auto& state = app.state<SoundCaptureState>();
    state.factory = std::move(owned);
    // Sends recordings to the test's own directory: "rec-1" becomes recordings/rec-1.webm below
    // it.
    state.app_data = [root = dir_]() -> Result<std::filesystem::path> { return root; };
  }
  FakeSoundFactory* factory = nullptr;
};

TEST_F(SoundCaptureCommands, OnlyMainRecordsAndBadArgumentsAreAnsweredPlainly) {
  const json args = {{"recordingId", "rec-1"}, {"sourceId", "alsa_input.usb"}, {"timesliceMs", 1000}};
  // The listing is refused as well, and with the guard's text although it is given a start's
  // arguments.
  for (const char* command : {"sound_capture_start", "list_audio_sources"}) {
    auto refused = call(command, args, "panel-s1-notes");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.value(), json(testing::guard_text("panel-s1-notes")));
  }
  EXPECT_EQ(factory->live, 0);
  // The id becomes a file name, so "../x" must be turned away before it can lead out of the
  // recordings folder.
  auto bad = call("sound_capture_start", {{"recordingId", "../x"}, {"timesliceMs", 1000}});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.value(), json("invalid args for command `sound_capture_start`: `recordingId` must be 1 to 80 ASCII "
                              "letters, digits or hyphens"));
  auto listed = call("list_audio_sources", json::object());
  ASSERT_TRUE(listed.ok());
  EXPECT_EQ(listed.value()["defaultSourceId"], "alsa_input.usb");
  // The old listing stays empty.
  EXPECT_EQ(call("list_audio_input_devices", json::object()).value(), json::array());

  auto started = call("sound_capture_start", args);
  ASSERT_TRUE(started.ok()) << started.value().dump();
  EXPECT_EQ(started.value()["mimeType"], "audio/webm;codecs=opus");
  // The file is there as soon as the start is answered, before the fake has delivered any sound.
  EXPECT_TRUE(std::filesystem::exists(dir_ / "recordings" / "rec-1.webm"));
  const auto h = started.value()["handle"];
  // Holding a valid handle is not enough; the calling window is checked on later commands too.
  EXPECT_FALSE(call("sound_capture_pause", {{"handle", h}}, "panel-s1-notes").ok());
  EXPECT_TRUE(call("sound_capture_pause", {{"handle", h}}).ok());
  EXPECT_TRUE(call("sound_capture_cancel", {{"handle", h}}).ok());
  // Cancelling deletes the file, unlike the page reload in the next test, which keeps it.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "recordings" / "rec-1.webm"));
  EXPECT_EQ(factory->live, 0);
}

TEST_F(SoundCaptureCommands, APageThatReloadsLeavesItsRecordingForRecovery) {
  // A null source is accepted, so a recording can start without naming a microphone.
  auto started = call("sound_capture_start", {{"recordingId", "rec-2"}, {"sourceId", nullptr}, {"timesliceMs", 1000}});
  ASSERT_TRUE(started.ok());
  auto& state = app_->state<ScreenRecorderState>();
  // `writing` lists the recordings whose files are still being written. The lock is a temporary
  // that ends with this statement, so the stop below can take it to remove the entry.
  EXPECT_EQ(state.writing.lock()->count("rec-2"), 1u);
  on_run_event(*app_, fw::RunEvent{fw::RunEvent::Kind::PageLoadStarted, std::nullopt, "main", {}});
  EXPECT_EQ(factory->live, 0);
  // Closed and handed back to the folder's commands; the file stays.
  EXPECT_TRUE(state.writing.lock()->empty());
  EXPECT_TRUE(std::filesystem::exists(dir_ / "recordings" / "rec-2.webm"));
}

}  // namespace
}  // namespace corvane
