#pragma once
// A bounded wait on the real clock for what a timer or another thread does.
// Generous: the suites run beside others, on machines of two cores too, so a
// bound of a second or two is overrun on a loaded machine.
#include <chrono>
#include <thread>

namespace corvane::testing {

// Calls `check` until it answers true or `bound` has passed; answers the last answer.
template <class Check>
bool eventually(Check check, std::chrono::milliseconds bound = std::chrono::seconds(30)) {
  const auto until = std::chrono::steady_clock::now() + bound;
  for (;;) {
    if (check()) return true;
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace corvane::testing
