#pragma once
// The application's own commands: one table, one row per command. A row
// decodes the call's arguments and binds the module call; the dispatcher
// then lets only `main` through to guarded rows and runs the call, at once
// on the main thread or as a worker task.
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "framework/app.hpp"

namespace corvane {

// Sync: at once on the main thread. Async: a task on the short-task workers.
// Long: a task on the threads kept for long-running work (network, a grab
// per window), so reads of recordings never wait behind it.
enum class CommandMode { Sync, Async, Long };

// The module call of one command, its arguments decoded.
using BoundCall = std::function<fw::Answer()>;

struct CommandSpec {
  std::string_view name;
  CommandMode mode;
  bool guarded;  // only the window labelled `main` may call it
  // Every failure of the command is a {kind, message} record, the guard's too.
  bool failure_records;
  // Decodes the arguments in table order; a decoding failure is answered
  // before the guard, and nothing runs.
  Result<BoundCall> (*decode)(fw::AppHandle& app, const fw::Invoke& call);
};

inline constexpr std::size_t kCommandCount = 42;
const std::array<CommandSpec, kCommandCount>& command_table();

// Answers false for a name outside the table (the framework then answers
// command-not-found); otherwise answers the call, at once for a sync
// command, from a worker task for the others.
bool dispatch_command(fw::AppHandle& app, fw::Invoke& call);

inline constexpr std::string_view kMainLabel = "main";

// Success only for the window labelled exactly "main".
Result<void> ensure_main_window(std::string_view caller);

}  // namespace corvane
