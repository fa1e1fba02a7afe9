#pragma once
// The one handler of the application's own commands.
#include <array>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "framework/app.hpp"
#include "lib/state.hpp"

namespace corvane {

// Sync: at once on the main thread. Async: a task on the short-task workers.
// Long: a task on the threads kept for long-running work (network, a grab
// per window), so reads of recordings never wait behind it.
enum class CommandMode { Sync, Async, Long };

struct CommandSpec {
  std::string_view name;
  CommandMode mode;
  bool guarded;  // the body begins with ensure_main_window
  // Decodes the arguments in table order, then runs the body.
  fw::Answer (*run)(fw::AppHandle& app, const fw::Invoke& call);
};

// The 26 own commands.
const std::array<CommandSpec, 26>& command_table();

// Answers false for a name outside the table (the framework then answers
// command-not-found); otherwise answers the call, at once for a sync
// command, from a worker task for an async one.
bool dispatch_command(fw::AppHandle& app, fw::Invoke& call);

inline constexpr std::string_view kMainLabel = "main";

// Success only for the window labelled exactly "main".
Result<void> ensure_main_window(std::string_view caller);

Result<void> set_recording_active(std::string_view caller, RecordingActivity& activity, bool active);
bool system_audio_permission_granted();
void open_screen_recording_settings();

}  // namespace corvane
