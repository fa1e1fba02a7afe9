#pragma once
// The recorder's shared state and exit finaliser, as far as the shell needs
// them.
#include <atomic>
#include <mutex>
#include <optional>
#include <string>

namespace corvane::fw {
class AppHandle;
}

namespace corvane {

struct ActiveRecording {
  std::string recording_id;
  std::string file_path;
};

struct ScreenRecorderState {
  std::mutex active_recording_mutex;
  std::optional<ActiveRecording> active_recording;
  std::atomic<bool> capture_session_running{false};
  std::atomic<bool> exit_finalize_started{false};
  std::atomic<long> preview_frames_in_flight{0};
  std::atomic<int> finalize_runs{0};  // how often finalize_on_exit ran
};

// Finalises an active native recording at exit, on the first call only;
// waits for it at most 30 s and never prevents the exit.
void on_run_event_exit(fw::AppHandle& app);
void finalize_on_exit(ScreenRecorderState& state);

}  // namespace corvane
