// The screen pipeline on a Wayland desktop: the desktop portal's screen cast
// (a headless sway, PipeWire, xdg-desktop-portal with its wlroots back end)
// recorded through pipewiresrc with the system sound. Needs the servers of
// scripts/with-wayland.sh, whose chooser logs each time it is asked and
// answers what $CORVANE_WAYLAND_RUNTIME/chooser-answer says (the headless
// output when that file is missing; nothing, i.e. declined, when it is empty).
#include <pulse/simple.h>

#include <gst/gst.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "framework/testing/temp_dir.hpp"
#include "screen_capture/portal/screencast.hpp"
#include "screen_capture/webm_recorder/pipeline.hpp"

namespace corvane::webm {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
constexpr unsigned kRate = 48000;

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

// A 440 Hz tone played to the default output, whose monitor is the system sound.
class Tone {
 public:
  Tone() {
    pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kRate, 1};
    pa_buffer_attr attr{std::uint32_t(-1), kRate * 4 / 25, std::uint32_t(-1), std::uint32_t(-1), std::uint32_t(-1)};
    int err = 0;
    out_ =
        pa_simple_new(nullptr, "corvane-test-tone", PA_STREAM_PLAYBACK, nullptr, "tone", &spec, nullptr, &attr, &err);
    if (!out_) return;
    thread_ = std::thread([this] {
      std::vector<float> block(480);
      double phase = 0;
      while (!stop_) {
        for (auto& s : block) {
          s = 0.4f * static_cast<float>(std::sin(phase));
          phase = std::fmod(phase + 2 * M_PI * 440 / kRate, 2 * M_PI);
        }
        int e = 0;
        if (pa_simple_write(out_, block.data(), block.size() * 4, &e) < 0) break;
      }
    });
  }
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

// A Wayland window whose ball moves: the screen changes all the time.
class MovingWindow {
 public:
  MovingWindow() {
    gst_init(nullptr, nullptr);
    pipeline_ = gst_parse_launch(
        "videotestsrc is-live=true pattern=ball motion=sweep ! video/x-raw,width=640,height=360,framerate=30/1 ! "
        "waylandsink",
        nullptr);
    if (pipeline_) gst_element_set_state(pipeline_, GST_STATE_PLAYING);
  }
  ~MovingWindow() {
    if (!pipeline_) return;
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(pipeline_);
  }

 private:
  GstElement* pipeline_ = nullptr;
};

struct Collected {
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::uint8_t> webm;
  std::uint64_t running_ns = 0;
  // Two previews a second and a level every 200 ms of sound: what the
  // recording has taken in, whatever the machine's load.
  int previews = 0, system_levels = 0;
  std::string error;
  bool ended = false;
  PipelineEvents events() {
    PipelineEvents e;
    e.output = [this](std::vector<std::uint8_t> b, std::uint64_t at) {
      std::lock_guard l(m);
      webm.insert(webm.end(), b.begin(), b.end());
      running_ns = at;
      cv.notify_all();
    };
    e.preview = [this](std::vector<std::uint8_t>) {
      std::lock_guard l(m);
      ++previews;
      cv.notify_all();
    };
    e.level = [this](std::string which, double, double) {
      std::lock_guard l(m);
      if (which == "system") ++system_levels;
      cv.notify_all();
    };
    e.error = [this](std::string t) {
      std::lock_guard l(m);
      error = t;
      ended = true;
      cv.notify_all();
    };
    e.ended = [this] {
      std::lock_guard l(m);
      ended = true;
      cv.notify_all();
    };
    return e;
  }
  template <class P>
  bool wait(P p, std::chrono::seconds limit = 30s) {
    std::unique_lock l(m);
    return cv.wait_for(l, limit, [&] { return p(*this); });
  }
};

double amplitude(const float* x, std::size_t n, double hz) {
  const double w = 2 * M_PI * hz / kRate, c = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double s = x[i] + c * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return 2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) / n;
}

class PortalPipeline : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* rt = std::getenv("CORVANE_WAYLAND_RUNTIME");
    if (!rt || !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "needs scripts/with-wayland.sh";
    runtime = rt;
    fs::remove(runtime / "chooser-answer");
    portal::sessions().clear();
  }
  void TearDown() override {
    portal::sessions().clear();
    if (!runtime.empty()) fs::remove(runtime / "chooser-answer");
  }
  int chooser_runs() {
    std::ifstream log(runtime / "chooser.log");
    int n = 0;
    for (std::string line; std::getline(log, line);) ++n;
    return n;
  }
  std::shared_ptr<portal::ScreenCastSession> open(std::optional<std::string> token = std::nullopt) {
    portal::OpenOptions options;
    options.restore_token = std::move(token);
    options.answer_limit = 30s;
    auto opened = portal::ScreenCastSession::open(options);
    if (auto* f = std::get_if<portal::Failure>(&opened)) {
      ADD_FAILURE() << "the portal failed: " << f->message;
      return nullptr;
    }
    return std::move(std::get<0>(opened));
  }
  std::unique_ptr<CapturePipeline> record(std::shared_ptr<portal::ScreenCastSession> session, CaptureTarget& target) {
    const auto n = portal::sessions().add(std::move(session));
    auto factory = make_gstreamer_factory();
    auto resolved = factory->resolve({recorder::CaptureSourceId::Kind::Portal, n});
    EXPECT_TRUE(resolved.ok()) << (resolved.ok() ? "" : resolved.error());
    if (!resolved.ok()) return nullptr;
    target = *resolved;
    NativeSound sound{true, false, std::nullopt};
    PipelineConfig config{target, target.width & ~1u, target.height & ~1u, 1'000'000, std::nullopt, sound};
    auto created = factory->create(config, got.events());
    EXPECT_TRUE(created.ok()) << (created.ok() ? "" : created.error());
    if (!created.ok()) return nullptr;
    auto started = (*created)->start();
    EXPECT_TRUE(started.ok()) << (started.ok() ? "" : started.error());
    if (!started.ok()) return nullptr;
    return std::move(*created);
  }
  fs::path save() {
    const auto file = dir.path() / "capture.webm";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(got.webm.data()), got.webm.size());
    return file;
  }
  static double pts_end(const fs::path& file, const char* stream, const char* which) {
    return std::atof(run(std::string("ffprobe -v error -select_streams ") + stream +
                         " -show_entries packet=pts_time -of csv=p=0 '" + file.string() + "' | sort -g | " + which +
                         " -n 1")
                         .c_str());
  }
  static double last_pts(const fs::path& file, const char* stream) { return pts_end(file, stream, "tail"); }
  static double first_pts(const fs::path& file, const char* stream) { return pts_end(file, stream, "head"); }

  fs::path runtime;
  Collected got;
  corvane::testing::TempDir dir;
};

TEST_F(PortalPipeline, RecordsTheSharedOutputAndTheToneForTenSeconds) {
  Tone tone;
  ASSERT_TRUE(tone.ok());
  MovingWindow window;
  auto session = open();
  ASSERT_TRUE(session);
  EXPECT_EQ(session->stream().width, 1280u);
  EXPECT_EQ(session->stream().height, 720u);
  EXPECT_TRUE(session->restore_token()) << "the desktop kept no choice";
  CaptureTarget target;
  auto pipeline = record(session, target);
  session.reset();
  ASSERT_TRUE(pipeline);
  // Ten seconds by the recording's own clock.
  ASSERT_TRUE(got.wait([](Collected& c) { return c.running_ns >= 10'000'000'000ull || c.ended; }, 60s));
  ASSERT_FALSE(got.ended) << got.error;
  pipeline->end_stream();
  ASSERT_TRUE(got.wait([](Collected& c) { return c.ended; }));
  EXPECT_EQ(got.error, "");
  pipeline.reset();

  const auto file = save();
  EXPECT_EQ(run("ffprobe -v error -select_streams v -show_entries stream=codec_name,width,height -of csv=p=0 '" +
                file.string() + "'"),
            "vp8,1280,720\n");
  const double video_end = last_pts(file, "v"), audio_end = last_pts(file, "a");
  EXPECT_NEAR(video_end, 10.0, 0.5);
  EXPECT_NEAR(audio_end, video_end, 0.5);
  // Frames all along, not a few at the start and a still one at the end.
  const std::string times = run("ffprobe -v error -select_streams v -show_entries packet=pts_time -of csv=p=0 '" +
                                file.string() + "' | sort -g");
  std::vector<double> pts;
  for (std::size_t at = 0; at < times.size();) {
    const auto end = times.find('\n', at);
    pts.push_back(std::atof(times.substr(at, end - at).c_str()));
    at = end == std::string::npos ? times.size() : end + 1;
  }
  ASSERT_GT(pts.size(), 100u);
  double gap = 0;
  for (std::size_t i = 1; i < pts.size(); ++i) gap = std::max(gap, pts[i] - pts[i - 1]);
  EXPECT_LT(gap, 0.5) << "a hole in the picture";
  // The tone in every 100 ms past the first half second.
  std::string raw = run("ffmpeg -v quiet -i '" + file.string() + "' -vn -f f32le -ac 1 -ar 48000 -");
  std::vector<float> pcm(raw.size() / 4);
  std::memcpy(pcm.data(), raw.data(), pcm.size() * 4);
  // The sound starts when its device's first sound came, a little after
  // the picture; it ends with it.
  const double audio_start = std::atof(run("ffprobe -v error -select_streams a -show_entries packet=pts_time -of "
                                           "csv=p=0 '" +
                                           file.string() + "' | sort -g | head -n 1")
                                           .c_str());
  EXPECT_LT(audio_start, 2.0);
  ASSERT_GT(pcm.size(), kRate * 7);
  const std::size_t n = kRate / 10;
  int heard = 0, windows = 0;
  for (std::size_t at = kRate / 2; at + n <= pcm.size() - kRate / 5; at += n, ++windows)
    heard += amplitude(&pcm[at], n, 440) > 0.03 ? 1 : 0;
  EXPECT_GE(heard, windows * 9 / 10) << heard << " of " << windows;
}

TEST_F(PortalPipeline, DecliningTheChoiceIsTheCancelledCase) {
  std::ofstream(runtime / "chooser-answer").flush();  // empty: declined
  const int before = chooser_runs();
  auto opened = portal::ScreenCastSession::open({});
  ASSERT_TRUE(std::holds_alternative<portal::Failure>(opened));
  EXPECT_EQ(std::get<portal::Failure>(opened).kind, portal::FailureKind::Cancelled)
      << std::get<portal::Failure>(opened).message;
  EXPECT_EQ(chooser_runs(), before + 1);
}

TEST_F(PortalPipeline, AKeptChoiceOpensNoChooser) {
  // The compositor sends frames only when the screen changes.
  MovingWindow window;
  const int before = chooser_runs();
  auto first = open();
  ASSERT_TRUE(first);
  ASSERT_TRUE(first->restore_token());
  const std::string token = *first->restore_token();
  EXPECT_EQ(chooser_runs(), before + 1);
  first.reset();
  // The chooser would now decline: the kept choice must not ask it.
  std::ofstream(runtime / "chooser-answer").flush();
  auto second = open(token);
  ASSERT_TRUE(second);
  EXPECT_EQ(chooser_runs(), before + 1);
  EXPECT_EQ(second->stream().width, 1280u);
  CaptureTarget target;
  auto pipeline = record(second, target);
  second.reset();
  ASSERT_TRUE(pipeline);
  ASSERT_TRUE(got.wait([](Collected& c) { return c.running_ns >= 1'000'000'000ull || c.ended; }));
  EXPECT_FALSE(got.ended) << got.error;
}

TEST_F(PortalPipeline, TheDesktopEndingTheShareEndsTheRecordingWithWhatWasRecorded) {
  Tone tone;
  ASSERT_TRUE(tone.ok());
  MovingWindow window;
  auto session = open();
  ASSERT_TRUE(session);
  const auto node = session->stream().node;
  CaptureTarget target;
  auto pipeline = record(session, target);
  session.reset();
  ASSERT_TRUE(pipeline);
  // Three seconds of picture and sound taken in. On a loaded machine the
  // desktop's frames come late, so the recording's clock says too little.
  ASSERT_TRUE(got.wait([](Collected& c) { return (c.previews > 6 && c.system_levels >= 15) || c.ended; }, 60s));
  ASSERT_FALSE(got.ended) << got.error;
  // Stopped from outside: the cast's stream goes away.
  run("pw-cli destroy " + std::to_string(node) + " >/dev/null 2>&1");
  ASSERT_TRUE(got.wait([](Collected& c) { return c.ended; }, 30s));
  EXPECT_EQ(got.error, "the desktop ended the screen share");
  pipeline.reset();
  const auto file = save();
  // What was taken in before the end is kept: every picture the preview
  // showed (the n-th one is the frame nearest 0.5 s × n, a quarter second
  // allowed for frames the preview dropped) and the sound that was metered,
  // one 200 ms level allowed for where the meter and the file's first packet
  // begin apart (under load they did, by some 60 ms). A lost end was over
  // half a second.
  const double video_end = last_pts(file, "v"), audio_end = last_pts(file, "a");
  EXPECT_GE(video_end, (got.previews - 1) * 0.5 - 0.25) << got.previews << " previews";
  const double audio_start = first_pts(file, "a");
  EXPECT_GE(audio_end + 0.02, audio_start + (got.system_levels - 1) * 0.2)
      << got.system_levels << " levels from " << audio_start;
}

// Whether PipeWire still has the node: a share the desktop closed has none.
bool node_exists(std::uint32_t node) {
  const std::string listed = run("pw-cli ls Node 2>/dev/null");
  return listed.find("id " + std::to_string(node) + ",") != std::string::npos;
}

bool node_gone_within(std::uint32_t node, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (node_exists(node)) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

// A choice no recording takes does not stay shared: let go by its id, or
// with all the page held, also one the desktop answers only afterwards.
TEST_F(PortalPipeline, AChoiceLetGoClosesItsShare) {
  auto first = open();
  ASSERT_TRUE(first);
  const auto node = first->stream().node;
  const auto n = portal::sessions().add(std::move(first));
  ASSERT_TRUE(node_exists(node)) << run("pw-cli ls Node");
  portal::sessions().remove(n);
  EXPECT_FALSE(portal::sessions().find(n));
  EXPECT_TRUE(node_gone_within(node, 10s)) << "the share stayed open";

  const auto asked = portal::sessions().asking();
  auto late = open();
  ASSERT_TRUE(late);
  const auto late_node = late->stream().node;
  ASSERT_TRUE(node_exists(late_node));
  portal::sessions().release_all();
  EXPECT_EQ(portal::sessions().add(std::move(late), asked), 0u);
  EXPECT_TRUE(node_gone_within(late_node, 10s)) << "a choice answered after the release stayed open";

  // A choice asked for after the release is kept as before.
  auto kept = open();
  ASSERT_TRUE(kept);
  EXPECT_NE(portal::sessions().add(std::move(kept), portal::sessions().asking()), 0u);
}

}  // namespace
}  // namespace corvane::webm
