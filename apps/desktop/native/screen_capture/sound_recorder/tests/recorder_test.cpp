// The sound recorder's command logic over a fake pipeline: the file it
// claims in the recordings folder, the slices it writes and announces, the
// ends (stop, a device that goes, a failure), and its arguments.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "screen_capture/recorder/commands.hpp"
#include "screen_capture/recorder/files/tests/support.hpp"
#include "screen_capture/sound_recorder/recorder.hpp"
#include "screen_capture/webm_file/webm_file.hpp"

namespace corvane::sound {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
// Timestamps given to the output callback are in nanoseconds; 900 * kMs comes back as a durationMs
// of 900.
constexpr std::uint64_t kMs = 1'000'000;

// Keeps what is sent to one window through emit_to and drops broadcasts. The lock is needed
// because the fake's end_stream calls back from its own thread while the test thread may be
// reading.
class Sink final : public EventSink {
 public:
  struct Event {
    std::string to, name;
    nlohmann::json payload;
  };
  void emit_all(std::string_view, const nlohmann::json&) override {}
  void emit_all_bytes(std::string_view, std::vector<std::uint8_t>) override {}
  void emit_to(std::string_view label, std::string_view event, const nlohmann::json& payload) override {
    std::lock_guard l(m_);
    events_.push_back({std::string(label), std::string(event), payload});
  }
  // Returns copies in the order of arrival, so a test can hold the result without the lock while
  // more events come in.
  std::vector<Event> named(const std::string& name) {
    std::lock_guard l(m_);
    std::vector<Event> out;
    for (auto& e : events_)
      if (e.name == name) out.push_back(e);
    return out;
  }

 private:
  std::mutex m_;
  std::vector<Event> events_;
};

// Stands in for the audio pipeline. create keeps the recorder's callbacks in events, and the tests
// then play the muxer's part by calling them directly on the test thread. Only end_stream calls
// back from another thread.
struct Fake final : SoundFactory {
  struct Pipeline final : SoundPipeline {
    Fake* f;
    std::thread ender;
    explicit Pipeline(Fake* fake) : f(fake) { ++f->live; }
    ~Pipeline() override {
      // The thread must be joined before it is destroyed, or the program terminates. It also means
      // the recorder must not destroy the pipeline from inside the ended callback, where the
      // thread would be joining itself.
      if (ender.joinable()) ender.join();
      --f->live;
    }
    Result<void> start() override {
      if (f->start_error) return fail(*f->start_error);
      return {};
    }
    void pause() override { f->calls.push_back("pause"); }
    void resume() override { f->calls.push_back("resume"); }
    // Ends asynchronously: the call returns at once and the end arrives later, so stop has to wait
    // for it. Call it once per pipeline, since assigning over a thread that is still joinable
    // terminates the program.
    void end_stream() override {
      f->calls.push_back("end");
      // The muxer's last bytes, then the end, from the pipeline's thread.
      ender = std::thread([e = f->events] {
        // This chunk sets the length of every recording ended through end_stream: 2600 ms, against
        // the 2000 ms that feed reaches.
        e.output({0xA3, 0x81, 0x09}, 2'600 * kMs);
        e.ended();
      });
    }
  };
  Result<SourceList> list_sources() override {
    return SourceList{{{"alsa_input.usb-mic", "USB Mic", false}, {"alsa_input.pci-builtin", "Built-in", true}},
                      "alsa_input.pci-builtin"};
  }
  Result<std::unique_ptr<SoundPipeline>> create(const SoundConfig& c, SoundEvents e) override {
    // Each create replaces the config and callbacks of the one before, so events belongs to the
    // newest pipeline.
    config = c;
    events = std::move(e);
    return std::unique_ptr<SoundPipeline>(std::make_unique<Pipeline>(this));
  }
  // Read when the pipeline starts, so a test sets it before calling start. create still succeeds,
  // which leaves the recorder a pipeline to clean up.
  std::optional<std::string> start_error;
  SoundConfig config;
  SoundEvents events;
  // Written on the thread that calls the pipeline, not on the ender thread, so it has no lock.
  std::vector<std::string> calls;
  // Pipelines that exist now; 0 after a recording shows that the recorder let go of its pipeline.
  int live = 0;
};

Bytes header() {
  return {0x1A, 0x45, 0xDF, 0xA3, 0x84, 0x42, 0x82, 0x81, 'w',  0x18, 0x53, 0x80, 0x67,
          0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x15, 0x49, 0xA9, 0x66, 0x87,
          0x2A, 0xD7, 0xB1, 0x83, 0x0F, 0x42, 0x40, 0x16, 0x54, 0xAE, 0x6B, 0x80};
}
Bytes cluster() { return {0x1F, 0x43, 0xB6, 0x75, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xE7, 0x81, 0x00}; }

class SoundRecorder : public ::testing::Test {
 protected:
  // Each call builds a new Env over the same state. The file functions need that shared state to
  // know which recording is still being written.
  recorder::files::Env env() { return {state, app.resolver(), recorder::files::real_file_system()}; }
  StartRequest request(std::string id = "rec-1") {
    StartRequest r;
    r.owner = "main";
    r.recording_id = std::move(id);
    return r;
  }
  fs::path file(const std::string& id = "rec-1") { return app.recordings() / (id + ".webm"); }
  std::uint64_t start(SoundCaptureRecorder& rec, std::string id = "rec-1") {
    auto r = rec.start(request(std::move(id)));
    // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns one. A failed start yields handle 0.
    EXPECT_TRUE(r) << (r ? "" : r.error());
    return r ? (*r)["handle"].get<std::uint64_t>() : 0;
  }
  // Two seconds of muxer output, a little at a time.
  void feed() {
    // Header and cluster come first and belong to the first slice, together with the chunk at 900
    // ms.
    fake.events.output(header(), 0);
    fake.events.output(cluster(), 20 * kMs);
    fake.events.output({0xA3, 0x81, 0x01}, 900 * kMs);
    // A slice is announced only when the chunk that opens the next one arrives. This one closes
    // the first slice at 900 ms, and the one at 2000 closes the second at 1500. The third stays
    // held until the recording ends.
    fake.events.output({0xA3, 0x81, 0x02}, 1'000 * kMs);  // the second slice starts
    fake.events.output({0xA3, 0x81, 0x03}, 1'500 * kMs);
    fake.events.output({0xA3, 0x81, 0x04}, 2'000 * kMs);  // the third
  }

  // The fixture's members are destroyed after the recorder that each test makes as a local, so the
  // recorder can use the fake and the sink up to its own end.
  recorder::testing::TempAppData app;
  recorder::ScreenRecorderState state;
  Fake fake;
  Sink sink;
};

TEST_F(SoundRecorder, WritesSlicesToItsFileAndAnnouncesWhatIsWhole) {
  SoundCaptureRecorder rec(fake, sink, env());
  const auto handle = start(rec);
  ASSERT_TRUE(fs::exists(file()));
  feed();
  const auto slices = sink.named(kSliceEvent);
  ASSERT_EQ(slices.size(), 2u);
  EXPECT_EQ(slices[0].to, "main");
  EXPECT_EQ(slices[0].payload["index"], 0);
  EXPECT_EQ(slices[0].payload["offset"], 0);
  EXPECT_EQ(slices[0].payload["durationMs"], 900);
  // Slices lie end to end: each starts at the byte where the whole part announced before it
  // stopped.
  EXPECT_EQ(slices[1].payload["offset"], slices[0].payload["wholeBytes"]);
  EXPECT_EQ(slices[1].payload["durationMs"], 1500);
  const auto whole = slices[1].payload["wholeBytes"].get<std::uint64_t>();
  EXPECT_EQ(fs::file_size(file()), whole);  // the third slice is still held

  // While it is written: left out of the list and the sweep, not deleted,
  // deferred by delete-all, readable up to its whole part.
  auto e = env();
  EXPECT_EQ(recorder::list_recording_files(e)->size(), 0u);
  EXPECT_FALSE(recorder::delete_recording_file(e, "rec-1"));
  EXPECT_EQ((*recorder::delete_all_recording_files(e))["deferredRecordingIds"], Json::array({"rec-1"}));
  // Asks for far more than the file holds, so the size returned shows where the reader itself
  // stops.
  EXPECT_EQ(recorder::read_recording_chunk(e, "rec-1", 0, 1 << 20)->size(), whole);
  EXPECT_TRUE(fs::exists(file()));

  // Returns only after the ender thread has delivered its last chunk and the end, which is why the
  // result below already counts both.
  auto stopped = rec.stop("main", handle);
  ASSERT_TRUE(stopped) << stopped.error();
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"end"}));
  EXPECT_EQ((*stopped)["recordingId"], "rec-1");
  EXPECT_EQ((*stopped)["durationMs"], 2600);
  // The last chunk, at 2600, comes 600 ms after the third slice began at 2000, so it joins that
  // slice instead of opening a fourth.
  EXPECT_EQ((*stopped)["slices"], 3);
  EXPECT_EQ((*stopped)["bytes"].get<std::uint64_t>(), fs::file_size(file()));
  // Read back from the file itself: finishing a recording also stores its length there.
  EXPECT_NEAR(webm_file::read_duration_ms(file()).value_or(0), 2600, 1e-6);
  // A stop that the page asked for is announced as stopped; the ended event is for recordings that
  // end by themselves.
  EXPECT_EQ(sink.named(kStoppedEvent).size(), 1u);
  EXPECT_EQ(sink.named(kEndedEvent).size(), 0u);
  EXPECT_EQ(fake.live, 0);
  // Finished: listed, read whole, and a second stop answers the same.
  EXPECT_EQ(recorder::list_recording_files(e)->size(), 1u);
  EXPECT_EQ(recorder::read_recording_chunk(e, "rec-1", 0, 1 << 20)->size(), fs::file_size(file()));
  EXPECT_EQ(*rec.stop("main", handle), *stopped);
  EXPECT_EQ((*recorder::probe_recording(e, "rec-1", false))["durationMs"], 2600);
}

TEST_F(SoundRecorder, PauseAndResumeGoToThePipelineOnce) {
  SoundCaptureRecorder rec(fake, sink, env());
  const auto handle = start(rec);
  EXPECT_EQ((*rec.pause("main", handle))["state"], "paused");
  EXPECT_EQ((*rec.pause("main", handle))["state"], "paused");
  EXPECT_EQ((*rec.resume("main", handle))["state"], "recording");
  EXPECT_EQ((*rec.resume("main", handle))["state"], "recording");
  // The repeated calls were answered with the current state and did not reach the pipeline.
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"pause", "resume"}));
  EXPECT_FALSE(rec.pause("panel-x", handle));  // another window's handle does not exist
  EXPECT_FALSE(rec.pause("main", handle + 1));
}

TEST_F(SoundRecorder, ADeviceThatGoesKeepsTheFileAndTellsThePage) {
  SoundCaptureRecorder rec(fake, sink, env());
  const auto handle = start(rec);
  feed();
  fake.events.level(-20.0, -6.0);
  // The loss comes before the muxer's last bytes. The chunk at 2100 that follows must still be
  // written, and a single ended event must carry the reason given here.
  fake.events.device_lost("the microphone went away");
  fake.events.output({0xA3, 0x81, 0x05}, 2'100 * kMs);
  fake.events.ended();
  const auto ended = sink.named(kEndedEvent);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].payload["reason"], "device-lost");
  EXPECT_EQ(ended[0].payload["message"], "the microphone went away");
  EXPECT_EQ(ended[0].payload["durationMs"], 2100);
  EXPECT_EQ(ended[0].payload["wholeBytes"].get<std::uint64_t>(), fs::file_size(file()));
  // The claim on the id is released once the recording has ended, without waiting for the page to
  // call stop.
  EXPECT_FALSE(recorder::files::writing_whole_bytes(state, "rec-1"));
  const auto level = sink.named(kLevelEvent);
  ASSERT_EQ(level.size(), 1u);
  // Levels come in as decibels and go out as linear amplitude: 10^(-20/20) is 0.1 and 10^(-6/20)
  // is about 0.501.
  EXPECT_NEAR(level[0].payload["rms"].get<double>(), 0.1, 1e-9);
  EXPECT_NEAR(level[0].payload["peak"].get<double>(), 0.501, 1e-3);
  EXPECT_FALSE(rec.active());
  // The page's stop still answers, without another end of stream.
  auto stopped = rec.stop("main", handle);
  ASSERT_TRUE(stopped);
  EXPECT_EQ((*stopped)["bytes"], ended[0].payload["wholeBytes"]);
  EXPECT_TRUE(fake.calls.empty());
  // Discarded after it ended by itself: the file goes.
  ASSERT_TRUE(rec.cancel("main", handle));
  EXPECT_FALSE(fs::exists(file()));
  // And the next recording may start.
  EXPECT_TRUE(rec.start(request("rec-2")));
}

TEST_F(SoundRecorder, AFailureEndsTheRecordingWithWhatWasWritten) {
  SoundCaptureRecorder rec(fake, sink, env());
  start(rec);
  feed();
  // No ended callback follows, so the error alone has to finish the file and announce the end.
  fake.events.error("enc: out of memory");
  const auto ended = sink.named(kEndedEvent);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].payload["reason"], "error");
  EXPECT_EQ(ended[0].payload["durationMs"], 2000);
  // The held third slice was written too.
  EXPECT_EQ(ended[0].payload["wholeBytes"].get<std::uint64_t>(), fs::file_size(file()));
  // Two slices were announced during feed; the third holds only the chunk at 2000 and is flushed
  // by the failure.
  EXPECT_EQ(sink.named(kSliceEvent).size(), 3u);
}

TEST_F(SoundRecorder, StartRefusesWhatWouldLoseOrMixRecordings) {
  SoundCaptureRecorder rec(fake, sink, env());
  fs::create_directories(app.recordings());
  // An id is taken whatever the extension: a .mov blocks a new .webm of the same name.
  std::ofstream(app.recordings() / "old-mov.mov") << "x";
  std::ofstream(app.recordings() / "old-webm.webm") << "x";
  for (const char* id : {"old-mov", "old-webm"}) {
    auto r = rec.start(request(id));
    ASSERT_FALSE(r) << id;
    EXPECT_EQ(r.error(), std::string("A recording file already exists for id ") + id);
  }
  // Still its one byte, so the refused start did not truncate the file.
  EXPECT_EQ(fs::file_size(app.recordings() / "old-webm.webm"), 1u);
  start(rec, "rec-1");
  auto second = rec.start(request("rec-2"));
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "A sound recording is already running");
  EXPECT_FALSE(fs::exists(file("rec-2")));
}

TEST_F(SoundRecorder, AStartThatFailsLeavesNoFileBehind) {
  fake.start_error = "mic: Failed to connect stream: No such entity";
  SoundCaptureRecorder rec(fake, sink, env());
  auto r = rec.start(request());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "The microphone could not be opened: mic: Failed to connect stream: No such entity");
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_FALSE(recorder::files::writing_whole_bytes(state, "rec-1"));
  // The pipeline had been created before its start failed, so 0 shows that it was destroyed again.
  EXPECT_EQ(fake.live, 0);
  fake.start_error.reset();
  EXPECT_TRUE(rec.start(request()));  // the id is free again
}

TEST_F(SoundRecorder, CancelDeletesTheFile) {
  SoundCaptureRecorder rec(fake, sink, env());
  const auto handle = start(rec);
  feed();
  ASSERT_TRUE(rec.cancel("main", handle));
  EXPECT_FALSE(fs::exists(file()));
  // Cancelling a running recording forgets its handle, whereas stop still answers for one that has
  // ended.
  EXPECT_FALSE(rec.stop("main", handle));
  EXPECT_EQ(fake.live, 0);
  EXPECT_TRUE(rec.start(request()));
}

TEST_F(SoundRecorder, APageThatGoesAwayLeavesItsRecordingWhole) {
  SoundCaptureRecorder rec(fake, sink, env());
  const auto handle = start(rec);
  feed();
  rec.drop_owner("panel-x");  // not its page
  EXPECT_TRUE(rec.active());
  rec.drop_owner("main");
  EXPECT_FALSE(rec.active());
  EXPECT_EQ(fake.live, 0);
  // 2600 rather than 2000 shows that dropping the owner ends the stream and waits for the last
  // chunk, as stop does.
  EXPECT_NEAR(webm_file::read_duration_ms(file()).value_or(0), 2600, 1e-6);
  EXPECT_EQ(recorder::list_recording_files(env())->size(), 1u);
  EXPECT_TRUE(rec.stop("main", handle));
}

TEST(SoundStartArguments, EachBadArgumentIsNamed) {
  const nlohmann::json good = {{"recordingId", "rec-1"},
                               {"sourceId", "alsa_input.usb-mic"},
                               {"timesliceMs", 1000},
                               {"processing", {{"noiseSuppression", false}}}};
  auto ok = decode_start(good, "main");
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok->source_id, "alsa_input.usb-mic");
  EXPECT_FALSE(ok->processing.noise_suppression);
  // Only noiseSuppression was given; processing switches that are left out are on.
  EXPECT_TRUE(ok->processing.echo_cancellation);
  EXPECT_TRUE(ok->processing.auto_gain);
  // Copies the good arguments with one key changed. A discarded value marks a key to remove, since
  // null is itself a value under test.
  auto with = [&](const char* key, nlohmann::json value) {
    auto a = good;
    if (value.is_discarded())
      a.erase(key);
    else
      a[key] = value;
    return a;
  };
  // Null and a missing key both mean that no source was chosen. An empty string does not, and is
  // refused below.
  EXPECT_FALSE(decode_start(with("sourceId", nullptr), "main")->source_id);
  EXPECT_FALSE(decode_start(with("sourceId", nlohmann::json::value_t::discarded), "main")->source_id);
  // names is the text the error must contain, so a refusal for the wrong reason fails too.
  struct Case {
    nlohmann::json args;
    const char* names;
  };
  const Case cases[] = {
      {nlohmann::json::array(), "object"},
      {with("recordingId", "../etc/passwd"), "`recordingId`"},
      {with("recordingId", std::string(81, 'a')), "`recordingId`"},
      {with("recordingId", 7), "`recordingId`"},
      {with("sourceId", ""), "`sourceId`"},
      {with("sourceId", "mic\nrm -rf"), "`sourceId`"},
      {with("sourceId", 3), "`sourceId`"},
      {with("timesliceMs", 99), "`timesliceMs`"},
      {with("timesliceMs", 1.5), "`timesliceMs`"},
      {with("timesliceMs", nlohmann::json::value_t::discarded), "`timesliceMs`"},
      {with("processing", "all"), "`processing`"},
      {with("processing", {{"autoGainControl", 1}}), "`processing.autoGainControl`"},
  };
  for (const auto& c : cases) {
    auto r = decode_start(c.args, "main");
    ASSERT_FALSE(r) << c.args.dump();
    EXPECT_NE(r.error().find(c.names), std::string::npos) << r.error();
  }
}

TEST(SoundSources, ListedWithTheDefault) {
  Fake fake;
  auto listed = list_audio_sources(fake);
  ASSERT_TRUE(listed);
  // Comparing the dumped text checks key order as well as values. isDefault follows label, which
  // is not alphabetical, so the result must come from a JSON type that keeps insertion order.
  EXPECT_EQ(listed->dump(),
            R"({"defaultSourceId":"alsa_input.pci-builtin","sources":[{"id":"alsa_input.usb-mic","label":"USB Mic",)"
            R"("isDefault":false},{"id":"alsa_input.pci-builtin","label":"Built-in","isDefault":true}]})");
}

}  // namespace
}  // namespace corvane::sound
