#include "screen_capture/system_audio/system_audio.hpp"

#include <stdexcept>

#include <gtest/gtest.h>

#include "screen_capture/recorder/files/tests/support.hpp"
#include "screen_capture/system_audio/tests/recording_sink.hpp"

namespace corvane::system_audio {
namespace {

using recorder::testing::LogCapture;
using testing::RecordingSink;

// A scripted audio layer: what fails, and a journal of what happened.
struct Script {
  bool has_device = true;
  std::string config_error;
  std::string build_error;
  std::string play_error;
  bool build_throws = false;
  OutputConfig config{48000, 2};
  std::vector<std::string> journal;
  int live_streams = 0;
  int next_id = 1;
  SamplesCallback last_samples;
  ErrorCallback last_error;
};

class FakeStream final : public LoopbackStream {
 public:
  FakeStream(Script& s, int id) : s_(s), id_(id) {
    ++s_.live_streams;
    s_.journal.push_back("built " + std::to_string(id_));
  }
  ~FakeStream() override {
    --s_.live_streams;
    s_.journal.push_back("released " + std::to_string(id_));
  }
  Result<void> play() override {
    if (!s_.play_error.empty()) return fail(s_.play_error);
    s_.journal.push_back("playing " + std::to_string(id_));
    return {};
  }

 private:
  Script& s_;
  int id_;
};

class FakeDevice final : public OutputDevice {
 public:
  explicit FakeDevice(Script& s) : s_(s) {}
  Result<OutputConfig> default_output_config() override {
    if (!s_.config_error.empty()) return fail(s_.config_error);
    return s_.config;
  }
  Result<std::unique_ptr<LoopbackStream>> build_loopback_stream(const OutputConfig& config, SamplesCallback on_samples,
                                                                ErrorCallback on_error) override {
    s_.journal.push_back("build " + std::to_string(config.sample_rate) + "/" + std::to_string(config.channels));
    if (s_.build_throws) throw std::runtime_error("device vanished");
    if (!s_.build_error.empty()) return fail(s_.build_error);
    s_.last_samples = std::move(on_samples);
    s_.last_error = std::move(on_error);
    return std::unique_ptr<LoopbackStream>(std::make_unique<FakeStream>(s_, s_.next_id++));
  }

 private:
  Script& s_;
};

class FakeHost final : public AudioHost {
 public:
  explicit FakeHost(Script& s) : s_(s) {}
  std::unique_ptr<OutputDevice> default_output_device() override {
    if (!s_.has_device) return nullptr;
    return std::make_unique<FakeDevice>(s_);
  }

 private:
  Script& s_;
};

class SystemAudio : public ::testing::Test {
 protected:
  Script script;
  FakeHost host{script};
  RecordingSink sink;
  SystemAudioState state;
  LogCapture logs;
};

TEST_F(SystemAudio, StartLogsThenSendsTheConfigurationBeforeBuildingTheStream) {
  script.config = OutputConfig{44100, 6};
  ASSERT_TRUE(start_system_audio(state, host, sink).ok());
  EXPECT_TRUE(state.capturing());
  auto events = sink.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "system-audio-config");
  EXPECT_EQ(events[0].payload, (nlohmann::json{{"sampleRate", 44100}, {"channels", 6}}));
  EXPECT_TRUE(logs.has(log::Level::Info, "[SystemAudio] Starting loopback capture: 44100Hz, 6 channels"));
  EXPECT_EQ(logs.lines().at(0).target, "app_lib::screen_capture::system_audio::windows");
  EXPECT_EQ(script.journal, (std::vector<std::string>{"build 44100/6", "built 1", "playing 1"}));
}

TEST_F(SystemAudio, FailuresInStartOrder) {
  struct Case {
    const char* label;
    std::function<void(Script&)> setup;
    std::string message;
    bool config_sent;
  } cases[] = {
      {"no device", [](Script& s) { s.has_device = false; }, "No output device available for loopback", false},
      {"no config", [](Script& s) { s.config_error = "busy"; }, "Failed to get default output config: busy", false},
      {"build", [](Script& s) { s.build_error = "no monitor"; }, "Failed to build loopback stream: no monitor", true},
      {"play", [](Script& s) { s.play_error = "refused"; }, "Failed to start loopback stream: refused", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Script s;
    c.setup(s);
    FakeHost h(s);
    RecordingSink events;
    SystemAudioState st;
    auto r = start_system_audio(st, h, events);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.message);
    EXPECT_EQ(events.count("system-audio-config"), c.config_sent ? 1u : 0u);
    EXPECT_FALSE(st.capturing());
    EXPECT_EQ(s.live_streams, 0);  // a stream that cannot play is released at once
  }
}

TEST_F(SystemAudio, ASecondStartReplacesTheFirstOnlyOnceItPlays) {
  ASSERT_TRUE(start_system_audio(state, host, sink).ok());
  ASSERT_TRUE(start_system_audio(state, host, sink).ok());
  EXPECT_EQ(script.live_streams, 1);
  EXPECT_EQ(script.journal, (std::vector<std::string>{"build 48000/2", "built 1", "playing 1", "build 48000/2",
                                                      "built 2", "playing 2", "released 1"}));
  EXPECT_EQ(sink.count("system-audio-config"), 2u);
}

TEST_F(SystemAudio, AFailingSecondStartLeavesTheFirstRunning) {
  ASSERT_TRUE(start_system_audio(state, host, sink).ok());
  for (auto breaker : std::vector<std::function<void()>>{[&] { script.build_error = "x"; },
                                                         [&] {
                                                           script.build_error.clear();
                                                           script.play_error = "y";
                                                         },
                                                         [&] {
                                                           script.play_error.clear();
                                                           script.has_device = false;
                                                         }}) {
    breaker();
    EXPECT_FALSE(start_system_audio(state, host, sink).ok());
    EXPECT_TRUE(state.capturing());
    EXPECT_EQ(script.live_streams, 1);
  }
  EXPECT_EQ(std::count(script.journal.begin(), script.journal.end(), "released 1"), 0);
}

TEST_F(SystemAudio, StopReleasesAndAlwaysLogs) {
  ASSERT_TRUE(stop_system_audio(state).ok());  // without a start
  EXPECT_TRUE(logs.has(log::Level::Info, "[SystemAudio] Loopback capture stopped"));
  ASSERT_TRUE(start_system_audio(state, host, sink).ok());
  ASSERT_TRUE(stop_system_audio(state).ok());
  EXPECT_FALSE(state.capturing());
  EXPECT_EQ(script.live_streams, 0);
  ASSERT_TRUE(stop_system_audio(state).ok());
  std::size_t stops = 0;
  for (const auto& l : logs.lines()) stops += l.message == "[SystemAudio] Loopback capture stopped" ? 1 : 0;
  EXPECT_EQ(stops, 3u);
}

TEST_F(SystemAudio, BuffersBelow256SamplesAreDroppedAndOthersSentUnchanged) {
  ASSERT_TRUE(start_system_audio(state, host, sink).ok());
  std::vector<float> samples(1024);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i) * 0.001f - 0.5f;
  samples[3] = -0.0f;
  const std::size_t sizes[] = {0, 1, 255, 256, 257, 1024};
  for (auto n : sizes) script.last_samples(samples.data(), n);
  auto events = sink.events();
  std::vector<std::size_t> sent;
  for (const auto& e : events) {
    if (e.name != "system-audio-data") continue;
    ASSERT_TRUE(e.binary);
    auto got = RecordingSink::floats(e);
    ASSERT_EQ(std::memcmp(got.data(), samples.data(), e.bytes.size()), 0);  // bit for bit
    sent.push_back(got.size());
  }
  EXPECT_EQ(sent, (std::vector<std::size_t>{256, 257, 1024}));
}

TEST_F(SystemAudio, StreamErrorsAreLoggedAndTheStreamStays) {
  ASSERT_TRUE(start_system_audio(state, host, sink).ok());
  script.last_error("Connection terminated");
  EXPECT_TRUE(logs.has(log::Level::Error, "[SystemAudio] Stream error: Connection terminated"));
  EXPECT_TRUE(state.capturing());
}

TEST_F(SystemAudio, AnUnexpectedFailureLeavesTheLockPoisonedForGood) {
  ASSERT_TRUE(start_system_audio(state, host, sink).ok());
  script.build_throws = true;
  auto r = start_system_audio(state, host, sink);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "System audio failed unexpectedly: device vanished");
  script.build_throws = false;
  for (int i = 0; i < 2; ++i) {
    auto start = start_system_audio(state, host, sink);
    ASSERT_FALSE(start.ok());
    EXPECT_EQ(start.error(), "Lock failed");
    auto stop = stop_system_audio(state);
    ASSERT_FALSE(stop.ok());
    EXPECT_EQ(stop.error(), "Lock failed");
  }
  EXPECT_EQ(script.live_streams, 1);  // the stream held keeps running
}

}  // namespace
}  // namespace corvane::system_audio
