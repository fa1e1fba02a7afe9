#pragma once
// A display-free Host for tests: windows are plain records, scripts sent to
// pages are recorded, posted tasks run when the test drains them.
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/host.hpp"

namespace corvane::fw::testing {

class FakeHost;

class FakeWindow : public Window {
 public:
  FakeWindow(FakeHost& host, WindowSettings settings, std::string url)
      : host_(host),
        settings_(std::move(settings)),
        url_(std::move(url)),
        decorated_(settings_.decorations),
        visible_(settings_.visible) {}
  const std::string& label() const override { return settings_.label; }
  std::string page_url() const override { return url_; }
  Result<void> set_decorations(bool on) override {
    decorated_ = on;
    return {};
  }
  bool is_decorated() const override { return decorated_; }
  Result<void> set_focus() override {
    ++focus_requests;
    if (visible_ && !minimized_) focused_ = true;
    return {};
  }
  bool is_focused() const override { return focused_; }
  Result<void> minimize() override {
    minimized_ = true;
    focused_ = false;
    return {};
  }
  Result<void> unminimize() override {
    minimized_ = false;
    return {};
  }
  bool is_minimized() const override { return minimized_; }
  Result<void> maximize() override {
    maximized_ = true;
    return {};
  }
  Result<void> unmaximize() override {
    maximized_ = false;
    return {};
  }
  bool is_maximized() const override { return maximized_; }
  Result<void> show() override {
    visible_ = true;
    return {};
  }
  Result<void> hide() override {
    visible_ = false;
    return {};
  }
  bool is_visible() const override { return visible_; }
  bool is_fullscreen() const override { return false; }
  bool is_resizable() const override { return settings_.resizable; }
  Result<void> close() override;
  Result<void> try_close() override;
  Result<void> destroy() override;
  Size inner_size() const override { return {settings_.width, settings_.height}; }
  Size outer_size() const override { return inner_size(); }
  Position inner_position() const override { return {}; }
  Position outer_position() const override { return {}; }
  double scale_factor() const override { return 1.0; }
  std::string title() const override { return settings_.title; }
  Result<void> set_title(const std::string& t) override {
    settings_.title = t;
    return {};
  }
  Result<void> set_zoom(double z) override {
    zoom = z;
    return {};
  }
  Result<void> start_dragging() override { return {}; }
  std::optional<Monitor> current_monitor() const override { return monitor; }
  bool touched() const override { return user_touched; }
  bool user_touched = true;

  const WindowSettings& settings() const { return settings_; }
  void navigate(std::string url) { url_ = std::move(url); }
  int focus_requests = 0;
  int try_closes = 0;
  int asks = 0;  // scripts whose answer the application waits for
  // The page's answer to the close question and to try_close: none (hung),
  // close, or keep itself / cancel its unload (the application's confirm
  // decides).
  enum class Unload { Close, Cancel, Hang } unload = Unload::Close;
  // Scripts whose answer is awaited fail (no script in the page).
  bool scripts_fail = false;
  double zoom = 1.0;
  std::optional<Monitor> monitor;

 private:
  FakeHost& host_;
  WindowSettings settings_;
  std::string url_;
  bool decorated_;
  bool visible_;
  bool minimized_ = false;
  bool maximized_ = false;
  bool focused_ = false;
};

class FakeHost : public Host {
 public:
  struct Script {
    std::string label;
    std::string script;
  };

  Result<void> start(const HostOptions& options, HostEvents& events) override;
  Result<Window*> create_window(const WindowSettings& settings, const std::string& start_url,
                                const std::string& page_script) override;
  Window* find(std::string_view label) override;
  std::vector<Window*> windows() override;
  void evaluate(std::string_view label, const std::string& script) override;
  // Answered from the window's `unload`: "false" to close, "true" to keep;
  // a hung page's question is held in `held`.
  void ask(std::string_view label, const std::string& script,
           std::function<void(std::optional<std::string>)> done) override;
  void post(std::function<void()> task) override;
  // Runs with drain() once `clock` has reached its time.
  void post_after(std::chrono::milliseconds delay, std::function<void()> task) override;
  bool on_main_thread() const override;
  void run(std::function<void()> ready) override;
  void quit() override { quit_ = true; }
  std::vector<Monitor> monitors() override { return monitor_list; }
  std::vector<Monitor> monitor_list;
  std::shared_ptr<Dialogs> dialogs() override { return dialog_box; }
  std::shared_ptr<Dialogs> dialog_box;
  // A clock the test moves.
  std::chrono::steady_clock::time_point now() const override { return clock; }
  std::chrono::steady_clock::time_point clock{};

  // Runs posted tasks until none is left (or quit, while running).
  void drain();
  // Waits (bounded) for a task posted from another thread, then drains.
  bool drain_until(const std::function<bool()>& done, int max_ms = 5000);
  // During run(): what the test does once the loop is up.
  std::function<void(FakeHost&)> on_running;

  FakeWindow* fake(std::string_view label) { return static_cast<FakeWindow*>(find(label)); }
  void remove(const std::string& label);  // the window is gone
  HostEvents& events() { return *events_; }

  struct Held {
    std::string label;
    std::function<void(std::optional<std::string>)> done;
  };
  std::vector<Held> held;  // questions hung pages have not answered

  std::vector<Script> scripts;                      // evaluated in pages
  std::map<std::string, std::string> page_scripts;  // by label, at creation
  HostOptions options;
  bool started = false;

 private:
  HostEvents* events_ = nullptr;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> timed_;
  std::map<std::string, std::unique_ptr<FakeWindow>> windows_;
  bool quit_ = false;
};

}  // namespace corvane::fw::testing
