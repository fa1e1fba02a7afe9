#pragma once
// The recorder's part of application exit: finalise an active native
// recording on a thread of its own, wait for it a bounded time, and never
// hold the exit up beyond that.
#include <chrono>
#include <functional>
#include <future>

#include "screen_capture/recorder/state.hpp"

namespace corvane::recorder {

inline constexpr std::chrono::seconds kExitWaitLimit{30};

// Waits for the finaliser's signal at most `limit`; true when it came.
using ExitWait = std::function<bool(std::future<void>& done, std::chrono::seconds limit)>;
ExitWait bounded_exit_wait();

void finalize_on_exit(ScreenRecorderState& state);
// Called for both exit run events; works on the first call only. The state
// must outlive the finaliser thread (it lives as long as the process).
void on_run_event_exit(ScreenRecorderState& state, const ExitWait& wait = bounded_exit_wait());

}  // namespace corvane::recorder
