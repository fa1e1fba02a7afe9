/*
 * Plays the window system for tests, with windows kept in a map and tasks in two queues. post()
 * and post_after() fill the queues under a mutex, so other threads may call them; drain(), also
 * used by run() and drain_until(), runs the tasks on the calling thread. start() has to come
 * before a window is closed, as it sets the pointer behind events(). A window leaves through
 * remove(), which also tells the application.
 */
#include "framework/testing/fake_host.hpp"

#include <chrono>
#include <thread>

namespace corvane::fw::testing {
namespace {
// Holds the thread that initialized this variable until start() replaces it with its caller.
std::thread::id g_main = std::this_thread::get_id();
}

// As the close button: the application decides what happens.
Result<void> FakeWindow::close() {
  host_.events().close_requested(settings_.label);
  return {};
}

Result<void> FakeWindow::try_close() {
  ++try_closes;
  switch (unload) {
    case Unload::Close:
      return destroy();
    case Unload::Hang:
      return {};
    case Unload::Cancel: {
      // Copied because remove() destroys this window, and the answer may come after that; the
      // callback must not touch `this`.
      std::string label = settings_.label;
      FakeHost& host = host_;
      bool asked = host.events().unload_confirm(label, [&host, label](bool leave) {
        if (leave) host.remove(label);
      });
      if (!asked) host.remove(label);  // no confirm: the view's own default leaves
      return {};
    }
  }
  return {};
}

Result<void> FakeWindow::destroy() {
  host_.remove(settings_.label);
  return {};
}

Result<void> FakeHost::start(const HostOptions& o, HostEvents& events) {
  options = o;
  events_ = &events;
  started = true;
  g_main = std::this_thread::get_id();
  return {};
}

Result<Window*> FakeHost::create_window(const WindowSettings& settings, const std::string& start_url,
                                        const std::string& page_script) {
  auto w = std::make_unique<FakeWindow>(*this, settings, start_url);
  auto* raw = w.get();
  windows_[settings.label] = std::move(w);
  page_scripts[settings.label] = page_script;
  return static_cast<Window*>(raw);
}

Window* FakeHost::find(std::string_view label) {
  auto it = windows_.find(std::string(label));
  return it == windows_.end() ? nullptr : it->second.get();
}

std::vector<Window*> FakeHost::windows() {
  std::vector<Window*> out;
  for (auto& [l, w] : windows_) out.push_back(w.get());
  return out;
}

void FakeHost::evaluate(std::string_view label, const std::string& script) {
  if (find(label)) scripts.push_back({std::string(label), script});
}

// Answers are posted, not given inside the call, so the caller gets them on a later drain.
void FakeHost::ask(std::string_view label, const std::string&, std::function<void(std::optional<std::string>)> done) {
  FakeWindow* w = fake(label);
  if (!w || w->scripts_fail) {
    post([done = std::move(done)] { done(std::nullopt); });
    return;
  }
  ++w->asks;
  if (w->unload == FakeWindow::Unload::Hang) {
    held.push_back({std::string(label), std::move(done)});
    return;
  }
  bool keeps = w->unload == FakeWindow::Unload::Cancel;
  post([done = std::move(done), keeps] { done(keeps ? "true" : "false"); });
}

void FakeHost::post_after(std::chrono::milliseconds delay, std::function<void()> task) {
  std::lock_guard lock(mutex_);
  // Due by the test's clock: a delay of 50 ms runs only once the test has moved `clock` on by 50
  // ms.
  timed_.emplace(clock + delay, std::move(task));
}

void FakeHost::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
}

bool FakeHost::on_main_thread() const { return std::this_thread::get_id() == g_main; }

void FakeHost::drain() {
  for (;;) {
    std::function<void()> task;
    {
      // The lock covers only taking the task, so a running task can post more without a deadlock.
      // Posted tasks go before timed ones that are due, and those run earliest first.
      std::lock_guard lock(mutex_);
      if (!tasks_.empty()) {
        task = std::move(tasks_.front());
        tasks_.pop_front();
      } else if (!timed_.empty() && timed_.begin()->first <= clock) {
        task = std::move(timed_.begin()->second);
        timed_.erase(timed_.begin());
      } else {
        return;
      }
    }
    task();
  }
}

bool FakeHost::drain_until(const std::function<bool()>& done, int max_ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(max_ms);
  for (;;) {
    drain();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void FakeHost::run(std::function<void()> ready) {
  quit_ = false;
  ready();
  drain();
  // Skipped when ready() or a task it posted has already quit.
  if (on_running && !quit_) on_running(*this);
  drain();
}

void FakeHost::remove(const std::string& label) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  // Taken out of the map before the event, so find() gives null for the label while
  // window_destroyed() runs, yet the object lives until this function returns. A second remove()
  // finds nothing and sends no second event.
  auto doomed = std::move(it->second);
  windows_.erase(it);
  if (events_) events_->window_destroyed(label);
}

}  // namespace corvane::fw::testing
