// The GStreamer pipeline against a real X server started here: a window is
// recorded for 3 s with a tone pushed as the page's sound, and the output
// must parse as WebM with a VP8 and an Opus track.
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

TEST(GstPipeline, ThreeSecondsOfAWindowAreWebmWithVp8AndOpus) {
  if (std::system("command -v Xvfb >/dev/null && command -v openbox >/dev/null && command -v ffprobe >/dev/null"))
    GTEST_SKIP() << "needs Xvfb, openbox and ffprobe";
  capture::testing::Server server;
  ASSERT_TRUE(server.start(true));
  setenv("DISPLAY", server.display.c_str(), 1);
  auto& client = *server.client;
  const auto window = client.window({.title = "Lecture slides", .w = 400, .h = 300});
  ASSERT_TRUE(capture::testing::wait_until([&] { return client.managed(window); }));

  auto factory = make_gstreamer_factory();
  auto target = factory->resolve({recorder::CaptureSourceId::Kind::Window, window});
  ASSERT_TRUE(target.ok()) << target.error();
  EXPECT_GE(target->width, 400u);  // with the frame, where the window manager reports it
  EXPECT_FALSE(factory->resolve({recorder::CaptureSourceId::Kind::Window, 12345}).ok());

  std::mutex m;
  std::condition_variable cv;
  std::vector<std::uint8_t> webm;
  int previews = 0;
  bool ended = false;
  std::string error;
  PipelineEvents events;
  events.output = [&](std::vector<std::uint8_t> b, std::uint64_t) {
    std::lock_guard l(m);
    webm.insert(webm.end(), b.begin(), b.end());
  };
  events.preview = [&](std::vector<std::uint8_t> jpeg) {
    std::lock_guard l(m);
    if (jpeg.size() > 2 && jpeg[0] == 0xFF && jpeg[1] == 0xD8) ++previews;
  };
  events.error = [&](std::string e) {
    std::lock_guard l(m);
    error = e;
    ended = true;
    cv.notify_all();
  };
  events.ended = [&] {
    std::lock_guard l(m);
    ended = true;
    cv.notify_all();
  };
  PipelineConfig config{*target, target->width & ~1u, target->height & ~1u, 1500000, AudioFormat{48000, 2}};
  auto created = factory->create(config, std::move(events));
  ASSERT_TRUE(created.ok()) << created.error();
  auto& pipeline = **created;
  ASSERT_TRUE(pipeline.start().ok());
  // 3 s of a 440 Hz tone in 100 ms batches, at the pace the page sends them.
  std::uint64_t frames = 0;
  for (int batch = 0; batch < 30; ++batch) {
    std::vector<float> samples(4800 * 2);
    for (std::size_t i = 0; i < 4800; ++i)
      samples[2 * i] = samples[2 * i + 1] = 0.3f * std::sin(2 * M_PI * 440 * double(frames + i) / 48000);
    pipeline.push_audio(std::move(samples), frames * 1'000'000'000ull / 48000, 100'000'000);
    frames += 4800;
    std::this_thread::sleep_for(100ms);
  }
  pipeline.end_stream();
  {
    std::unique_lock l(m);
    ASSERT_TRUE(cv.wait_for(l, 30s, [&] { return ended; }));
    EXPECT_EQ(error, "");
  }
  created->reset();
  EXPECT_GT(previews, 5);

  corvane::testing::TempDir dir;
  const auto file = dir.path() / "capture.webm";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(webm.data()), webm.size());
  const std::string streams =
      run_text("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + file.string() + "'");
  EXPECT_NE(streams.find("vp8"), std::string::npos) << streams;
  EXPECT_NE(streams.find("opus"), std::string::npos) << streams;
  const std::string format =
      run_text("ffprobe -v error -show_entries format=format_name -of csv=p=0 '" + file.string() + "'");
  EXPECT_NE(format.find("webm"), std::string::npos) << format;
}

// The page's sound may come seconds late on a busy machine: the picture and
// its preview go on meanwhile, and the file still has both tracks.
TEST(GstPipeline, ThePreviewGoesOnWhileThePagesSoundIsLate) {
  if (std::system("command -v Xvfb >/dev/null && command -v openbox >/dev/null && command -v ffprobe >/dev/null"))
    GTEST_SKIP() << "needs Xvfb, openbox and ffprobe";
  capture::testing::Server server;
  ASSERT_TRUE(server.start(true));
  setenv("DISPLAY", server.display.c_str(), 1);
  auto& client = *server.client;
  const auto window = client.window({.title = "Late sound", .w = 320, .h = 240});
  ASSERT_TRUE(capture::testing::wait_until([&] { return client.managed(window); }));
  auto factory = make_gstreamer_factory();
  auto target = factory->resolve({recorder::CaptureSourceId::Kind::Window, window});
  ASSERT_TRUE(target.ok()) << target.error();

  std::mutex m;
  std::condition_variable cv;
  std::vector<std::uint8_t> webm;
  int previews = 0;
  bool ended = false;
  std::string error;
  PipelineEvents events;
  events.output = [&](std::vector<std::uint8_t> b, std::uint64_t) {
    std::lock_guard l(m);
    webm.insert(webm.end(), b.begin(), b.end());
  };
  events.preview = [&](std::vector<std::uint8_t>) {
    std::lock_guard l(m);
    ++previews;
  };
  events.error = [&](std::string e) {
    std::lock_guard l(m);
    error = e;
    ended = true;
    cv.notify_all();
  };
  events.ended = [&] {
    std::lock_guard l(m);
    ended = true;
    cv.notify_all();
  };
  PipelineConfig config{*target, target->width & ~1u, target->height & ~1u, 500000, AudioFormat{48000, 2}};
  auto created = factory->create(config, std::move(events));
  ASSERT_TRUE(created.ok()) << created.error();
  auto& pipeline = **created;
  ASSERT_TRUE(pipeline.start().ok());
  // No sound for 4 s: a 1 s wait before the muxer would have blocked the
  // tee after the first second.
  std::this_thread::sleep_for(2s);
  int at_two;
  {
    std::lock_guard l(m);
    at_two = previews;
  }
  std::this_thread::sleep_for(2s);
  {
    std::lock_guard l(m);
    EXPECT_GE(previews - at_two, 2) << "previews in the two seconds before any sound came, " << at_two << " before";
  }
  for (std::uint64_t batch = 0; batch < 10; ++batch)
    pipeline.push_audio(std::vector<float>(4800 * 2, 0.1f), batch * 100'000'000ull, 100'000'000);
  pipeline.end_stream();
  {
    std::unique_lock l(m);
    ASSERT_TRUE(cv.wait_for(l, 30s, [&] { return ended; }));
    EXPECT_EQ(error, "");
  }
  created->reset();
  corvane::testing::TempDir dir;
  const auto file = dir.path() / "late.webm";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(webm.data()), webm.size());
  const std::string streams =
      run_text("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + file.string() + "'");
  EXPECT_NE(streams.find("vp8"), std::string::npos) << streams;
  EXPECT_NE(streams.find("opus"), std::string::npos) << streams;
}

// A recorded window that closes ends the capture with its reason, and what
// was recorded up to then is all in the output, its end written.
TEST(GstPipeline, AClosedWindowEndsTheCaptureWithEverythingWritten) {
  if (std::system("command -v Xvfb >/dev/null && command -v openbox >/dev/null && command -v ffprobe >/dev/null"))
    GTEST_SKIP() << "needs Xvfb, openbox and ffprobe";
  capture::testing::Server server;
  ASSERT_TRUE(server.start(true));
  setenv("DISPLAY", server.display.c_str(), 1);
  auto& client = *server.client;
  // ximagesrc's own X connection meets the destroyed window: the program's
  // toolkit handles that error, this test has no toolkit.
  XSetErrorHandler(+[](Display*, XErrorEvent*) { return 0; });
  const auto window = client.window({.title = "Closing", .w = 320, .h = 240});
  ASSERT_TRUE(capture::testing::wait_until([&] { return client.managed(window); }));
  auto factory = make_gstreamer_factory();
  auto target = factory->resolve({recorder::CaptureSourceId::Kind::Window, window});
  ASSERT_TRUE(target.ok()) << target.error();

  std::mutex m;
  std::condition_variable cv;
  std::vector<std::uint8_t> webm;
  bool ended = false;
  std::string error;
  PipelineEvents events;
  events.output = [&](std::vector<std::uint8_t> b, std::uint64_t) {
    std::lock_guard l(m);
    webm.insert(webm.end(), b.begin(), b.end());
  };
  events.preview = [](std::vector<std::uint8_t>) {};
  events.error = [&](std::string e) {
    std::lock_guard l(m);
    error = e;
    ended = true;
    cv.notify_all();
  };
  events.ended = [&] {
    std::lock_guard l(m);
    ended = true;
    cv.notify_all();
  };
  PipelineConfig config{*target, target->width & ~1u, target->height & ~1u, 500000, AudioFormat{48000, 2}};
  auto created = factory->create(config, std::move(events));
  ASSERT_TRUE(created.ok()) << created.error();
  auto& pipeline = **created;
  ASSERT_TRUE(pipeline.start().ok());
  for (std::uint64_t batch = 0; batch < 30; ++batch) {
    pipeline.push_audio(std::vector<float>(4800 * 2, 0.1f), batch * 100'000'000ull, 100'000'000);
    std::this_thread::sleep_for(100ms);
  }
  client.destroy(window);
  {
    std::unique_lock l(m);
    ASSERT_TRUE(cv.wait_for(l, 30s, [&] { return ended; }));
    EXPECT_EQ(error, "the recorded window was closed");
  }
  created->reset();
  corvane::testing::TempDir dir;
  const auto file = dir.path() / "closed.webm";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(webm.data()), webm.size());
  // The last packet's end: what was muxed, whether or not a duration was written.
  const std::string last = run_text("ffprobe -v error -show_entries packet=pts_time -of csv=p=0 '" + file.string() +
                                    "' | sort -g | tail -n 1");
  EXPECT_GE(std::atof(last.c_str()), 2.5) << last;
}

}  // namespace
}  // namespace corvane::webm
