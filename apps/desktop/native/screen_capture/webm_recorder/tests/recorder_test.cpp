#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "framework/testing/eventually.hpp"
#include "framework/testing/log_capture.hpp"
#include "screen_capture/recorder/files/tests/support.hpp"
#include "screen_capture/webm_recorder/recorder.hpp"

namespace corvane::webm {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Records what the page would receive, by window.
class Sink final : public EventSink {
 public:
  // `to` is the label of the addressed window, or "*" when the event went to all of them.
  struct Event {
    std::string to, name;
    nlohmann::json payload;
  };
  void emit_all(std::string_view event, const nlohmann::json& payload) override { add("*", event, payload); }
  void emit_to(std::string_view label, std::string_view event, const nlohmann::json& payload) override {
    add(std::string(label), event, payload);
  }
  // Only the byte count is kept as payload, not the bytes.
  void emit_all_bytes(std::string_view event, std::vector<std::uint8_t> bytes) override {
    add("*", event, nlohmann::json(bytes.size()));
  }
  // Returns copies in order of arrival, so a test can go on reading them after the lock is
  // released, even if another thread emits meanwhile.
  std::vector<Event> named(const std::string& name) {
    std::lock_guard l(m_);
    std::vector<Event> out;
    for (auto& e : events_)
      if (e.name == name) out.push_back(e);
    return out;
  }

 private:
  // The lock is needed because the fake's end_stream calls back from a thread of its own, so
  // events may arrive while the test thread reads.
  void add(std::string to, std::string_view name, const nlohmann::json& payload) {
    std::lock_guard l(m_);
    events_.push_back({std::move(to), std::string(name), payload});
  }
  std::mutex m_;
  std::vector<Event> events_;
};

// Declared ahead because the factory points to the pipeline and the pipeline refers back to the
// factory.
struct FakePipeline;

// Holds everything a test sets or inspects, since the recorder owns the pipeline and may destroy
// it at any step. The pipeline writes here even from its destructor, so the factory must outlive
// it.
struct FakeFactory final : PipelineFactory {
  std::optional<std::string> resolve_error, start_error;
  std::vector<recorder::CaptureSourceId> resolved;
  PipelineConfig config;
  // The callbacks of the latest create. They stay callable after the pipeline is destroyed, which
  // lets a test deliver events too late.
  PipelineEvents events;
  FakePipeline* pipeline = nullptr;  // the live one
  std::vector<std::string> calls;
  bool ends_on_request = true;  // end_stream answers with ended at once (from another thread)

  Result<CaptureTarget> resolve(const recorder::CaptureSourceId& source) override {
    if (resolve_error) return fail(*resolve_error);
    resolved.push_back(source);
    CaptureTarget t;
    t.kind = source.kind == recorder::CaptureSourceId::Kind::Window ? CaptureTarget::Kind::Window
                                                                    : CaptureTarget::Kind::Monitor;
    t.xid = source.n;
    // Odd on purpose: 1921 x 1081 has to come out as 1920 x 1080, which shows the rounding down to
    // even sizes.
    t.width = 1921;
    t.height = 1081;
    return t;
  }
  Result<std::unique_ptr<CapturePipeline>> create(const PipelineConfig& c, PipelineEvents e) override;
};

struct FakePipeline final : CapturePipeline {
  FakeFactory& f;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> audio;  // pts, duration
  std::vector<std::vector<float>> samples;
  explicit FakePipeline(FakeFactory& factory) : f(factory) { f.pipeline = this; }
  ~FakePipeline() override {
    f.calls.push_back("destroyed");
    // Clears the pointer only if it still means this pipeline, so a late destructor can't wipe the
    // entry of a newer one.
    if (f.pipeline == this) f.pipeline = nullptr;
  }
  Result<void> start() override {
    // Logged before the error check, so a start that fails still shows up in `calls`.
    f.calls.push_back("start");
    if (f.start_error) return fail(*f.start_error);
    return {};
  }
  Result<void> pause() override {
    f.calls.push_back("pause");
    return {};
  }
  Result<void> resume() override {
    f.calls.push_back("resume");
    return {};
  }
  void push_audio(std::vector<float> s, std::uint64_t pts, std::uint64_t duration) override {
    audio.emplace_back(pts, duration);
    samples.push_back(std::move(s));
  }
  void end_stream() override {
    f.calls.push_back("end_stream");
    if (!f.ends_on_request) return;
    // Copied into locals because the detached thread may still run when this pipeline is gone; it
    // must not reach through `this` or `f`.
    auto ended = f.events.ended;
    auto output = f.events.output;
    // As the real pipeline does: the tail, then the end, from its own thread.
    std::thread([ended, output] {
      // Two recognisable bytes at 99 s. They turn up at the end of the last slice, and the
      // 99'000'000'000 ns become a duration of 99'000 ms in the file test.
      output(Bytes{9, 9}, 99'000'000'000ull);
      ended();
    }).detach();
  }
};

// Defined here because it needs the complete FakePipeline. Config and callbacks are stored first,
// so they are in place before the recorder can call start.
Result<std::unique_ptr<CapturePipeline>> FakeFactory::create(const PipelineConfig& c, PipelineEvents e) {
  config = c;
  events = std::move(e);
  return std::unique_ptr<CapturePipeline>(std::make_unique<FakePipeline>(*this));
}

// Nanoseconds in a millisecond: the pipeline's times are in nanoseconds, the tests count in
// milliseconds.
constexpr std::uint64_t kMs = 1'000'000;

class RecorderTest : public ::testing::Test {
 protected:
  FakeFactory factory;
  Sink sink;
  // Declared after the factory and the sink it refers to, so it is destroyed before them and a
  // pipeline it still holds can log its end.
  ScreenCaptureRecorder recorder{factory, sink, std::chrono::milliseconds(2000)};

  StartRequest request(std::string source = "window-77", std::optional<AudioFormat> audio = AudioFormat{48000, 2}) {
    StartRequest r;
    r.owner = "main";
    r.source_id = std::move(source);
    r.video_bits_per_second = 3'110'400;
    r.timeslice_ms = 1000;
    r.audio = audio;
    return r;
  }
  // Answers handle 0 after a failed start. The failure is already noted by the EXPECT, but the
  // calling test runs on.
  std::uint64_t start() {
    auto r = recorder.start(request());
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
    return r.ok() ? (*r)["handle"].get<std::uint64_t>() : 0;
  }
  void out(Bytes b, std::uint64_t ms) { factory.events.output(std::move(b), ms * kMs); }
  // Raw bytes of interleaved floats, all of one value so a batch can be recognised later.
  // pcm(4800) is 4800 x 2 x 4 = 38400 bytes, which is 100 ms at 48000 Hz.
  static Bytes pcm(std::size_t frames, std::size_t channels = 2, float value = 0.25f) {
    std::vector<float> f(frames * channels, value);
    Bytes b(f.size() * 4);
    std::memcpy(b.data(), f.data(), b.size());
    return b;
  }
};

TEST(DecodeStart, ChecksEveryArgument) {
  const std::string ok_audio = R"("audio":{"sampleRate":48000,"channels":2})";
  struct Case {
    std::string args;
    std::string error;  // empty: decodes
  };
  // Each refused case breaks one rule, and the message is compared in full. A negative bit rate
  // fails as "not a whole number" before the range is looked at, and 25000001 is just one above
  // the limit.
  const std::vector<Case> cases = {
      {R"({"sourceId":"monitor-1","videoBitsPerSecond":3110400,"timesliceMs":1000,)" + ok_audio + "}", ""},
      {R"({"sourceId":"window-9","videoBitsPerSecond":1500000,"timesliceMs":1000,"audio":null})", ""},
      {R"({"videoBitsPerSecond":1,"timesliceMs":1000,"audio":null})", "`sourceId` must be a text"},
      {R"({"sourceId":"monitor-1","videoBitsPerSecond":25000001,"timesliceMs":1000,"audio":null})",
       "`videoBitsPerSecond` must lie between 1 and 25000000"},
      {R"({"sourceId":"monitor-1","videoBitsPerSecond":-5,"timesliceMs":1000,"audio":null})",
       "`videoBitsPerSecond` must be a whole number"},
      {R"({"sourceId":"monitor-1","videoBitsPerSecond":1.5,"timesliceMs":1000,"audio":null})",
       "`videoBitsPerSecond` must be a whole number"},
      {R"({"sourceId":"monitor-1","videoBitsPerSecond":1,"timesliceMs":5,"audio":null})",
       "`timesliceMs` must lie between 100 and 60000"},
      {R"({"sourceId":"monitor-1","videoBitsPerSecond":1,"timesliceMs":1000})", "missing field `audio`"},
      {R"({"sourceId":"monitor-1","videoBitsPerSecond":1,"timesliceMs":1000,"audio":{"sampleRate":48000,"channels":6}})",
       "`channels` must lie between 1 and 2"},
      {R"({"sourceId":"monitor-1","videoBitsPerSecond":1,"timesliceMs":1000,"audio":"yes"})",
       "`audio` must be null or {sampleRate, channels}"},
      {R"([1])", "the arguments must be an object"},
  };
  for (const auto& c : cases) {
    auto r = decode_start(Json::parse(c.args), "main");
    if (c.error.empty()) {
      EXPECT_TRUE(r.ok()) << c.args << ": " << (r.ok() ? "" : r.error());
    } else {
      ASSERT_FALSE(r.ok()) << c.args;
      EXPECT_EQ(r.error(), c.error);
    }
  }
}

TEST_F(RecorderTest, StartResolvesTheSourceAndScalesToAnEvenSize) {
  auto r = recorder.start(request("window-77"));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ((*r)["width"], 1920);
  EXPECT_EQ((*r)["height"], 1080);
  EXPECT_EQ(factory.config.width, 1920u);
  EXPECT_EQ(factory.config.target.xid, 77u);
  EXPECT_EQ(factory.config.video_bits_per_second, 3'110'400u);
  ASSERT_TRUE(factory.config.audio);
  EXPECT_EQ(factory.config.audio->channels, 2u);
  EXPECT_TRUE(recorder.active());
}

TEST_F(RecorderTest, BadSourcesAndFailedStartsLeaveTheRecorderIdle) {
  testing::LogCapture logs;
  // In turn: an unknown prefix, no number, 2^32 (one more than 32 bits can hold), a trailing
  // letter and an empty id. The number must therefore be read to its end and checked for overflow.
  for (std::string id : {"screen-1", "monitor-", "window-4294967296", "window-1x", ""}) {
    auto r = recorder.start(request(id));
    ASSERT_FALSE(r.ok()) << id;
    EXPECT_EQ(r.error(), "Invalid capture source id: " + id);
  }
  factory.resolve_error = "no window 77";
  auto gone = recorder.start(request());
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error(), "The capture source is not available: no window 77");
  factory.resolve_error.reset();
  factory.start_error = "ximagesrc: window gone";
  auto failed = recorder.start(request());
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "The screen capture failed to start: ximagesrc: window gone");
  // Only the failed start left traces: the bad ids and the failed resolve never got as far as a
  // pipeline. "destroyed" shows that the recorder let go of the pipeline that would not start.
  EXPECT_EQ(factory.calls, (std::vector<std::string>{"start", "destroyed"}));
  EXPECT_FALSE(recorder.active());
  factory.start_error.reset();
  EXPECT_TRUE(recorder.start(request()).ok());  // nothing was left held
}

TEST_F(RecorderTest, OneCaptureAtATimeAndOnlyForItsOwnWindow) {
  const auto h = start();
  auto second = recorder.start(request("monitor-1"));
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error(), "A screen capture is already running");
  // Another window cannot reach this handle; an unknown handle errs.
  EXPECT_FALSE(recorder.pause("panel-x", h).ok());
  EXPECT_FALSE(recorder.take_slice("panel-x", h, 0).ok());
  // h + 1 was never handed out. Its owner is right, so the handle alone causes the error.
  EXPECT_EQ(recorder.cancel("main", h + 1).error(), "No screen capture with handle " + std::to_string(h + 1));
  ASSERT_TRUE(recorder.stop("main", h).ok());
  EXPECT_TRUE(recorder.start(request("monitor-1")).ok());  // a stopped one no longer counts
}

TEST_F(RecorderTest, OutputIsCutIntoOneSlicePerTimesliceWithGapFreeIndices) {
  // Slices are cut by the second an output falls in. 0 and 400 ms share second 0; 1200 ms opens
  // second 1 and closes slice 0 with 3 bytes; 4100 ms opens second 4 and closes slice 1 with 1
  // byte.
  const auto h = start();
  out({1, 2}, 0);  // header
  out({3}, 400);
  out({4}, 1200);  // second 1: slice 0 closes
  // Nothing in seconds 2 and 3: no empty slice, the next index follows.
  out({5, 6}, 4100);
  out({7}, 4900);
  auto slices = sink.named(kSliceEvent);
  // Only closed slices are announced. The bytes 5, 6 and 7 are still collecting in the third,
  // which is why index 2 does not exist yet further down.
  ASSERT_EQ(slices.size(), 2u);
  EXPECT_EQ(slices[0].payload, (nlohmann::json{{"handle", h}, {"index", 0}, {"size", 3}}));
  EXPECT_EQ(slices[1].payload, (nlohmann::json{{"handle", h}, {"index", 1}, {"size", 1}}));
  EXPECT_EQ(slices[0].to, "main");
  EXPECT_EQ(*recorder.take_slice("main", h, 0), (Bytes{1, 2, 3}));
  // Taken, future and unknown indices err and lose nothing.
  EXPECT_EQ(recorder.take_slice("main", h, 0).error(), "Slice 0 was already taken");
  EXPECT_EQ(recorder.take_slice("main", h, 2).error(), "Slice 2 does not exist yet");
  // Stop: end of stream, the rest (and the tail) is the last slice.
  auto stopped = recorder.stop("main", h);
  ASSERT_TRUE(stopped.ok()) << stopped.error();
  EXPECT_EQ((*stopped)["slices"], 3);
  // Slices may be taken in any order and after the stop: 2 goes before 1 here. The last one
  // carries the open bytes plus the fake's tail 9, 9, so stop has to wait for the end of the
  // stream before it counts.
  EXPECT_EQ(*recorder.take_slice("main", h, 2), (Bytes{5, 6, 7, 9, 9}));
  EXPECT_EQ(*recorder.take_slice("main", h, 1), (Bytes{4}));
  auto stop_events = sink.named(kStoppedEvent);
  ASSERT_EQ(stop_events.size(), 1u);
  EXPECT_EQ(stop_events[0].payload["slices"], 3);
  // The stream is ended before the pipeline is destroyed; the other way round the tail would be
  // lost.
  EXPECT_EQ(factory.calls, (std::vector<std::string>{"start", "end_stream", "destroyed"}));
  EXPECT_FALSE(recorder.active());
}

// The page sends only sound heard while recording, but on a busy machine
// it comes seconds late: what comes during a pause was heard before it and
// follows the sound before, stamped on. After the stop nothing is taken.
TEST_F(RecorderTest, PauseChangesThePipelineAndKeepsTheLateSoundOfBeforeIt) {
  const auto h = start();
  // `accepted` counts frames, not bytes or single samples: 4800 for a batch of 38400 bytes.
  EXPECT_EQ((*recorder.push_audio("main", h, 0, pcm(4800)))["accepted"], 4800);
  EXPECT_EQ((*recorder.pause("main", h))["state"], "paused");
  EXPECT_TRUE(recorder.pause("main", h).ok());  // twice: no change
  EXPECT_EQ((*recorder.push_audio("main", h, 1, pcm(4800, 2, 0.5f)))["accepted"], 4800);
  EXPECT_EQ((*recorder.resume("main", h))["state"], "recording");
  EXPECT_EQ((*recorder.push_audio("main", h, 2, pcm(4800)))["accepted"], 4800);
  // One "pause" although it was asked for twice: the repeated call succeeds without reaching the
  // pipeline.
  EXPECT_EQ(factory.calls, (std::vector<std::string>{"start", "pause", "resume"}));
  auto& p = *factory.pipeline;
  ASSERT_EQ(p.audio.size(), 3u);
  // The batch sent during the pause is stamped right behind the first: 4800 frames / 48000 Hz =
  // 100 ms. The pause itself adds no time to the sound.
  EXPECT_EQ(p.audio[1].first, 100 * kMs);
  EXPECT_EQ(p.samples[1][0], 0.5f);
  EXPECT_EQ(p.audio[2].first, 200 * kMs);
  // A stop from a pause still ends the stream.
  ASSERT_TRUE(recorder.pause("main", h).ok());
  EXPECT_TRUE(recorder.stop("main", h).ok());
  // Sound after the stop is no error; it is answered with 0 frames accepted, so a page with
  // batches still under way need not handle a failure.
  EXPECT_EQ((*recorder.push_audio("main", h, 3, pcm(4800)))["accepted"], 0);
}

TEST_F(RecorderTest, SoundBatchesAreStampedBySampleCountAndBadOnesRefused) {
  const auto h = start();
  ASSERT_TRUE(recorder.push_audio("main", h, 0, pcm(4800)).ok());
  ASSERT_TRUE(recorder.push_audio("main", h, 1, pcm(4800)).ok());
  struct Case {
    std::uint64_t sequence;
    Bytes bytes;
    std::string error;
  };
  // With 2 channels of 4 bytes a frame has 8 bytes: 4801 * 8 - 3 = 38405 is no multiple of it, 6
  // is less than one frame, and an empty batch is refused as well. 48001 frames are one more than
  // a second.
  const std::vector<Case> refused = {
      {2, Bytes(4801 * 8 - 3), "A sound batch must hold whole frames of 8 bytes"},
      {2, Bytes(6), "A sound batch must hold whole frames of 8 bytes"},
      {2, {}, "A sound batch must hold whole frames of 8 bytes"},
      {2, pcm(48001), "A sound batch may hold at most one second"},
      {1, pcm(4800), "Sound batch 1 came again or late; 2 was expected"},
      {0, pcm(4800), "Sound batch 0 came again or late; 2 was expected"},
  };
  // A refused batch must not move the expected number on: after four refusals of batch 2 the last
  // two cases still expect 2.
  for (const auto& c : refused) {
    auto r = recorder.push_audio("main", h, c.sequence, c.bytes);
    ASSERT_FALSE(r.ok()) << c.error;
    EXPECT_EQ(r.error(), c.error);
  }
  EXPECT_EQ(recorder.push_audio("main", h + 5, 2, pcm(4800)).error(),
            "No screen capture with handle " + std::to_string(h + 5));
  // Batch 3 skipped: its time is filled with silence, the recording goes on.
  ASSERT_TRUE(recorder.push_audio("main", h, 4, pcm(4800)).ok());
  auto& p = *factory.pipeline;
  // Batches 0, 1 and 4 were accepted, while 2 and 3 never were. Each missing one became 100 ms of
  // silence, which makes five pushes, with batch 4 stamped at 400 ms instead of 200.
  ASSERT_EQ(p.audio.size(), 5u);
  for (std::size_t i = 0; i < p.audio.size(); ++i) {
    EXPECT_EQ(p.audio[i].first, i * 100 * kMs) << i;
    EXPECT_EQ(p.audio[i].second, 100 * kMs) << i;
  }
  EXPECT_EQ(p.samples[2][0], 0.0f);
  EXPECT_EQ(p.samples[3][0], 0.0f);
  EXPECT_EQ(p.samples[4][0], 0.25f);
}

TEST_F(RecorderTest, AFailingSourceEndsTheRecordingOnceAndKeepsItsSlices) {
  testing::LogCapture logs(log::Level::Error);
  const auto h = start();
  out({1}, 0);
  out({2}, 1500);
  factory.events.error("ximagesrc: the window is gone");
  // A second error after the end must add neither an event nor a log line.
  factory.events.error("again");
  auto ended = sink.named(kEndedEvent);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].payload["reason"], "ximagesrc: the window is gone");
  EXPECT_EQ(logs.lines().size(), 1u);
  // Still savable: stop answers at once, every slice is there.
  auto stopped = recorder.stop("main", h);
  ASSERT_TRUE(stopped.ok());
  // The output at 1500 ms closed slice 0, and the error closed the still open slice 1, so both
  // count.
  EXPECT_EQ((*stopped)["slices"], 2);
  EXPECT_EQ(*recorder.take_slice("main", h, 1), (Bytes{2}));
  // The pipeline has already failed, so stop must not ask it for an end of stream; no tail is
  // added either.
  EXPECT_EQ(std::count(factory.calls.begin(), factory.calls.end(), "end_stream"), 0);
}

TEST_F(RecorderTest, UntakenSlicesPastTheBoundEndTheRecordingInsteadOfDroppingAny) {
  testing::LogCapture logs(log::Level::Error);
  const auto h = start();
  const Bytes mib(1u << 20, 7);
  std::uint64_t ms = 0;
  // Every output lies in a second of its own, so each is a slice of 1 MiB. None is taken, so 256
  // MiB pile up, which is the most allowed.
  for (int i = 0; i < 256; ++i) out(mib, ms += 1000);
  EXPECT_TRUE(sink.named(kEndedEvent).empty());  // exactly at the bound: fine
  out(mib, ms += 1000);                          // past it
  // Past the bound the recording is ended through end_stream, as the tail in the total below
  // shows. Its answer comes from another thread, so the event has to be waited for.
  corvane::testing::eventually([&] { return !sink.named(kEndedEvent).empty(); });
  auto ended = sink.named(kEndedEvent);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].payload["reason"], "limit");
  auto stopped = recorder.stop("main", h);
  ASSERT_TRUE(stopped.ok());
  const std::uint64_t count = (*stopped)["slices"];
  std::uint64_t total = 0;
  for (std::uint64_t i = 0; i < count; ++i) total += recorder.take_slice("main", h, i)->size();
  // 257 x 1048576 + 2 = 269484034 bytes: the output that crossed the bound is kept too.
  EXPECT_EQ(total, 257ull * (1u << 20) + 2);  // every byte, the tail too
}

TEST_F(RecorderTest, PreviewFramesWaitForAcknowledgementTwoAtATime) {
  const auto h = start();
  // Of four frames two are sent and the rest dropped, as none is acknowledged. One acknowledgement
  // frees one place, so of the next two frames only one goes out: three in all.
  for (int i = 0; i < 4; ++i) factory.events.preview(Bytes(10, 1));
  EXPECT_EQ(sink.named(kPreviewEvent).size(), 2u);
  ASSERT_TRUE(recorder.ack_preview("main", h).ok());
  factory.events.preview(Bytes(10, 1));
  factory.events.preview(Bytes(10, 1));
  EXPECT_EQ(sink.named(kPreviewEvent).size(), 3u);
}

TEST_F(RecorderTest, ReloadCloseAndExitStopTheCaptureOfThatPage) {
  struct Case {
    std::string owner;
    bool all;
    bool stops;
  };
  // Each case gets a recorder of its own with a capture owned by "main". Dropping another owner
  // must leave it running; the empty owner belongs to drop_all, which takes no name.
  for (const Case& c : std::vector<Case>{{"main", false, true}, {"panel-a", false, false}, {"", true, true}}) {
    FakeFactory f;
    Sink s;
    ScreenCaptureRecorder r(f, s);
    auto req = request();
    ASSERT_TRUE(r.start(req).ok());
    if (c.all)
      r.drop_all();
    else
      r.drop_owner(c.owner);
    EXPECT_EQ(r.active(), !c.stops) << c.owner;
    // The pipeline must be gone by the time the call returns, not some time later.
    EXPECT_EQ(f.pipeline == nullptr, c.stops) << c.owner;
  }
}

TEST_F(RecorderTest, CancelDropsTheSlicesAndOutputAfterwardsIsIgnored) {
  const auto h = start();
  out({1}, 0);
  out({2}, 1500);
  // Stands for a pipeline thread that still delivers after the cancel. The late output must bring
  // no slice event: the single one counted below came from the output at 1500 ms.
  auto events = factory.events;
  ASSERT_TRUE(recorder.cancel("main", h).ok());
  events.output({3}, 3000);
  EXPECT_FALSE(recorder.take_slice("main", h, 0).ok());
  EXPECT_FALSE(recorder.active());
  EXPECT_EQ(sink.named(kSliceEvent).size(), 1u);
}

// A recording to a file with its sound taken natively: the slices go to
// "<id>.webm" of the recordings folder, levels and a lost microphone reach
// the page, and the file outlives a page that goes.
class FileCaptureTest : public ::testing::Test {
 protected:
  recorder::testing::TempAppData app;
  recorder::ScreenRecorderState state;
  FakeFactory factory;
  Sink sink;
  // The third part, the files environment, lets this recorder write recordings to disk. It refers
  // to members declared above, which therefore outlive it.
  ScreenCaptureRecorder recorder{factory, sink, std::chrono::milliseconds(2000),
                                 recorder::files::Env{state, app.resolver(), recorder::files::real_file_system()}};
  static Bytes header() {
    return {0x1A, 0x45, 0xDF, 0xA3, 0x84, 0x42, 0x82, 0x81, 'w',  0x18, 0x53, 0x80, 0x67, 0x01, 0xFF,
            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x15, 0x49, 0xA9, 0x66, 0x87, 0x2A, 0xD7, 0xB1, 0x83,
            0x0F, 0x42, 0x40, 0x1F, 0x43, 0xB6, 0x75, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  }
  std::uint64_t start(const std::string& id) {
    StartRequest r;
    r.owner = "main";
    r.source_id = "window-77";
    r.video_bits_per_second = 3'110'400;
    r.timeslice_ms = 1000;
    // The recording id sends the slices to a file. `audio` stays unset because the sound is taken
    // natively rather than pushed by the page.
    r.recording_id = id;
    r.sound = NativeSound{true, true, std::string("alsa_input.usb"), true, true, true};
    auto started = recorder.start(r);
    EXPECT_TRUE(started.ok()) << (started.ok() ? "" : started.error());
    if (!started.ok()) return 0;
    EXPECT_EQ((*started)["recordingId"], id);
    EXPECT_EQ((*started)["mimeType"], "video/webm;codecs=vp8,opus");
    return (*started)["handle"].get<std::uint64_t>();
  }
  std::filesystem::path file(const std::string& id) { return app.recordings() / (id + ".webm"); }
};

TEST_F(FileCaptureTest, SlicesGoToTheFileAndStopAnswersItsFigures) {
  const auto h = start("screen-1");
  ASSERT_TRUE(factory.config.native_sound);
  EXPECT_EQ(factory.config.native_sound->mic_source, "alsa_input.usb");
  EXPECT_FALSE(factory.config.audio);
  factory.events.output(header(), 0);
  factory.events.output({0xE7, 0x81, 0x00}, 500 * kMs);
  factory.events.output({0xA3, 0x81, 0x01}, 1200 * kMs);  // a new slice
  const auto slices = sink.named(kSliceEvent);
  ASSERT_EQ(slices.size(), 1u);
  EXPECT_EQ(slices[0].payload["offset"], 0);
  // Runs to the last output in the slice, 500 ms, not to the full timeslice of 1000 ms.
  EXPECT_EQ(slices[0].payload["durationMs"], 500);
  // The slice must be in the file before its event goes out, and the output that opened the next
  // slice must not be written yet.
  EXPECT_EQ(slices[0].payload["wholeBytes"].get<std::uint64_t>(), std::filesystem::file_size(file("screen-1")));
  // Slices written to the file can't be taken from memory as well.
  EXPECT_FALSE(recorder.take_slice("main", h, 0).ok());
  // The recording counts as busy while it is written and is free again only once it is closed, as
  // checked after the stop.
  EXPECT_FALSE(recorder::files::ensure_recording_not_busy(state, "screen-1").ok());

  factory.events.level("mic", -20.0, -6.0);
  factory.events.mic_lost("the microphone went away");
  ASSERT_EQ(sink.named(kLevelEvent).size(), 1u);
  EXPECT_EQ(sink.named(kLevelEvent)[0].payload["source"], "mic");
  ASSERT_EQ(sink.named(kMicLostEvent).size(), 1u);
  EXPECT_EQ(sink.named(kMicLostEvent)[0].payload["message"], "the microphone went away");
  EXPECT_TRUE(recorder.active());  // the recording goes on

  auto stopped = recorder.stop("main", h);
  ASSERT_TRUE(stopped.ok()) << stopped.error();
  EXPECT_EQ((*stopped)["recordingId"], "screen-1");
  // Compared with the finished file, so the figure must include the tail and whatever closing the
  // file changes in its size.
  EXPECT_EQ((*stopped)["bytes"].get<std::uint64_t>(), std::filesystem::file_size(file("screen-1")));
  EXPECT_EQ((*stopped)["durationMs"], 99'000);  // the fake's tail
  EXPECT_TRUE(recorder::files::ensure_recording_not_busy(state, "screen-1").ok());
  EXPECT_TRUE(webm_file::read_duration_ms(file("screen-1")));
}

TEST_F(FileCaptureTest, ASourceThatEndsClosesTheFileAndTellsItsFigures) {
  testing::LogCapture logs(log::Level::Error);
  const auto h = start("ended-1");
  factory.events.output(header(), 0);
  factory.events.output({0xE7, 0x81, 0x00}, 700 * kMs);
  factory.events.error("the recorded window was closed");
  const auto ended = sink.named(kEndedEvent);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].payload["reason"], "the recorded window was closed");
  EXPECT_EQ(ended[0].payload["recordingId"], "ended-1");
  EXPECT_EQ(ended[0].payload["bytes"].get<std::uint64_t>(), std::filesystem::file_size(file("ended-1")));
  // The time of the last output. After an error no end of stream is asked for, so the fake's 99 s
  // tail does not appear.
  EXPECT_EQ(ended[0].payload["durationMs"], 700);
  // The file is released as soon as the source ends, without waiting for the page to call stop.
  EXPECT_TRUE(recorder::files::ensure_recording_not_busy(state, "ended-1").ok());
  // Still savable: stop answers the same figures.
  auto stopped = recorder.stop("main", h);
  ASSERT_TRUE(stopped.ok()) << stopped.error();
  EXPECT_EQ((*stopped)["bytes"], ended[0].payload["bytes"]);
}

TEST_F(FileCaptureTest, APageThatGoesKeepsTheFileAndACancelDeletesIt) {
  start("kept-1");
  factory.events.output(header(), 0);
  // Dropping the page closes the file before it returns: the recording exists, is not empty and is
  // no longer busy. A cancel below releases it too, but deletes the file.
  recorder.drop_owner("main");
  EXPECT_TRUE(std::filesystem::exists(file("kept-1")));
  EXPECT_GT(std::filesystem::file_size(file("kept-1")), 0u);
  EXPECT_TRUE(recorder::files::ensure_recording_not_busy(state, "kept-1").ok());

  const auto h = start("gone-1");
  factory.events.output(header(), 0);
  ASSERT_TRUE(recorder.cancel("main", h).ok());
  EXPECT_FALSE(std::filesystem::exists(file("gone-1")));
  EXPECT_TRUE(recorder::files::ensure_recording_not_busy(state, "gone-1").ok());
}

TEST(FileCaptureArguments, SoundAndRecordingIdAreChecked) {
  const nlohmann::json base = {
      {"sourceId", "window-1"}, {"videoBitsPerSecond", 1000}, {"timesliceMs", 1000}, {"audio", nullptr}};
  // Lays the extra keys over valid arguments, adding or replacing them, so each case differs from
  // a good call only in what it names.
  auto with = [&](nlohmann::json extra) {
    auto a = base;
    a.update(extra);
    return a;
  };
  auto ok =
      decode_start(with({{"recordingId", "rec-1"}, {"sound", {{"systemAudio", true}, {"microphone", true}}}}), "main");
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_TRUE(ok->sound->system_audio);
  // A microphone asked for without a source id is accepted and leaves the source unset; an empty
  // id is refused in the cases below.
  EXPECT_FALSE(ok->sound->mic_source);
  struct Case {
    nlohmann::json args;
    // Only has to occur somewhere in the error, so the rest of the wording may change.
    const char* names;
  };
  // Flags must be real booleans: neither 1 nor "on" will do. In the last case both parts are valid
  // alone, but sound pushed by the page and native sound exclude each other.
  const Case cases[] = {
      {with({{"recordingId", "a/b"}}), "`recordingId`"},
      {with({{"sound", "yes"}}), "`sound`"},
      {with({{"sound", {{"systemAudio", 1}}}}), "`sound.systemAudio`"},
      {with({{"sound", {{"micSourceId", ""}}}}), "`sound.micSourceId`"},
      {with({{"sound", {{"processing", {{"echoCancellation", "on"}}}}}}), "`sound.processing.echoCancellation`"},
      {with({{"audio", {{"sampleRate", 48000}, {"channels", 2}}}, {"sound", {{"systemAudio", true}}}}), "`audio`"},
  };
  for (const auto& c : cases) {
    auto r = decode_start(c.args, "main");
    ASSERT_FALSE(r.ok()) << c.args.dump();
    EXPECT_NE(r.error().find(c.names), std::string::npos) << r.error();
  }
}

}  // namespace
}  // namespace corvane::webm
