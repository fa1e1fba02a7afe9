#pragma once
// The application of a real-window check run on the test's (the main)
// thread, the check's steps on a second one, which reaches the main thread
// through on_main.
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "framework/app.hpp"

namespace corvane::fw {

// Generous: the first web process of a run starts slowly on a loaded machine.
constexpr std::chrono::seconds kPatience{60};

class MainThreadRun {
 protected:
  // Runs `f` on the main thread and answers its result; a default one when
  // the run loop no longer turns (the test has failed by then).
  template <class F>
  auto on_main(F f) -> decltype(f()) {
    using R = decltype(f());
    auto task = std::make_shared<std::packaged_task<R()>>(std::move(f));
    auto result = task->get_future();
    app_->post([task] { (*task)(); });
    if (result.wait_for(kPatience) != std::future_status::ready) {
      ADD_FAILURE() << "the main thread did not answer";
      return R{};
    }
    return result.get();
  }

  // Runs `app` with `steps` on a second thread once it is ready; whatever
  // the steps left, the run ends. `seen` gets every run event. Answers the
  // run's exit code.
  int run_app(std::unique_ptr<AppHandle> app, std::function<void()> steps,
              std::function<void(const RunEvent&)> seen = nullptr) {
    app_ = std::move(app);
    std::thread driver;
    int code = app_->run([&](AppHandle& handle, const RunEvent& e) {
      if (e.kind == RunEvent::Kind::Ready) {
        driver = std::thread([&] {
          steps();
          handle.post([&handle] {
            for (Window* w : handle.windows()) (void)w->destroy();
          });
        });
      }
      if (seen) seen(e);
    });
    if (driver.joinable()) driver.join();
    app_.reset();
    return code;
  }

  std::unique_ptr<AppHandle> app_;
};

}  // namespace corvane::fw
