/*
 * Clears the recorder's shared state at exit without letting the exit hang. The work runs on a
 * thread of its own while the exiting thread waits for its signal, at most 30 seconds.
 */
#include "lib/pending/recorder.hpp"

#include <chrono>
#include <future>
#include <thread>

#include "common/log.hpp"
#include "framework/app.hpp"

namespace corvane {

void finalize_on_exit(ScreenRecorderState& state) {
  state.finalize_runs.fetch_add(1);
  state.capture_session_running.store(false);
  std::optional<ActiveRecording> active;
  {
    std::lock_guard lock(state.active_recording_mutex);
    // Moving from an optional leaves it engaged with a moved-from value, so the reset is what
    // marks the recording as gone.
    active = std::move(state.active_recording);
    state.active_recording.reset();
  }
  if (!active) return;
  log::info("app_lib::screen_capture::recorder", "[ScreenRecorder] finalizing active recording before exit");
  log::warn("app_lib::screen_capture::recorder",
            "[ScreenRecorder] finalize on exit failed: Native screen recording is only supported on macOS");
}

void on_run_event_exit(fw::AppHandle& app) {
  auto& state = app.state<ScreenRecorderState>();
  // The exchange sets the flag and reads its old value in one step, so concurrent calls cannot
  // both go on.
  if (state.exit_finalize_started.exchange(true)) return;
  // Shared with the detached thread, which may still set the promise after the wait has timed out
  // and this function has returned.
  auto done = std::make_shared<std::promise<void>>();
  auto signal = done->get_future();
  std::thread([&state, done] {
    finalize_on_exit(state);
    done->set_value();
  }).detach();
  if (signal.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    log::warn("app_lib::screen_capture::recorder",
              "[ScreenRecorder] the recording did not finalize within 30 s of exit; the fragments already written "
              "stay playable");
  }
}

}  // namespace corvane
