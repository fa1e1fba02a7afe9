// The GStreamer pipeline against a real X server started here: a window is
// recorded for 3 s with a tone pushed as the page's sound, and the output
// must parse as WebM with a VP8 and an Opus track; the preview goes on while
// the sound is late; a closed window's recording is written to its end.
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <thread>

#include "framework/testing/temp_dir.hpp"
#include "screen_capture/capture/tests/x11_servers.hpp"
#include "screen_capture/webm_recorder/pipeline.hpp"

// Last: its macros (None, Status) would clash with the headers above.
#include <X11/Xlib.h>

namespace corvane::webm {
namespace {

using namespace std::chrono_literals;

std::string run_text(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

bool tools_missing() {
  return std::system("command -v Xvfb >/dev/null && command -v openbox >/dev/null && command -v ffprobe >/dev/null");
}

// What a pipeline reports, collected for the test's thread.
struct Collected {
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::uint8_t> webm;
  int previews = 0;
  bool ended = false;
  std::string error;

  PipelineEvents events() {
    PipelineEvents e;
    e.output = [this](std::vector<std::uint8_t> b, std::uint64_t) {
      std::lock_guard l(m);
      webm.insert(webm.end(), b.begin(), b.end());
    };
    e.preview = [this](std::vector<std::uint8_t> jpeg) {
      std::lock_guard l(m);
      if (jpeg.size() > 2 && jpeg[0] == 0xFF && jpeg[1] == 0xD8) ++previews;
    };
    e.error = [this](std::string text) {
      std::lock_guard l(m);
      error = std::move(text);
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
  bool wait_for_end() {
    std::unique_lock l(m);
    return cv.wait_for(l, 30s, [&] { return ended; });
  }
  int preview_count() {
    std::lock_guard l(m);
    return previews;
  }
  // The output as a file in `dir`; ffprobe's answer to `entries` for it.
  std::string probe(const corvane::testing::TempDir& dir, const std::string& entries, const std::string& then = "") {
    const auto file = dir.path() / "capture.webm";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(webm.data()), webm.size());
    return run_text("ffprobe -v error -show_entries " + entries + " -of csv=p=0 '" + file.string() + "'" + then);
  }
};

// A window on an X server of its own, to record.
struct Window {
  capture::testing::Server server;
  xcb_window_t id = 0;
  bool open(const char* title, std::uint16_t w, std::uint16_t h) {
    if (!server.start(true)) return false;
    setenv("DISPLAY", server.display.c_str(), 1);
    id = server.client->window({.title = title, .w = w, .h = h});
    return capture::testing::wait_until([&] { return server.client->managed(id); });
  }
};

// 100 ms batches of the page's sound at 48 kHz, stereo, stamped from `first`.
void push_batches(CapturePipeline& pipeline, std::uint64_t first, std::uint64_t count, bool paced, bool tone) {
  for (std::uint64_t batch = first; batch < first + count; ++batch) {
    std::vector<float> samples(4800 * 2, 0.1f);
    for (std::size_t i = 0; tone && i < 4800; ++i)
      samples[2 * i] = samples[2 * i + 1] = 0.3f * std::sin(2 * M_PI * 440 * double(batch * 4800 + i) / 48000);
    pipeline.push_audio(std::move(samples), batch * 100'000'000ull, 100'000'000);
    if (paced) std::this_thread::sleep_for(100ms);
  }
}

// The window's pipeline at 500 kbit/s with stereo sound, started, reporting
// to `got`; none (with the failure) when it does not start.
std::unique_ptr<CapturePipeline> started(const Window& window, Collected& got) {
  auto factory = make_gstreamer_factory();
  auto target = factory->resolve({recorder::CaptureSourceId::Kind::Window, window.id});
  if (!target.ok()) {
    ADD_FAILURE() << target.error();
    return nullptr;
  }
  PipelineConfig config{*target, target->width & ~1u, target->height & ~1u, 500000, AudioFormat{48000, 2}};
  auto created = factory->create(config, got.events());
  if (!created.ok()) {
    ADD_FAILURE() << created.error();
    return nullptr;
  }
  if (!(*created)->start().ok()) {
    ADD_FAILURE() << "the pipeline did not start";
    return nullptr;
  }
  return std::move(*created);
}

TEST(GstPipeline, ThreeSecondsOfAWindowAreWebmWithVp8AndOpus) {
  if (tools_missing()) GTEST_SKIP() << "needs Xvfb, openbox and ffprobe";
  Window window;
  ASSERT_TRUE(window.open("Lecture slides", 400, 300));
  auto factory = make_gstreamer_factory();
  auto target = factory->resolve({recorder::CaptureSourceId::Kind::Window, window.id});
  ASSERT_TRUE(target.ok()) << target.error();
  EXPECT_GE(target->width, 400u);  // with the frame, where the window manager reports it
  EXPECT_FALSE(factory->resolve({recorder::CaptureSourceId::Kind::Window, 12345}).ok());

  Collected got;
  PipelineConfig config{*target, target->width & ~1u, target->height & ~1u, 1500000, AudioFormat{48000, 2}};
  auto created = factory->create(config, got.events());
  ASSERT_TRUE(created.ok()) << created.error();
  ASSERT_TRUE((*created)->start().ok());
  // 3 s of a 440 Hz tone, at the pace the page sends it.
  push_batches(**created, 0, 30, true, true);
  (*created)->end_stream();
  ASSERT_TRUE(got.wait_for_end());
  EXPECT_EQ(got.error, "");
  created->reset();
  EXPECT_GT(got.previews, 5);

  corvane::testing::TempDir dir;
  const std::string streams = got.probe(dir, "stream=codec_name");
  EXPECT_NE(streams.find("vp8"), std::string::npos) << streams;
  EXPECT_NE(streams.find("opus"), std::string::npos) << streams;
  const std::string format = got.probe(dir, "format=format_name");
  EXPECT_NE(format.find("webm"), std::string::npos) << format;
}

// The page's sound may come seconds late on a busy machine: the picture and
// its preview go on meanwhile, and the file still has both tracks.
TEST(GstPipeline, ThePreviewGoesOnWhileThePagesSoundIsLate) {
  if (tools_missing()) GTEST_SKIP() << "needs Xvfb, openbox and ffprobe";
  Window window;
  ASSERT_TRUE(window.open("Late sound", 320, 240));
  Collected got;
  auto pipeline = started(window, got);
  ASSERT_TRUE(pipeline);
  // No sound for 4 s: a 1 s wait before the muxer would have blocked the
  // tee after the first second.
  std::this_thread::sleep_for(2s);
  const int at_two = got.preview_count();
  std::this_thread::sleep_for(2s);
  EXPECT_GE(got.preview_count() - at_two, 2)
      << "previews in the two seconds before any sound came, " << at_two << " before";
  push_batches(*pipeline, 0, 10, false, false);
  pipeline->end_stream();
  ASSERT_TRUE(got.wait_for_end());
  EXPECT_EQ(got.error, "");
  pipeline.reset();
  corvane::testing::TempDir dir;
  const std::string streams = got.probe(dir, "stream=codec_name");
  EXPECT_NE(streams.find("vp8"), std::string::npos) << streams;
  EXPECT_NE(streams.find("opus"), std::string::npos) << streams;
}

// A recorded window that closes ends the capture with its reason, and what
// was recorded up to then is all in the output, its end written.
TEST(GstPipeline, AClosedWindowEndsTheCaptureWithEverythingWritten) {
  if (tools_missing()) GTEST_SKIP() << "needs Xvfb, openbox and ffprobe";
  // ximagesrc's own X connection meets the destroyed window: the program's
  // toolkit handles that error, this test has no toolkit.
  XSetErrorHandler(+[](Display*, XErrorEvent*) { return 0; });
  Window window;
  ASSERT_TRUE(window.open("Closing", 320, 240));
  Collected got;
  auto pipeline = started(window, got);
  ASSERT_TRUE(pipeline);
  push_batches(*pipeline, 0, 30, true, false);
  window.server.client->destroy(window.id);
  ASSERT_TRUE(got.wait_for_end());
  EXPECT_EQ(got.error, "the recorded window was closed");
  pipeline.reset();
  corvane::testing::TempDir dir;
  // The last packet's time: what was muxed, whether or not a duration was written.
  const std::string last = got.probe(dir, "packet=pts_time", " | sort -g | tail -n 1");
  EXPECT_GE(std::atof(last.c_str()), 2.5) << last;
}

}  // namespace
}  // namespace corvane::webm
