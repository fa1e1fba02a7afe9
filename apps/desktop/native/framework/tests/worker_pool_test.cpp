/*
 * Checks that a task's exception stays inside the pool: after one task throws, ten more given to
 * the same pool must still run to the end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "framework/testing/eventually.hpp"
#include "framework/worker_pool.hpp"

namespace corvane::fw {
namespace {

TEST(WorkerPool, ATaskThatThrowsDoesNotStopThePool) {
  WorkerPool pool(2);
  std::atomic<int> done{0};
  pool.spawn([] { throw std::runtime_error("boom"); });
  for (int i = 0; i < 10; ++i) pool.spawn([&] { done++; });
  corvane::testing::eventually([&] { return done.load() >= 10; });
  EXPECT_EQ(done.load(), 10);
}

}  // namespace
}  // namespace corvane::fw
