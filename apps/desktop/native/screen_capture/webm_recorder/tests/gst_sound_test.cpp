// The screen pipeline with its sound taken natively: the default output's
// monitor (a tone played into it) and a microphone of the test's own (a
// null sink's monitor remapped as a source, another tone) mixed in the
// pipeline. Needs the X and PulseAudio servers of scripts/with-services.sh.
#include <pulse/simple.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "framework/testing/temp_dir.hpp"
#include "screen_capture/capture/tests/x11_servers.hpp"
#include "screen_capture/webm_recorder/pipeline.hpp"

namespace corvane::webm {
namespace {

using namespace std::chrono_literals;
constexpr unsigned kRate = 48000;

// Returns what the command wrote to stdout. Reading with fread by byte count keeps NUL bytes,
// which the raw float samples from ffmpeg contain. A popen that fails gives an empty string, just
// like a command that prints nothing, and the exit status is dropped.
std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}
// Strips the newline that ends a command's output, so that a module index can go into a later
// pactl command and "up" compares equal.
std::string trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

class Tone {
 public:
  Tone(const char* sink, double hz) {
    // Mono float takes 4 bytes a frame, so the kRate * 4 / 2 below is 96000 bytes, or 0.5 s; the
    // fields set to -1 are left for the server to choose.
    pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kRate, 1};
    // Half a second queued in the server: a writer the loaded machine runs
    // late leaves no hole in the tone.
    pa_buffer_attr attr{std::uint32_t(-1), kRate * 4 / 2, std::uint32_t(-1), std::uint32_t(-1), std::uint32_t(-1)};
    int err = 0;
    // A null sink name plays into the server's default sink. On failure out_ stays null and no
    // thread is started, which ok() reports and the destructor copes with.
    out_ = pa_simple_new(nullptr, "corvane-test-tone", PA_STREAM_PLAYBACK, sink, "tone", &spec, nullptr, &attr, &err);
    if (!out_) return;
    thread_ = std::thread([this, hz] {
      // One block is 480 samples, 10 ms. The loop has no sleep: pa_simple_write blocks while the
      // server's buffer is full, and that sets the pace.
      std::vector<float> block(480);
      double phase = 0;
      while (!stop_) {
        for (auto& s : block) {
          s = 0.4f * static_cast<float>(std::sin(phase));
          // The phase carries over from block to block, so the sine has no jump at the seams; fmod
          // keeps it within one turn.
          phase = std::fmod(phase + 2 * M_PI * hz / kRate, 2 * M_PI);
        }
        int e = 0;
        if (pa_simple_write(out_, block.data(), block.size() * 4, &e) < 0) break;
      }
    });
  }
  // The thread writes to out_, so it has to be stopped and joined before the stream is freed.
  ~Tone() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (out_) pa_simple_free(out_);
  }
  bool ok() const { return out_; }

 private:
  pa_simple* out_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct Microphone {
  // The process id keeps the names apart when several test processes share one sound server.
  std::string sink = "cvscreen_tone_" + std::to_string(getpid()), source = "cvscreen_mic_" + std::to_string(getpid());
  std::string sink_module, source_module;
  Microphone() {
    sink_module = trim(run("pactl load-module module-null-sink sink_name=" + sink + " rate=48000 2>/dev/null"));
    source_module = trim(run("pactl load-module module-remap-source master=" + sink + ".monitor source_name=" + source +
                             " 2>/dev/null"));
  }
  // Removes only the source, so the null sink and a tone playing into it live on. Clearing the
  // index makes the destructor's second call do nothing.
  void unplug() {
    if (!source_module.empty()) run("pactl unload-module " + source_module);
    source_module.clear();
  }
  ~Microphone() {
    unplug();
    if (!sink_module.empty()) run("pactl unload-module " + sink_module);
  }
};

struct Collected {
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::uint8_t> webm;
  int mic_levels = 0, system_levels = 0;
  std::string mic_lost, error;
  bool ended = false;
  // The callbacks hold a pointer to this object, so it must outlive the pipeline they are given
  // to. They take the lock because the test's thread waits on the same fields.
  PipelineEvents events() {
    PipelineEvents e;
    e.output = [this](std::vector<std::uint8_t> b, std::uint64_t) {
      std::lock_guard l(m);
      webm.insert(webm.end(), b.begin(), b.end());
    };
    e.preview = [](std::vector<std::uint8_t>) {};
    e.error = [this](std::string t) {
      std::lock_guard l(m);
      error = t;
      // An error counts as the end too, so a test waiting for the end sees the failure at once
      // instead of sitting out the 30 s.
      ended = true;
      cv.notify_all();
    };
    e.ended = [this] {
      std::lock_guard l(m);
      ended = true;
      cv.notify_all();
    };
    e.level = [this](std::string which, double, double) {
      std::lock_guard l(m);
      ++(which == "mic" ? mic_levels : system_levels);
      cv.notify_all();
    };
    e.mic_lost = [this](std::string t) {
      std::lock_guard l(m);
      mic_lost = t;
      cv.notify_all();
    };
    return e;
  }
  template <class P>
  bool wait(P p) {
    std::unique_lock l(m);
    // The predicate runs with m held and so may read the fields directly, but must not lock m
    // itself. False means 30 s passed without it coming true.
    return cv.wait_for(l, 30s, [&] { return p(*this); });
  }
};

std::string fmt_seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", s);
  return text;
}

// Strength of one frequency in n samples, by the Goertzel recurrence. A sine of amplitude A gives
// a magnitude of about A * n / 2, hence the scaling by 2 / n. With n = 4800 at 48 kHz, 440 Hz
// makes 44 whole cycles and 880 Hz makes 88, so neither tone leaks into the other's reading.
double amplitude(const float* x, std::size_t n, double hz) {
  const double w = 2 * M_PI * hz / kRate, c = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double s = x[i] + c * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  // Rounding can push the squared magnitude slightly below zero, which would make sqrt return NaN.
  return 2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) / n;
}

class NativeSoundPipeline : public ::testing::Test {
 protected:
  void SetUp() override {
    if (trim(run("pactl info >/dev/null 2>&1 && echo up")) != "up") GTEST_SKIP() << "no PulseAudio server";
    if (std::system("command -v Xvfb >/dev/null && command -v openbox >/dev/null")) GTEST_SKIP() << "needs Xvfb";
    ASSERT_FALSE(mic.source_module.empty());
    ASSERT_TRUE(server.start(true));
    // Set before start() creates the factory, so that the capture connects to this test's X
    // server.
    setenv("DISPLAY", server.display.c_str(), 1);
    window = server.client->window({.title = "Slides", .w = 320, .h = 240});
    ASSERT_TRUE(capture::testing::wait_until([&] { return server.client->managed(window); }));
  }
  std::unique_ptr<CapturePipeline> start() {
    auto factory = make_gstreamer_factory();
    auto target = factory->resolve({recorder::CaptureSourceId::Kind::Window, window});
    EXPECT_TRUE(target.ok());
    if (!target.ok()) return nullptr;
    NativeSound sound{true, true, mic.source};
    // The mask rounds odd sizes down to even ones, 323 to 322. The nullopt stands where a format
    // for sound pushed by the page would go.
    PipelineConfig config{*target, target->width & ~1u, target->height & ~1u, 500000, std::nullopt, sound};
    auto created = factory->create(config, got.events());
    EXPECT_TRUE(created.ok()) << (created.ok() ? "" : created.error());
    if (!created.ok() || !(*created)->start().ok()) return nullptr;
    return std::move(*created);
  }
  // The file's sound, 48 kHz mono, and its last packet's time.
  std::vector<float> sound(double& last_pts) {
    // Call this once the pipeline is gone: got.webm is read here without its lock.
    const auto file = dir.path() / "capture.webm";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(got.webm.data()), got.webm.size());
    last_pts = std::atof(run("ffprobe -v error -select_streams a -show_entries packet=pts_time -of csv=p=0 '" +
                             file.string() + "' | sort -g | tail -n 1")
                             .c_str());
    std::string raw = run("ffmpeg -v quiet -i '" + file.string() + "' -vn -f f32le -ac 1 -ar 48000 -");
    std::vector<float> pcm(raw.size() / 4);
    // Copied rather than cast, since a string's bytes need not be aligned for float.
    std::memcpy(pcm.data(), raw.data(), pcm.size() * 4);
    return pcm;
  }

  Microphone mic;
  capture::testing::Server server;
  xcb_window_t window = 0;
  Collected got;
  corvane::testing::TempDir dir;
};

TEST_F(NativeSoundPipeline, MixesTheSystemSoundAndTheMicrophoneAndPausesBoth) {
  Tone system(nullptr, 440), voice(mic.sink.c_str(), 880);
  ASSERT_TRUE(system.ok() && voice.ok());
  const auto t0 = std::chrono::steady_clock::now();
  auto pipeline = start();
  ASSERT_TRUE(pipeline);
  // Waiting for levels from both sources makes sure each is delivering before the pause.
  ASSERT_TRUE(got.wait([](Collected& c) { return c.mic_levels >= 30 && c.system_levels >= 30; }));
  ASSERT_TRUE(pipeline->pause().ok());
  const auto t1 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(2s);  // time that must not be in the file
  ASSERT_TRUE(pipeline->resume().ok());
  const auto t2 = std::chrono::steady_clock::now();
  const int before = got.mic_levels;
  ASSERT_TRUE(got.wait([&](Collected& c) { return c.mic_levels >= before + 30; }));
  const auto t3 = std::chrono::steady_clock::now();
  pipeline->end_stream();
  ASSERT_TRUE(got.wait([](Collected& c) { return c.ended; }));
  EXPECT_EQ(got.error, "");
  pipeline.reset();

  double last = 0;
  // For example, 3 s before the pause and 3 s after it give 6; a file that kept the 2 s sleep
  // would end near 8, well outside the 0.5 tolerance.
  const auto pcm = sound(last);
  // The file's time runs from the start of the pipeline, less the pause.
  const double recorded = std::chrono::duration<double>((t1 - t0) + (t3 - t2)).count();
  EXPECT_NEAR(last, recorded, 0.5) << "the pause is in the file";
  // Both sounds in every 100 ms past the first half second.
  const std::size_t n = kRate / 10;
  int both = 0, windows = 0;
  // Starts at sample 24000 and leaves out the last 9600, 0.2 s, where the sound may already be
  // running out.
  for (std::size_t at = kRate / 2; at + n <= pcm.size() - kRate / 5; at += n, ++windows)
    both += amplitude(&pcm[at], n, 440) > 0.03 && amplitude(&pcm[at], n, 880) > 0.01 ? 1 : 0;
  // One window in ten may miss a tone: of 57, 51 must have both.
  EXPECT_GE(both, windows * 9 / 10) << both << " of " << windows;
}

TEST_F(NativeSoundPipeline, AMicrophoneThatGoesLeavesTheSystemSoundRecording) {
  Tone system(nullptr, 440), voice(mic.sink.c_str(), 880);
  auto pipeline = start();
  ASSERT_TRUE(pipeline);
  ASSERT_TRUE(got.wait([](Collected& c) { return c.mic_levels >= 20; }));
  mic.unplug();
  ASSERT_TRUE(got.wait([](Collected& c) { return !c.mic_lost.empty(); }));
  // Counted from after the loss, so only levels that arrive without the microphone satisfy the
  // next wait.
  const int levels = got.system_levels;
  ASSERT_TRUE(got.wait([&](Collected& c) { return c.system_levels >= levels + 20; }));
  EXPECT_FALSE(got.ended);
  pipeline->end_stream();
  ASSERT_TRUE(got.wait([](Collected& c) { return c.ended; }));
  EXPECT_EQ(got.error, "");
  pipeline.reset();
  double last = 0;
  const auto pcm = sound(last);
  // Also keeps the unsigned subtractions below from wrapping on a short file.
  ASSERT_GT(pcm.size(), kRate * 3);
  // The system tone goes on to the end. Failing, the message says which
  // 100 ms of the last two seconds lack it: silence to the end is sound the
  // recording lost at its stop, a single hole one the tone or a source lost.
  const std::size_t n = kRate / 10;
  std::string silent;
  for (std::size_t at = pcm.size() - 2 * kRate; at + n <= pcm.size(); at += n)
    if (amplitude(&pcm[at], n, 440) <= 0.03) silent += fmt_seconds(double(at) / kRate) + " ";
  // Only this window decides the result: the 100 ms from 0.6 s to 0.5 s before the end.
  EXPECT_GT(amplitude(&pcm[pcm.size() - kRate / 2 - n], n, 440), 0.03)
      << "no tone at (s, of " << fmt_seconds(double(pcm.size()) / kRate) << "): " << silent << "; last packet at "
      << last;
}

}  // namespace
}  // namespace corvane::webm
