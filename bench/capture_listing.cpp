// Time of one capture-source listing with two 1080p displays and twenty
// windows, thumbnails included, on an Xvfb of its own with a window manager.
#include <chrono>
#include <cstdio>
#include <vector>

#include "screen_capture/capture/tests/x11_servers.hpp"
#include "screen_capture/capture/x11_service.hpp"

using namespace corvane::capture;

int main() {
  testing::Server server;
  server.screen = "3840x1080";
  // Pixels/millimetres for width and height, then the offset. The second display starts at x 1920
  // and ends at 3840, the screen's full width.
  server.monitor_a = "1920/480x1080/270+0+0";
  server.monitor_b = "1920/480x1080/270+1920+0";
  if (!server.start(true)) {
    std::fprintf(stderr, "cannot start Xvfb and openbox\n");
    return 1;
  }
  auto& x = *server.client;
  std::vector<xcb_window_t> windows;
  windows.reserve(20);
  for (int i = 0; i < 20; ++i) {
    // The last window, i = 19, sits at 40 + 2280 = 2320 and 30 + 380 = 410, so it ends at 3120 and
    // 1010, still inside the screen.
    windows.push_back(x.window({.title = "Window " + std::to_string(i), .w = 800, .h = 600,
                                .x = static_cast<std::int16_t>(40 + i * 120), .y = static_cast<std::int16_t>(30 + i * 20),
                                .colour = 0x102030u * static_cast<std::uint32_t>(i + 1)}));
  }
  // Windows reach the window manager asynchronously; listing too early could time fewer than
  // twenty.
  testing::wait_until([&] {
    for (auto w : windows) {
      if (!x.managed(w)) return false;
    }
    return true;
  });

  const int rounds = 10;
  std::vector<double> ms;
  std::size_t sources = 0, bytes = 0;
  // One round more than is counted, as round 0 is left out of the figures.
  for (int i = 0; i < rounds + 1; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    // The service is made anew inside the timed span, so its setup is part of each figure; the
    // dump for the answer size comes after t1.
    auto service = make_x11_capture_service({server.display, 0});
    auto list = list_capture_sources_impl(*service);
    const auto t1 = std::chrono::steady_clock::now();
    if (!list) {
      std::fprintf(stderr, "listing failed: %s\n", list.error().c_str());
      return 1;
    }
    sources = list->size();
    bytes = list->dump().size();
    if (i > 0) ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());  // the first warms up
  }
  double sum = 0, best = ms[0], worst = ms[0];
  for (double v : ms) {
    sum += v;
    best = std::min(best, v);
    worst = std::max(worst, v);
  }
  std::printf("capture listing: %zu sources (2 displays 1920x1080, 20 windows 800x600), answer %zu bytes\n", sources,
              bytes);
  std::printf("capture listing: mean %.1f ms, best %.1f ms, worst %.1f ms over %d rounds\n", sum / ms.size(), best,
              worst, rounds);
  server.shut();
  return 0;
}
