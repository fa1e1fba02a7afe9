// The unload confirm in a real GTK window with its web view, without a
// WebDriver session (which answers a page's unload prompts itself): the X
// server gets a real click, so the page counts as touched, then close
// requests go through the framework as the title-bar button and the
// application make them. Needs an X display (the test run's Xvfb).
// Known fault this catches: the web view gives a page 50 ms to answer a
// try-close before it closes the page anyway, so on a loaded machine a window
// can go without its confirm ("run events: ... window-destroyed" in the
// failure message).
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/app.hpp"
#include "framework/testing/temp_dir.hpp"
#include "framework/tests/main_thread_run.hpp"

// After the framework: Xlib's macros (None, Status, True) would reach its headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

namespace corvane::fw {
namespace {
using namespace std::chrono_literals;

// Other window checks share this X server (the capture checks draw windows of
// their own): one can lie over ours, and a real click there would go to it.
long pid_of(Display* x, ::Window w) {
  Atom pid = XInternAtom(x, "_NET_WM_PID", True);
  if (pid == 0) return -1;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long out = -1;
  if (XGetWindowProperty(x, w, pid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
      data && format == 32 && count == 1)
    out = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
  if (data) XFree(data);
  return out;
}

// Whether `w`, or a window inside it (a window manager's frame), is this process's.
bool ours(Display* x, ::Window w, int depth = 2) {
  if (pid_of(x, w) == ::getpid()) return true;
  if (depth == 0) return false;
  ::Window root = 0, parent = 0, *kids = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(x, w, &root, &parent, &kids, &n)) return false;
  bool found = false;
  for (unsigned int i = 0; i < n && !found; ++i) found = ours(x, kids[i], depth - 1);
  if (kids) XFree(kids);
  return found;
}

// Raises this process's top-level windows over the others.
void raise_ours(Display* x) {
  ::Window root = 0, parent = 0, *kids = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &kids, &n)) return;
  for (unsigned int i = 0; i < n; ++i) {
    if (!ours(x, kids[i])) continue;
    XRaiseWindow(x, kids[i]);
    // A managed window is raised through its window manager.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = kids[i];
    e.xclient.message_type = XInternAtom(x, "_NET_ACTIVE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;
    XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  }
  if (kids) XFree(kids);
  XSync(x, False);
}

// Whether the pointer is over a window of this process.
bool pointer_over_ours(Display* x) {
  ::Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(x, DefaultRootWindow(x), &root, &child, &rx, &ry, &wx, &wy, &mask)) return false;
  return child != 0 && ours(x, child);
}

constexpr const char* kConfirmTitle = "Leave this page?";

// What the page, the dialogs and the run loop reported, read by the test's
// own thread while the main thread runs GTK.
struct Log {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> page;  // commands the page sent
  std::vector<std::string> confirms;
  std::vector<std::optional<std::size_t>> answers;
  bool destroyed = false;
  std::vector<std::string> run_events;  // for the message of a failed check

  template <class F>
  void update(F f) {
    {
      std::lock_guard lock(mutex);
      f();
    }
    changed.notify_all();
  }
  // Waits until `check` holds (under the lock); false after kPatience.
  template <class F>
  bool wait(F check) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, kPatience, check);
  }
  std::size_t count(const std::string& command) {
    std::lock_guard lock(mutex);
    return static_cast<std::size_t>(std::count(page.begin(), page.end(), command));
  }
};

// The GTK dialogs, told apart from what the application asks of them: each
// message dialog shown and each answer are logged, the dialog itself is the
// real one.
class SeenDialogs : public Dialogs {
 public:
  SeenDialogs(std::shared_ptr<Dialogs> real, Log& log) : real_(std::move(real)), log_(log) {}
  void message(Window* parent, const MessageDialog& dialog,
               std::function<void(std::optional<std::size_t>)> done) override {
    log_.update([&] { log_.confirms.push_back(dialog.title); });
    real_->message(parent, dialog, [this, done = std::move(done)](std::optional<std::size_t> chosen) {
      log_.update([&] { log_.answers.push_back(chosen); });
      done(chosen);
    });
  }
  void open(Window* parent, const FileDialog& d, std::function<void(std::vector<std::string>)> done) override {
    real_->open(parent, d, std::move(done));
  }
  void save(Window* parent, const FileDialog& d, std::function<void(std::optional<std::string>)> done) override {
    real_->save(parent, d, std::move(done));
  }
  std::size_t respond_to_open(std::size_t index) override { return real_->respond_to_open(index); }

 private:
  std::shared_ptr<Dialogs> real_;
  Log& log_;
};

// The GTK host with its dialogs seen by the test.
class SeenHost : public Host {
 public:
  SeenHost(std::unique_ptr<Host> real, Log& log) : real_(std::move(real)), log_(log) {}
  Result<void> start(const HostOptions& options, HostEvents& events) override { return real_->start(options, events); }
  Result<Window*> create_window(const WindowSettings& s, const std::string& url, const std::string& script) override {
    return real_->create_window(s, url, script);
  }
  Window* find(std::string_view label) override { return real_->find(label); }
  std::vector<Window*> windows() override { return real_->windows(); }
  void evaluate(std::string_view label, const std::string& script) override { real_->evaluate(label, script); }
  void ask(std::string_view label, const std::string& script,
           std::function<void(std::optional<std::string>)> done) override {
    real_->ask(label, script, std::move(done));
  }
  void post(std::function<void()> task) override { real_->post(std::move(task)); }
  void post_after(std::chrono::milliseconds delay, std::function<void()> task) override {
    real_->post_after(delay, std::move(task));
  }
  bool on_main_thread() const override { return real_->on_main_thread(); }
  void run(std::function<void()> ready) override { real_->run(std::move(ready)); }
  void quit() override { real_->quit(); }
  std::vector<Monitor> monitors() override { return real_->monitors(); }
  std::shared_ptr<Dialogs> dialogs() override {
    if (!seen_) {
      auto real = real_->dialogs();
      if (real) seen_ = std::make_shared<SeenDialogs>(std::move(real), log_);
    }
    return seen_;
  }

 private:
  std::unique_ptr<Host> real_;
  Log& log_;
  std::shared_ptr<Dialogs> seen_;
};

// The page: one big button that reports its clicks, and with ?keep an unload
// handler that cancels the unload. Its unload handlers leave in the storage
// how often the page was asked; with ?witness it reports what another page
// left there.
constexpr const char* kPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Unload check</title>
<style>html,body{margin:0;height:100%}button{width:100%;height:100%;font-size:32px}</style></head>
<body><button id="b">Notes with unsaved changes</button>
<script>
  const say = (what) => window.__CORVANE__.invoke(what, {});
  let asked = 0;
  if (location.search === '?keep')
    addEventListener('beforeunload', (e) => { e.preventDefault(); e.returnValue = ''; asked += 1; say('unload-asked'); });
  if (location.search === '?witness')
    addEventListener('storage', (e) => { if (e.key === 'left') say('saw-left:' + e.newValue); });
  else
    addEventListener('pagehide', () => localStorage.setItem('left', 'asked ' + asked));
  document.getElementById('b').addEventListener('click', () => say('clicked'));
  addEventListener('load', () => say(location.search === '?witness' ? 'witness-ready' : 'ready'));
</script></body></html>)";

// Runs the application on this (the main) thread and `steps` on another
// (MainThreadRun).
class UnloadConfirm : public ::testing::Test, protected MainThreadRun {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  }

  bool window_open() {
    return on_main([this] {
      Window* w = app_->window("main");
      return w != nullptr && w->is_visible();
    });
  }

  // A pointer click in the middle of the window, as the X server delivers
  // a user's; repeated until the page heard one (the first may come before
  // the window is mapped). A second click still on its way while the window
  // closes would race the close, so each try waits long.
  bool click_page() {
    Display* x = XOpenDisplay(nullptr);
    if (!x) return false;
    const auto before = static_cast<long>(log_.count("clicked"));
    bool heard = false;
    for (auto until = std::chrono::steady_clock::now() + kPatience;
         !heard && std::chrono::steady_clock::now() < until;) {
      auto [at, size] = on_main([this] {
        Window* w = app_->window("main");
        return std::pair{w ? w->inner_position() : Position{}, w ? w->inner_size() : Size{}};
      });
      XTestFakeMotionEvent(x, -1, static_cast<int>(at.x + size.width / 2), static_cast<int>(at.y + size.height / 2),
                           CurrentTime);
      XSync(x, False);
      if (!pointer_over_ours(x)) {
        raise_ours(x);
        std::this_thread::sleep_for(200ms);
        continue;
      }
      XTestFakeButtonEvent(x, 1, True, CurrentTime);
      XTestFakeButtonEvent(x, 1, False, CurrentTime);
      XSync(x, False);
      std::unique_lock lock(log_.mutex);
      heard = log_.changed.wait_for(lock, 10s,
                                    [&] { return std::count(log_.page.begin(), log_.page.end(), "clicked") > before; });
    }
    XCloseDisplay(x);
    // The page has dealt with every event before the test goes on.
    return heard && page_answers();
  }

  // A round trip through the page: it still runs and answers.
  bool page_answers() {
    const std::size_t before = log_.count("alive");
    on_main([this] {
      app_->host().evaluate("main", "window.__CORVANE__.invoke('alive', {})");
      return true;
    });
    return log_.wait([&] { return std::count(log_.page.begin(), log_.page.end(), "alive") > long(before); });
  }

  // Waits for the n-th native confirm; when it does not come, says what the
  // page sent and whether it still answers.
  ::testing::AssertionResult confirms_shown(std::size_t n) {
    if (log_.wait([&] { return log_.confirms.size() >= n; })) return ::testing::AssertionSuccess();
    std::string heard;
    {
      std::lock_guard lock(log_.mutex);
      for (const auto& c : log_.page) heard += c + " ";
      heard += "; run events: ";
      for (const auto& e : log_.run_events) heard += e + " ";
    }
    return ::testing::AssertionFailure() << "no confirm " << n << "; the page sent: " << heard
                                         << "; it answers now: " << page_answers();
  }

  // Builds the application around the page `query`, runs it with `steps` on
  // a second thread, and answers the run's exit code.
  int run(const std::string& query, std::function<void()> steps, bool witness = false) {
    testing::TempDir dir;
    Context c;
    c.info = {"Corvane", "2.1.0", "com.corvane.unload-check"};
    c.host.app_name = "Corvane";
    c.host.data_dir = dir.path() / "data";
    c.host.cache_dir = dir.path() / "cache";
    WindowSettings s;
    s.label = "main";
    s.title = "Corvane unload check";
    s.url = "index.html" + query;
    s.x = 40;
    s.y = 40;
    s.width = 640;
    s.height = 420;
    c.windows.push_back(s);
    if (witness) {
      // A second page of the application, beside the first.
      s.label = "witness";
      s.title = "Corvane unload witness";
      s.url = "index.html?witness";
      s.x = 720;
      s.width = 320;
      s.height = 200;
      c.windows.push_back(s);
    }
    c.app_protocol = [](const HttpRequest&) {
      HttpResponse r;
      r.set_header("Content-Type", "text/html; charset=utf-8");
      r.body.assign(kPage, kPage + std::char_traits<char>::length(kPage));
      return r;
    };
    Builder b;
    b.invoke_handler([this](AppHandle&, Invoke& call) {
      log_.update([&] { log_.page.push_back(call.command); });
      call.responder.ok(nullptr);
      return true;
    });
    auto built = b.build(std::move(c), std::make_unique<SeenHost>(make_gtk_host(), log_));
    if (!built.ok()) {
      ADD_FAILURE() << built.error();
      return -1;
    }
    return run_app(std::move(*built), std::move(steps), [this](const RunEvent& e) {
      static const char* const kinds[] = {"ready", "exit-requested", "exit", "window-destroyed", "page-load"};
      log_.update([&] {
        log_.run_events.push_back(std::string(kinds[static_cast<int>(e.kind)]) +
                                  (e.exit_code ? "(" + std::to_string(*e.exit_code) + ")" : ""));
      });
      if (e.kind == RunEvent::Kind::WindowDestroyed && e.window_label == "main")
        log_.update([&] { log_.destroyed = true; });
    });
  }

  Log log_;
};

TEST_F(UnloadConfirm, ATouchedPageThatCancelsItsUnloadKeepsItsWindowUntilLeaveIsChosen) {
  run("?keep", [this] {
    ASSERT_TRUE(log_.wait([&] { return !log_.page.empty() && log_.page.front() == "ready"; })) << "the page loaded";
    ASSERT_TRUE(click_page()) << "the page heard a real click";

    // The application's close request: the page cancels, the confirm asks.
    ASSERT_TRUE(on_main([this] { return app_->request_close("main").ok(); }));
    ASSERT_TRUE(confirms_shown(1)) << "the native confirm";
    EXPECT_EQ(log_.confirms[0], kConfirmTitle);
    EXPECT_TRUE(window_open()) << "the window waits for the answer";

    // Stay, pressed on the real dialog: the page and its window remain.
    EXPECT_EQ(on_main([this] { return app_->host().dialogs()->respond_to_open(1); }), 1u) << "one dialog on screen";
    ASSERT_TRUE(log_.wait([&] { return log_.answers.size() == 1; }));
    EXPECT_EQ(log_.answers[0], std::optional<std::size_t>(1));
    EXPECT_TRUE(page_answers()) << "the page runs on after Stay";
    // Its handler's own call leaves once the prompt has let the page go on.
    EXPECT_TRUE(log_.wait([&] { return std::count(log_.page.begin(), log_.page.end(), "unload-asked") >= 1; }));
    EXPECT_TRUE(window_open());
    EXPECT_FALSE(log_.destroyed);

    // The user goes on with the page, then the title-bar button's path asks
    // again; Leave closes the window.
    ASSERT_TRUE(click_page());
    ASSERT_TRUE(on_main([this] { return app_->window("main")->close().ok(); }));
    ASSERT_TRUE(confirms_shown(2)) << "the confirm after the title-bar close";
    EXPECT_TRUE(window_open());
    EXPECT_EQ(on_main([this] { return app_->host().dialogs()->respond_to_open(0); }), 1u);
    EXPECT_TRUE(log_.wait([&] { return log_.destroyed; })) << "the window closes after Leave";
  });
  EXPECT_TRUE(log_.destroyed);
  EXPECT_EQ(log_.answers, (std::vector<std::optional<std::size_t>>{1, 0}));
}

// Leave closes for real: the page's unload handlers run as it goes, after
// its beforeunload handlers ran once (a second page of the application
// hears what the closing one stored).
TEST_F(UnloadConfirm, LeaveRunsThePagesUnloadHandlersAfterOneQuestion) {
  run(
      "?keep",
      [this] {
        ASSERT_TRUE(log_.wait([&] {
          return std::count(log_.page.begin(), log_.page.end(), "ready") == 1 &&
                 std::count(log_.page.begin(), log_.page.end(), "witness-ready") == 1;
        })) << "both pages loaded";
        ASSERT_TRUE(click_page());
        ASSERT_TRUE(on_main([this] { return app_->request_close("main").ok(); }));
        ASSERT_TRUE(confirms_shown(1));
        EXPECT_EQ(on_main([this] { return app_->host().dialogs()->respond_to_open(0); }), 1u);
        EXPECT_TRUE(log_.wait([&] { return log_.destroyed; })) << "the window closes after Leave";
        EXPECT_TRUE(log_.wait([&] {
          return std::find_if(log_.page.begin(), log_.page.end(),
                              [](const std::string& c) { return c.rfind("saw-left:", 0) == 0; }) != log_.page.end();
        })) << "the closing page's unload handler ran";
        std::lock_guard lock(log_.mutex);
        EXPECT_NE(std::find(log_.page.begin(), log_.page.end(), "saw-left:asked 1"), log_.page.end())
            << "its beforeunload handler ran once before";
      },
      true);
  EXPECT_TRUE(log_.destroyed);
}

// The web view asks only for a page the user has touched: an untouched one
// that cancels its unload, and a touched one without an unload handler,
// close on the first request.
struct Untroubled {
  const char* query;
  bool click;
};
void PrintTo(const Untroubled& u, std::ostream* os) {
  *os << "page" << u.query << (u.click ? ", clicked" : ", untouched");
}
class UnloadConfirmNotShown : public UnloadConfirm, public ::testing::WithParamInterface<Untroubled> {};

TEST_P(UnloadConfirmNotShown, ClosesOnTheFirstRequest) {
  run(GetParam().query, [this] {
    ASSERT_TRUE(log_.wait([&] { return !log_.page.empty() && log_.page.front() == "ready"; }));
    if (GetParam().click) {
      ASSERT_TRUE(click_page());
    }
    ASSERT_TRUE(on_main([this] { return app_->request_close("main").ok(); }));
    EXPECT_TRUE(log_.wait([&] { return log_.destroyed; })) << "closed on the first request";
  });
  EXPECT_TRUE(log_.destroyed);
  EXPECT_TRUE(log_.confirms.empty());
}

INSTANTIATE_TEST_SUITE_P(Pages, UnloadConfirmNotShown,
                         ::testing::Values(Untroubled{"?keep", false}, Untroubled{"", true}),
                         [](const auto& info) { return info.param.click ? "TouchedWithoutHandler" : "Untouched"; });

}  // namespace
}  // namespace corvane::fw
