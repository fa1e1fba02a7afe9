/*
 * Runs queued tasks on a fixed set of threads that live as long as the pool. spawn and the
 * destructor change the queue and the stop flag under one mutex, and each worker sleeps on the
 * condition variable until one of them gives it a reason to wake.
 */
#include "framework/worker_pool.hpp"

#include <algorithm>
#include <exception>

#include "common/log.hpp"

namespace corvane::fw {

WorkerPool::WorkerPool(unsigned threads) {
  // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into 2, and
  // 16 cores into 8.
  if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
  threads_.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void WorkerPool::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void WorkerPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      // Stopping is tested before the queue is touched, because the destructor empties the queue
      // and front() would then have nothing to return.
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // The lock is released by now, so a slow task does not hold up spawn or the other workers.
    try {
      task();
    } catch (const std::exception& e) {
      log::error("corvane::framework", std::string("a command task failed: ") + e.what());
    } catch (...) {
      log::error("corvane::framework", "a command task failed with an unknown error");
    }
  }
}

}  // namespace corvane::fw
