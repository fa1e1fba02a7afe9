// The X11 capture service against real X servers started here: one Xvfb with
// two RandR monitors (the second primary) and a window manager, and one
// without a window manager.
#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "screen_capture/capture/tests/jpeg_check.hpp"
#include "screen_capture/capture/tests/x11_servers.hpp"
#include "screen_capture/capture/thumbnail.hpp"
#include "screen_capture/capture/x11_service.hpp"

namespace corvane::capture {
namespace {

using namespace std::chrono_literals;
using testing::Client;
using testing::Server;
using testing::wait_until;

// The servers, started on first use: each test runs in its own process.
bool have_programs() {
  // std::system goes through a shell, which has `command -v` built in. The chain gives 0 only if
  // all three programs are found, so a missing openbox also skips the tests that run without a
  // window manager.
  return std::system("command -v Xvfb >/dev/null && command -v openbox >/dev/null && command -v xrandr >/dev/null") ==
         0;
}

// Keeps one server for each of the two kinds until the process ends. A failed start is remembered:
// shut clears `client` but the Server object stays, so later calls answer null at once instead of
// waiting through the timeouts again. Tests in one process share the server, which is why they
// destroy their windows at the end.
Server* shared_server(bool with_wm) {
  static std::unique_ptr<Server> servers[2];
  auto& s = servers[with_wm ? 1 : 0];
  if (!s) {
    s = std::make_unique<Server>();
    if (!s->start(with_wm)) s->shut();
  }
  return s->client ? s.get() : nullptr;
}

// This is a macro because GTEST_SKIP and ASSERT_NE return from the function they stand in; inside
// a helper they would leave only the helper. It also declares `var` in the scope of the test.
#define NEED_SERVER(var, with_wm)                                             \
  if (!have_programs()) GTEST_SKIP() << "Xvfb, openbox or xrandr is missing"; \
  Server* var = shared_server(with_wm);                                       \
  ASSERT_NE(var, nullptr) << "the test X server did not start"

// Makes a new service for each call. A failed listing is recorded as a test failure and gives an
// empty array, so callers should check the size before they index into it.
Json listing(const Server& server) {
  auto service = make_x11_capture_service(X11Options{server.display, 0});
  auto r = list_capture_sources_impl(*service);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
  return r.ok() ? *r : Json::array();
}

// Finds the first entry with this name. The pointer leads into `list`, so it must not be kept
// beyond the life of a temporary listing.
const Json* find_named(const Json& list, const std::string& name) {
  for (const auto& item : list) {
    if (item["name"] == name) return &item;
  }
  return nullptr;
}

// Answers -1 for a missing name. As the two monitors take positions 0 and 1, a check for at least
// 2 catches both a missing window and one listed among the monitors.
std::ptrdiff_t position_of(const Json& list, const std::string& name) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i]["name"] == name) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

TEST(X11Capture, TwoMonitorsTheSecondPrimaryThenTheWindowsTopmostFirst) {
  NEED_SERVER(g_wm, true);
  Client& x = *g_wm->client;
  auto bottom = x.window({.title = "Bottom window", .colour = 0x0000ff});
  auto top = x.window({.title = "Top window \xE2\x9C\x93", .w = 400, .h = 300, .colour = 0xff0000});
  auto untitled = x.window({.title = ""});
  // Carries the pid of the test itself, which is also the process that makes the listing; such a
  // window has to be left out.
  auto own = x.window({.title = "Own window", .pid = static_cast<std::uint32_t>(getpid())});
  auto desktop = x.window({.title = "Desktop", .desktop = true});
  auto minimised = x.window({.title = "Minimised window"});
  // The stacking order and the iconify request mean something only once the window manager has
  // taken these windows.
  ASSERT_TRUE(wait_until([&] { return x.managed(bottom) && x.managed(top) && x.managed(minimised); }));
  x.iconify(minimised);
  ASSERT_TRUE(wait_until([&] { return x.has_state(minimised, "_NET_WM_STATE_HIDDEN"); }));

  const Json list = listing(*g_wm);
  // The two monitors plus the bottom and top windows.
  ASSERT_GE(list.size(), 4u);
  EXPECT_EQ(list[0]["name"], "Screen 1");
  EXPECT_EQ(list[0]["screenNumber"], 1);
  EXPECT_EQ(list[0]["isPrimary"], false);
  EXPECT_EQ(list[0]["width"], 1920);
  EXPECT_EQ(list[0]["height"], 1080);
  EXPECT_EQ(list[1]["name"], "Screen 2 (Primary)");
  EXPECT_EQ(list[1]["screenNumber"], 2);
  EXPECT_EQ(list[1]["isPrimary"], true);
  EXPECT_EQ(list[1]["width"], 1000);
  EXPECT_EQ(list[1]["height"], 1000);
  for (int i : {0, 1}) EXPECT_TRUE(std::string(list[i]["id"]).starts_with("monitor-")) << list[i]["id"];
  // 1920x1080 scales by 0.25 to 480x270; 1000x1000 is limited by its height and becomes 270x270.
  const std::pair<int, int> thumbs[] = {{480, 270}, {270, 270}};
  for (int i : {0, 1}) {
    auto d = testing::decode_data_url(list[i]["thumbnail"].get<std::string>());
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->width, thumbs[i].first);
    EXPECT_EQ(d->height, thumbs[i].second);
  }

  const auto top_at = position_of(list, "Top window \xE2\x9C\x93");
  const auto bottom_at = position_of(list, "Bottom window");
  ASSERT_GE(top_at, 2);
  ASSERT_GE(bottom_at, 2);
  // The top window was mapped last, so it comes earlier in the list.
  EXPECT_LT(top_at, bottom_at);
  for (const char* absent : {"Own window", "Desktop", "Minimised window"}) {
    EXPECT_EQ(find_named(list, absent), nullptr) << absent;
  }
  for (std::size_t i = 2; i < list.size(); ++i) {
    EXPECT_EQ(list[i]["sourceType"], "window");
    EXPECT_FALSE(list[i].contains("screenNumber"));
    EXPECT_FALSE(list[i].contains("isPrimary"));
    EXPECT_TRUE(list[i].contains("thumbnail"));
    // The untitled window cannot be looked up by name; this check fails if it is listed with an
    // empty one.
    EXPECT_FALSE(list[i]["name"].get<std::string>().empty());
  }

  // The id names the client window; the size is that of its visible frame.
  const Json& t = list[top_at];
  EXPECT_EQ(t["id"], "window-" + std::to_string(top));
  // The client area is 400x300, and a frame around it can only add to that.
  EXPECT_GE(t["width"].get<int>(), 400);
  EXPECT_GE(t["height"].get<int>(), 300);
  auto d = testing::decode_data_url(t["thumbnail"].get<std::string>());
  ASSERT_TRUE(d.has_value());
  auto fitted = thumbnail_size(t["width"].get<std::uint32_t>(), t["height"].get<std::uint32_t>());
  EXPECT_EQ(d->width, static_cast<int>(fitted->width));
  EXPECT_EQ(d->height, static_cast<int>(fitted->height));
  // Samples the middle column two thirds of the way down, clear of a title bar at the top. In a
  // 360x270 thumbnail that is row 180, column 180.
  const std::size_t mid = (static_cast<std::size_t>(d->height) * 2 / 3 * d->width + d->width / 2) * 3;
  EXPECT_GT(d->rgb[mid], 200);  // the red background, not the blue window below
  EXPECT_LT(d->rgb[mid + 2], 60);

  for (auto w : {bottom, top, untitled, own, desktop, minimised}) x.destroy(w);
}

TEST(X11Capture, PanelsToolWindowsOffTaskbarAndOtherWorkspacesAreNotListed) {
  NEED_SERVER(g_wm, true);
  Client& x = *g_wm->client;
  struct Case {
    const char* title;
    Client::Spec spec;
    bool listed;
  };
  std::vector<Case> cases = {
      {"Plain", {}, true},
      {"Normal", {.types = {"_NET_WM_WINDOW_TYPE_NORMAL"}}, true},
      {"Dialog", {.types = {"_NET_WM_WINDOW_TYPE_DIALOG"}}, true},
      // The first type the window names that is known decides.
      {"Normal before utility", {.types = {"_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_UTILITY"}}, true},
      {"Dock", {.types = {"_NET_WM_WINDOW_TYPE_DOCK"}}, false},
      {"Toolbar", {.types = {"_NET_WM_WINDOW_TYPE_TOOLBAR"}}, false},
      {"Utility", {.types = {"_NET_WM_WINDOW_TYPE_UTILITY"}}, false},
      {"Splash", {.types = {"_NET_WM_WINDOW_TYPE_SPLASH"}}, false},
      {"Notification", {.types = {"_NET_WM_WINDOW_TYPE_NOTIFICATION"}}, false},
      {"Menu", {.types = {"_NET_WM_WINDOW_TYPE_MENU"}}, false},
      {"Unknown then dock", {.types = {"_CORVANE_UNKNOWN_TYPE", "_NET_WM_WINDOW_TYPE_DOCK"}}, false},
      {"Off the taskbar", {.states = {"_NET_WM_STATE_SKIP_TASKBAR"}}, false},
  };
  std::vector<xcb_window_t> made;
  for (auto& c : cases) {
    // The title doubles as the key for finding the window in the listing, so the titles must be
    // unique.
    c.spec.title = c.title;
    made.push_back(x.window(c.spec));
  }
  auto elsewhere = x.window({.title = "On another workspace"});
  ASSERT_TRUE(wait_until([&] { return x.managed(made.front()) && x.managed(elsewhere); }));
  const auto desktops = x.cardinal(x.root(), "_NET_NUMBER_OF_DESKTOPS");
  // With a single workspace there is nowhere to move the window to, and that part of the test is
  // left out.
  const bool can_move = desktops && *desktops >= 2;
  if (can_move) {
    // Picks a workspace that is not the current one: 1 if the current one is 0 or unknown,
    // otherwise 0.
    const std::uint32_t other = x.cardinal(x.root(), "_NET_CURRENT_DESKTOP").value_or(0) == 0 ? 1 : 0;
    x.to_desktop(elsewhere, other);
    // The window manager updates this property when it carries out the move, so waiting for it
    // keeps the listing from running too early.
    ASSERT_TRUE(wait_until([&] { return x.cardinal(elsewhere, "_NET_WM_DESKTOP") == other; }));
  }
  ASSERT_TRUE(wait_until([&] { return find_named(listing(*g_wm), "Plain") != nullptr; }));

  const Json list = listing(*g_wm);
  // Compares presence with expectation, so one loop covers both the windows that must appear and
  // those that must not.
  for (const auto& c : cases) EXPECT_EQ(find_named(list, c.title) != nullptr, c.listed) << c.title;
  if (can_move) EXPECT_EQ(find_named(list, "On another workspace"), nullptr);
  for (auto w : made) x.destroy(w);
  x.destroy(elsewhere);
}

TEST(X11Capture, WithoutAWindowManagerTheRootsMappedChildrenAreListed) {
  NEED_SERVER(g_bare, false);
  Client& x = *g_bare->client;
  auto a = x.window({.title = "First", .x = 10, .y = 10});
  auto b = x.window({.title = "Second", .x = 100, .y = 100});
  auto hidden = x.window({.title = "Hidden"}, false);
  auto own = x.window({.title = "Own", .pid = static_cast<std::uint32_t>(getpid())});
  // Waits with viewable, as managed stays false without a window manager. The own window is waited
  // for too, so its absence below is not just a matter of timing.
  ASSERT_TRUE(wait_until([&] { return x.viewable(a) && x.viewable(b) && x.viewable(own); }));

  const Json list = listing(*g_bare);
  EXPECT_EQ(list[0]["name"], "Screen 1");
  EXPECT_EQ(list[1]["name"], "Screen 2 (Primary)");
  const auto first = position_of(list, "First"), second = position_of(list, "Second");
  ASSERT_GE(first, 2);
  ASSERT_GE(second, 2);
  EXPECT_LT(second, first);  // mapped later, stacked higher
  EXPECT_EQ(find_named(list, "Hidden"), nullptr);
  EXPECT_EQ(find_named(list, "Own"), nullptr);
  const Json& s = list[second];
  // No frame is added here, so the size is exactly the 320x200 that Spec defaults to.
  EXPECT_EQ(s["width"], 320);
  EXPECT_EQ(s["height"], 200);
  EXPECT_TRUE(s["thumbnail"].is_string());
  for (auto w : {a, b, hidden, own}) x.destroy(w);
}

TEST(X11Capture, WindowsVanishingDuringTheListingCostOnlyTheirEntries) {
  for (bool with_wm : {true, false}) {
    NEED_SERVER(srv, with_wm);
    std::atomic<bool> done{false};
    // The thread opens its own connection, so its requests do not mix with those of the shared
    // client.
    std::thread churn([&] {
      Client x(srv->display);
      int i = 0;
      while (!done.load()) {
        std::vector<xcb_window_t> ws;
        for (int k = 0; k < 5; ++k) {
          ws.push_back(x.window({.title = "Churn " + std::to_string(i++),
                                 .w = 200,
                                 .h = 150,
                                 .x = static_cast<std::int16_t>(k * 30),
                                 .y = 60}));
        }
        // The windows live for only about 2 ms, so a listing can meet one and find it gone when it
        // asks for more.
        std::this_thread::sleep_for(2ms);
        for (auto w : ws) x.destroy(w);
      }
    });
    for (int round = 0; round < 5; ++round) {
      auto service = make_x11_capture_service(X11Options{srv->display, 0});
      auto r = list_capture_sources_impl(*service);
      ASSERT_TRUE(r.ok()) << r.error();
      // The monitors must be there in every round, whatever happens to the windows.
      EXPECT_GE(r->size(), 2u);
    }
    // Has to come before join, as the thread loops until it sees the flag.
    done = true;
    churn.join();
  }
}

// Without a connection the result must be an error that names the display, not an empty list,
// which would look like a desktop with nothing to capture.
TEST(X11Capture, NoServerFailsTheWholeListing) {
  auto service = make_x11_capture_service(X11Options{":4999", 0});
  auto r = list_capture_sources_impl(*service);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Failed to list monitors: cannot connect to the X display :4999");
}

}  // namespace
}  // namespace corvane::capture
