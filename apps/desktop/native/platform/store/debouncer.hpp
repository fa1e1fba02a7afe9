#pragma once
// Runs a task once a wait has passed without a newer request for the same id.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace corvane::platform::store {

class Debouncer {
 public:
  virtual ~Debouncer() = default;
  // Runs `task` after `delay`; a later call with the same id before then
  // replaces the task and restarts the wait.
  virtual void schedule(std::uint64_t id, std::chrono::milliseconds delay, std::function<void()> task) = 0;
  // Drops a waiting task; none is fine.
  virtual void cancel(std::uint64_t id) = 0;
};

// One thread that runs the due tasks in deadline order. Dropped tasks that
// are still waiting never run.
class ThreadDebouncer final : public Debouncer {
 public:
  ThreadDebouncer();
  ~ThreadDebouncer() override;
  void schedule(std::uint64_t id, std::chrono::milliseconds delay, std::function<void()> task) override;
  void cancel(std::uint64_t id) override;

 private:
  using Clock = std::chrono::steady_clock;
  struct Pending {
    Clock::time_point due;
    std::function<void()> task;
  };
  void loop();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<std::uint64_t, Pending> pending_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace corvane::platform::store
