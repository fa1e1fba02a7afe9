/*
 * Ends the recorder's work when the application exits. The first exit event starts a detached
 * thread that clears the session flag and empties the active-recording slot, then signals through
 * a promise; the caller waits on the matching future for a limited time. Thread and caller share
 * ownership of the promise, because after a timeout the thread may still be running when the
 * caller has returned.
 */
#include "screen_capture/recorder/exit.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include <fmt/format.h>

#include "common/log.hpp"
#include "screen_capture/recorder/types.hpp"

namespace corvane::recorder {

ExitWait bounded_exit_wait() {
  return [](std::future<void>& done, std::chrono::seconds limit) {
    if (done.wait_for(limit) != std::future_status::ready) return false;
    try {
      done.get();  // a thread that ended without signalling leaves a broken promise
      return true;
    } catch (const std::future_error&) {
      return false;
    }
  };
}

void finalize_on_exit(ScreenRecorderState& state) {
  // Waits for a recorder command in progress, such as a start call.
  auto session = state.session_running.lock();
  *session = false;
  std::optional<ActiveRecording> taken;
  {
    // Swapping with an empty optional clears the slot while its lock is held, so no later reader
    // finds this recording. The slot's lock ends with this block; the session lock stays until the
    // function returns.
    auto slot = state.active_recording.lock();
    taken.swap(*slot);
  }
  if (!taken) return;
  log::info(kLogTarget, "[ScreenRecorder] finalizing active recording before exit");
  log::warn(kLogTarget, fmt::format("[ScreenRecorder] finalize on exit failed: {}", kMacOnly));
}

void on_run_event_exit(ScreenRecorderState& state, const ExitWait& wait) {
  // The exchange returns the old value, so of two exit events, even simultaneous ones, just one
  // sees false and goes on.
  if (state.exit_finalize_started.exchange(true)) return;
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> signal = done->get_future();
  try {
    std::thread([&state, done] {
      finalize_on_exit(state);
      try {
        done->set_value();
      } catch (const std::future_error&) {
      }
    }).detach();
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "cannot start the recorder's exit finaliser thread: %s\n", e.what());
    std::abort();
  }
  if (!wait(signal, kExitWaitLimit)) {
    log::warn(kLogTarget, fmt::format("[ScreenRecorder] the recording did not finalize within {} s of exit; the "
                                      "fragments already written stay playable",
                                      kExitWaitLimit.count()));
  }
}

}  // namespace corvane::recorder
