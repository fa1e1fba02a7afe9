#pragma once
// The shared pool that runs async command tasks. Tasks are independent,
// never awaited or cancelled; an exception escaping a task is logged, never
// propagated.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace corvane::fw {

class WorkerPool {
 public:
  explicit WorkerPool(unsigned threads = 0);  // 0: from the hardware, 2..8
  ~WorkerPool();                              // drops tasks not yet started
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void spawn(std::function<void()> task);
  unsigned size() const { return static_cast<unsigned>(threads_.size()); }

 private:
  void work();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace corvane::fw
