/*
 * A single thread runs delayed tasks, with at most one waiting per id. Callers edit pending_ under
 * mutex_ and wake the thread, which sleeps until the earliest deadline and takes that task out to
 * run it.
 */
#include "platform/store/debouncer.hpp"

#include <exception>
#include <string>

#include "common/log.hpp"

namespace corvane::platform::store {

// The thread starts using the mutex, the condition and the map at once, so thread_ must stay the
// last member declared.
ThreadDebouncer::ThreadDebouncer() : thread_([this] { loop(); }) {}

ThreadDebouncer::~ThreadDebouncer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    pending_.clear();
  }
  wake_.notify_all();
  // Waits for a task that is already running, so the destructor must not be called from within a
  // task.
  thread_.join();
}

void ThreadDebouncer::schedule(std::uint64_t id, std::chrono::milliseconds delay, std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    // Overwriting the entry restarts the wait: 100 ms asked at 0 and again at 60 runs once, at
    // 160.
    pending_[id] = Pending{Clock::now() + delay, std::move(task)};
  }
  wake_.notify_all();
}

void ThreadDebouncer::cancel(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  // A task the thread has already taken out is not affected.
  pending_.erase(id);
}

void ThreadDebouncer::loop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (pending_.empty()) {
      wake_.wait(lock);
      continue;
    }
    auto next = pending_.begin();
    for (auto it = pending_.begin(); it != pending_.end(); ++it)
      if (it->second.due < next->second.due) next = it;
    if (Clock::now() < next->second.due) {
      // The wait releases the lock, so next may point at an erased entry afterwards and must be
      // looked up again.
      wake_.wait_until(lock, next->second.due);
      continue;  // the set may have changed meanwhile
    }
    auto task = std::move(next->second.task);
    pending_.erase(next);
    // Tasks run unlocked, so they may call schedule() or cancel() themselves, and a caller holding
    // its own lock cannot deadlock with a task that needs it.
    lock.unlock();
    try {
      task();
    } catch (const std::exception& e) {
      log::error("corvane::platform::store", std::string("A delayed save failed: ") + e.what());
    } catch (...) {
      log::error("corvane::platform::store", "A delayed save failed");
    }
    lock.lock();
  }
}

}  // namespace corvane::platform::store
