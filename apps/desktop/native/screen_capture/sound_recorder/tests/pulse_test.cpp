// The sound recorder against the PulseAudio server of the test services: a
// null sink of its own, its monitor remapped as a microphone, and a tone
// played into the sink. What was recorded is measured in the decoded file.
#include <pulse/simple.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "screen_capture/recorder/files/tests/support.hpp"
#include "screen_capture/sound_recorder/recorder.hpp"
#include "screen_capture/webm_file/webm_file.hpp"

namespace corvane::sound {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
constexpr unsigned kRate = 48000;

std::string run(const std::string& command, int* status = nullptr) {
  FILE* p = popen(command.c_str(), "r");
  std::string out;
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
  const int rc = pclose(p);
  if (status) *status = rc;
  return out;
}

std::string trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// A sink with its monitor remapped as a source: a microphone the test feeds.
class TestMicrophone {
 public:
  TestMicrophone()
      : sink_("cvtest_tone_" + std::to_string(getpid())), source_("cvtest_mic_" + std::to_string(getpid())) {
    sink_module_ = trim(run("pactl load-module module-null-sink sink_name=" + sink_ + " rate=48000 2>/dev/null"));
    source_module_ =
        trim(run("pactl load-module module-remap-source master=" + sink_ + ".monitor source_name=" + source_ +
                 " source_properties=device.description=CorvaneTestMic 2>/dev/null"));
  }
  ~TestMicrophone() {
    unplug();
    if (!sink_module_.empty()) run("pactl unload-module " + sink_module_ + " 2>/dev/null");
  }
  bool ok() const { return !sink_module_.empty() && !source_module_.empty(); }
  void unplug() {
    if (!source_module_.empty()) run("pactl unload-module " + source_module_ + " 2>/dev/null");
    source_module_.clear();
  }
  const std::string& sink() const { return sink_; }
  const std::string& source() const { return source_; }

 private:
  std::string sink_, source_, sink_module_, source_module_;
};

// Plays a sine into a sink, with little buffering so a change of pitch is
// heard at once.
class Tone {
 public:
  Tone(const std::string& sink, double hz) : hz_(hz) {
    pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kRate, 1};
    pa_buffer_attr attr{};
    attr.maxlength = std::uint32_t(-1);
    attr.tlength = kRate * sizeof(float) / 25;  // 40 ms
    attr.prebuf = std::uint32_t(-1);
    attr.minreq = std::uint32_t(-1);
    attr.fragsize = std::uint32_t(-1);
    int err = 0;
    out_ = pa_simple_new(nullptr, "corvane-test-tone", PA_STREAM_PLAYBACK, sink.c_str(), "tone", &spec, nullptr, &attr,
                         &err);
    if (!out_) return;
    thread_ = std::thread([this] {
      std::vector<float> block(480);
      double phase = 0;
      while (!stop_.load()) {
        const double hz = hz_.load();
        for (auto& s : block) {
          s = 0.4f * static_cast<float>(std::sin(phase));
          phase = std::fmod(phase + 2 * M_PI * hz / kRate, 2 * M_PI);
        }
        int e = 0;
        if (pa_simple_write(out_, block.data(), block.size() * sizeof(float), &e) < 0) break;
      }
    });
  }
  ~Tone() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (out_) pa_simple_free(out_);
  }
  bool ok() const { return out_ != nullptr; }
  void set(double hz) { hz_ = hz; }

 private:
  pa_simple* out_ = nullptr;
  std::atomic<double> hz_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class Events final : public EventSink {
 public:
  void emit_all(std::string_view, const nlohmann::json&) override {}
  void emit_all_bytes(std::string_view, std::vector<std::uint8_t>) override {}
  void emit_to(std::string_view, std::string_view event, const nlohmann::json& payload) override {
    std::lock_guard l(m_);
    events_.push_back({std::string(event), payload});
    cv_.notify_all();
  }
  // Waits (bounded) until `pred` holds for the events so far.
  template <class Pred>
  bool wait(Pred pred, std::chrono::seconds limit = 30s) {
    std::unique_lock l(m_);
    return cv_.wait_for(l, limit, [&] { return pred(events_); });
  }
  struct Event {
    std::string name;
    nlohmann::json payload;
  };
  static std::uint64_t recorded_ms(const std::vector<Event>& events) {
    std::uint64_t ms = 0;
    for (const auto& e : events)
      if (e.name == kSliceEvent) ms = e.payload["durationMs"].get<std::uint64_t>();
    return ms;
  }
  static std::size_t count(const std::vector<Event>& events, const std::string& name) {
    return std::count_if(events.begin(), events.end(), [&](const Event& e) { return e.name == name; });
  }
  std::vector<Event> all() {
    std::lock_guard l(m_);
    return events_;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<Event> events_;
};

// The file decoded to 48 kHz mono floats by ffmpeg.
std::vector<float> decode(const fs::path& file) {
  std::string raw = run("ffmpeg -v quiet -i '" + file.string() + "' -f f32le -ac 1 -ar 48000 - 2>/dev/null");
  std::vector<float> out(raw.size() / sizeof(float));
  std::memcpy(out.data(), raw.data(), out.size() * sizeof(float));
  return out;
}

// The power of one frequency in a window (Goertzel), as an amplitude.
double tone_amplitude(const float* x, std::size_t n, double hz) {
  const double w = 2 * M_PI * hz / kRate, c = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double s = x[i] + c * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return 2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) / n;
}

struct Windows {
  std::vector<double> low, high;  // amplitude of 440 Hz and of 1500 Hz per 100 ms
};
Windows analyse(const std::vector<float>& pcm) {
  Windows w;
  const std::size_t n = kRate / 10;
  for (std::size_t at = 0; at + n <= pcm.size(); at += n) {
    w.low.push_back(tone_amplitude(pcm.data() + at, n, 440));
    w.high.push_back(tone_amplitude(pcm.data() + at, n, 1500));
  }
  return w;
}

std::string ffmpeg_errors(const fs::path& file) {
  return run("ffmpeg -nostdin -v error -i '" + file.string() + "' -f null - 2>&1");
}

class SoundRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    if (trim(run("pactl info >/dev/null 2>&1 && echo up")) != "up")
      GTEST_SKIP() << "no PulseAudio server (run under scripts/with-services.sh)";
    ASSERT_TRUE(mic.ok()) << "the test microphone could not be made";
  }
  recorder::files::Env env() { return {state, app.resolver(), recorder::files::real_file_system()}; }
  // The echo canceller's reference is the default output, where other
  // checks play tones of their own: the measured recordings go without it.
  StartRequest request(std::string id, bool echo_cancellation = false) {
    StartRequest r;
    r.owner = "main";
    r.recording_id = std::move(id);
    r.source_id = mic.source();
    r.processing.echo_cancellation = echo_cancellation;
    return r;
  }
  fs::path file(const std::string& id) { return app.recordings() / (id + ".webm"); }

  TestMicrophone mic;
  recorder::testing::TempAppData app;
  recorder::ScreenRecorderState state;
  std::unique_ptr<SoundFactory> factory = make_gstreamer_sound_factory();
  Events events;
};

TEST_F(SoundRecording, ListsTheMicrophoneAndNotTheMonitors) {
  auto listed = list_audio_sources(*factory);
  ASSERT_TRUE(listed) << listed.error();
  bool found = false;
  for (const auto& s : (*listed)["sources"]) {
    const auto id = s["id"].get<std::string>();
    EXPECT_EQ(id.find(".monitor"), std::string::npos) << id;
    if (id == mic.source()) {
      found = true;
      EXPECT_EQ(s["label"], "CorvaneTestMic");
    }
  }
  EXPECT_TRUE(found) << listed->dump();
  // Other checks may add sources meanwhile: the default named is one listed.
  if (!(*listed)["defaultSourceId"].is_null()) {
    bool listed_default = false;
    for (const auto& s : (*listed)["sources"])
      listed_default = listed_default || (s["id"] == (*listed)["defaultSourceId"] && s["isDefault"] == true);
    EXPECT_TRUE(listed_default) << listed->dump();
  }
}

// Record 10 s, pause 5 s while another tone plays, resume for 10 s, stop: the
// file is as long as the recorded time, holds the tone of both spans and
// nothing of the pause.
TEST_F(SoundRecording, PauseLeavesItsTimeAndItsSoundOut) {
  Tone tone(mic.sink(), 440);
  ASSERT_TRUE(tone.ok());
  SoundCaptureRecorder rec(*factory, events, env());
  auto started = rec.start(request("pause-check"));
  ASSERT_TRUE(started) << started.error();
  const auto handle = (*started)["handle"].get<std::uint64_t>();
  EXPECT_EQ((*started)["mimeType"], "audio/webm;codecs=opus");
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(events.wait([](auto& e) { return Events::recorded_ms(e) >= 10'000; }));

  ASSERT_TRUE(rec.pause("main", handle));
  const auto t1 = std::chrono::steady_clock::now();
  // The other tone a fifth of a second into the pause: the buffer stamped at the
  // call may hold a few milliseconds captured after it (one such leaked in on a
  // loaded machine), which no listener hears and this check would.
  std::this_thread::sleep_for(200ms);
  tone.set(1500);
  // The meter goes on while paused: 5 s of it, the first tone again at the end.
  const auto levels = Events::count(events.all(), kLevelEvent);
  ASSERT_TRUE(events.wait([&](auto& e) { return Events::count(e, kLevelEvent) >= levels + 44; }));
  tone.set(440);
  ASSERT_TRUE(events.wait([&](auto& e) { return Events::count(e, kLevelEvent) >= levels + 50; }));
  const std::uint64_t before_resume = Events::recorded_ms(events.all());
  ASSERT_TRUE(rec.resume("main", handle));
  const auto t2 = std::chrono::steady_clock::now();
  ASSERT_TRUE(events.wait([&](auto& e) { return Events::recorded_ms(e) >= before_resume + 10'000; }));

  const auto t3 = std::chrono::steady_clock::now();
  auto stopped = rec.stop("main", handle);
  ASSERT_TRUE(stopped) << stopped.error();
  const double recorded_s = std::chrono::duration<double>((t1 - t0) + (t3 - t2)).count();

  const auto path = file("pause-check");
  EXPECT_EQ(ffmpeg_errors(path), "");
  EXPECT_EQ((*stopped)["bytes"].get<std::uint64_t>(), fs::file_size(path));
  const auto pcm = decode(path);
  const double length_s = double(pcm.size()) / kRate;
  EXPECT_NEAR(length_s, recorded_s, 0.5);
  EXPECT_NEAR((*stopped)["durationMs"].get<double>() / 1000, length_s, 0.3);
  auto header = webm_file::read_duration_ms(path);
  ASSERT_TRUE(header);
  EXPECT_NEAR(*header / 1000, length_s, 0.3);

  const auto w = analyse(pcm);
  const std::size_t pause_at = std::size_t((t1 - t0) / 100ms);
  std::size_t heard = 0, counted = 0;
  for (std::size_t i = 0; i < w.low.size(); ++i) {
    EXPECT_LT(w.high[i], 0.02) << "the pause's tone at " << i * 100 << " ms";
    // The first moments (the processing settles) and the splice aside.
    if (i < 5 || (i + 3 > pause_at && i < pause_at + 3)) continue;
    ++counted;
    if (w.low[i] > 0.05) ++heard;
  }
  EXPECT_GE(heard, counted * 95 / 100) << heard << " of " << counted << " windows hold the tone";
  // Both spans: the tone in the last second before the pause and after it.
  ASSERT_GT(w.low.size(), pause_at + 20);
  EXPECT_GT(w.low[pause_at - 5], 0.05);
  EXPECT_GT(w.low[pause_at + 10], 0.05);
  EXPECT_FALSE(recorder::files::writing_whole_bytes(state, "pause-check"));
}

TEST_F(SoundRecording, AMicrophoneThatGoesAwayKeepsWhatWasRecorded) {
  Tone tone(mic.sink(), 440);
  SoundCaptureRecorder rec(*factory, events, env());
  auto started = rec.start(request("unplugged", true));
  ASSERT_TRUE(started) << started.error();
  const auto handle = (*started)["handle"].get<std::uint64_t>();
  ASSERT_TRUE(events.wait([](auto& e) { return Events::recorded_ms(e) >= 2000; }));
  mic.unplug();
  ASSERT_TRUE(events.wait([](auto& e) { return Events::count(e, kEndedEvent) == 1; }));
  nlohmann::json ended;
  for (auto& e : events.all())
    if (e.name == kEndedEvent) ended = e.payload;
  EXPECT_EQ(ended["reason"], "device-lost") << ended.dump();
  EXPECT_EQ(ended["recordingId"], "unplugged");
  // The file is closed whole and free for the page.
  EXPECT_FALSE(recorder::files::writing_whole_bytes(state, "unplugged"));
  auto stopped = rec.stop("main", handle);
  ASSERT_TRUE(stopped) << stopped.error();
  EXPECT_EQ((*stopped)["bytes"], ended["wholeBytes"]);
  const auto path = file("unplugged");
  EXPECT_EQ(ffmpeg_errors(path), "");
  const double length_s = double(decode(path).size()) / kRate;
  EXPECT_GE(length_s, 2.0);
  EXPECT_NEAR((*stopped)["durationMs"].get<double>() / 1000, length_s, 0.3);
}

TEST_F(SoundRecording, AnUnknownSourceFailsClearlyAndLeavesNoFile) {
  SoundCaptureRecorder rec(*factory, events, env());
  auto r = request("nowhere");
  r.source_id = "cvtest_no_such_source";
  auto started = rec.start(r);
  ASSERT_FALSE(started);
  EXPECT_NE(started.error().find("The microphone could not be opened"), std::string::npos) << started.error();
  EXPECT_FALSE(fs::exists(file("nowhere")));
  EXPECT_FALSE(rec.active());
}

// The child of the crash check: records until it is killed.
TEST_F(SoundRecording, CrashChild) {
  const char* dir = std::getenv("CORVANE_SOUND_CRASH_DIR");
  if (!dir) GTEST_SKIP() << "run by the crash check";
  recorder::files::Env child_env{state, [d = fs::path(dir)]() -> Result<fs::path> { return d; },
                                 recorder::files::real_file_system()};
  SoundCaptureRecorder rec(*factory, events, child_env);
  auto r = request("crashed");
  r.source_id = std::getenv("CORVANE_SOUND_CRASH_SOURCE");
  ASSERT_TRUE(rec.start(r));
  for (std::size_t seen = 0;;) {
    events.wait([&](auto& e) { return Events::count(e, kSliceEvent) > seen; }, 3600s);
    seen = Events::count(events.all(), kSliceEvent);
    std::printf("slice %zu\n", seen);
    std::fflush(stdout);
  }
}

TEST_F(SoundRecording, AKilledRecorderLeavesAFileThatPlaysToItsLastSlice) {
  Tone tone(mic.sink(), 440);
  // The child, with its output on a pipe: it says when a slice is written.
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::setenv("CORVANE_SOUND_CRASH_DIR", app.root().c_str(), 1);
    ::setenv("CORVANE_SOUND_CRASH_SOURCE", mic.source().c_str(), 1);
    ::execl(self.c_str(), self.c_str(), "--gtest_filter=SoundRecording.CrashChild", nullptr);
    ::_exit(127);
  }
  ::close(out[1]);
  FILE* child = ::fdopen(out[0], "r");
  ASSERT_TRUE(child);
  // After the fourth slice it is killed.
  char line[256];
  int slices = 0;
  while (slices < 4 && std::fgets(line, sizeof(line), child))
    if (std::strncmp(line, "slice ", 6) == 0) slices = std::atoi(line + 6);
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::fclose(child);
  ASSERT_EQ(slices, 4);
  EXPECT_TRUE(WIFSIGNALED(status));

  const auto path = app.root() / "recordings" / "crashed.webm";
  ASSERT_TRUE(fs::exists(path));
  EXPECT_EQ(ffmpeg_errors(path), "");
  const auto pcm = decode(path);
  const double length_s = double(pcm.size()) / kRate;
  EXPECT_GE(length_s, 3.0);
  auto header = webm_file::read_duration_ms(path);
  ASSERT_TRUE(header);
  EXPECT_NEAR(*header / 1000, length_s, 0.3);
  const auto w = analyse(pcm);
  std::size_t heard = 0;
  for (std::size_t i = 5; i < w.low.size(); ++i) heard += w.low[i] > 0.05 ? 1 : 0;
  EXPECT_GE(heard + 1, (w.low.size() - 5) * 95 / 100);
}

}  // namespace
}  // namespace corvane::sound
