/*
 * Maps a command name to a row of one static table and runs that row's function, which decodes the
 * arguments, checks the calling window where the command demands it, and calls the body. The row's
 * mode picks the thread: a sync command is answered before dispatch_command returns, the others
 * from a task on one of two worker pools. Errors travel as return values, so the first failing
 * step supplies the answer. Arguments are decoded before the window check, so a bad argument from
 * a foreign window is reported as a bad argument.
 */
#include "lib/dispatch.hpp"

#include "framework/args.hpp"
#include "framework/channel.hpp"
#include "lib/bodies.hpp"
#include "lib/options.hpp"

namespace corvane {
namespace {
using fw::Answer;
using fw::AppHandle;
using fw::Invoke;
namespace args = fw::args;

// The guard, then the body.
template <class Body>
Answer guarded(const Invoke& call, Body body) {
  // On a refusal the body does not run at all. Otherwise it runs before this function returns,
  // which is why the callers' lambdas may capture the app and the decoded arguments by reference.
  auto ok = ensure_main_window(call.window_label);
  if (!ok.ok()) return Answer::failure(ok.error());
  return body();
}

// Expands to two statements: the result stays in scope under the given name, to be read as *var
// further down, and a failed decode returns from the enclosing function. It therefore belongs at
// block level in a function that returns Answer, not in the unbraced branch of an if.
#define CORVANE_ARG(var, expr)                         \
  auto var = (expr);                                   \
  if (!var.ok()) return Answer::failure(var.error())

Answer run_check_for_update(AppHandle& app, const Invoke& c) {
  return guarded(c, [&] { return bodies::check_for_update(app); });
}
Answer run_install_update(AppHandle& app, const Invoke& c) {
  return guarded(c, [&] { return bodies::install_update(app); });
}
Answer run_clear_log_files(AppHandle& app, const Invoke& c) {
  return guarded(c, [&] { return bodies::clear_log_files(app); });
}
// Does without guarded() because set_recording_active takes the caller's label and makes the
// window check itself.
Answer run_set_recording_active(AppHandle& app, const Invoke& c) {
  CORVANE_ARG(active, args::boolean(c.command, c.args, "active"));
  auto r = set_recording_active(c.window_label, app.state<RecordingActivity>(), *active);
  return r.ok() ? Answer::null() : Answer::failure(r.error());
}
// The label is passed on because no guard runs here; the body needs it to judge the caller.
Answer run_popout_emit(AppHandle& app, const Invoke& c) {
  CORVANE_ARG(event, args::string(c.command, c.args, "event"));
  CORVANE_ARG(payload, args::any(c.command, c.args, "payload"));
  return bodies::popout_emit(app, c.window_label, *event, *payload);
}
Answer run_start_system_audio(AppHandle& app, const Invoke&) { return bodies::start_system_audio(app); }
Answer run_stop_system_audio(AppHandle& app, const Invoke&) { return bodies::stop_system_audio(app); }
Answer run_system_audio_permission_granted(AppHandle&, const Invoke&) {
  return Answer::json(system_audio_permission_granted());
}
Answer run_open_screen_recording_settings(AppHandle&, const Invoke&) {
  open_screen_recording_settings();
  return Answer::null();
}
Answer run_list_capture_sources(AppHandle& app, const Invoke& c) {
  return guarded(c, [&] { return bodies::list_capture_sources(app); });
}
Answer run_list_audio_input_devices(AppHandle& app, const Invoke& c) {
  return guarded(c, [&] { return bodies::list_audio_input_devices(app); });
}
// The order of the steps decides which error is seen: options present, options well formed,
// preview channel, then the calling window.
Answer run_start_screen_recording(AppHandle& app, const Invoke& c) {
  CORVANE_ARG(raw, args::any(c.command, c.args, "options"));
  auto options = decode_start_options(*raw);
  if (!options.ok()) return Answer::failure(fw::invalid_argument(c.command, "options", options.error()));
  CORVANE_ARG(preview, fw::channel_arg(c.command, c.args, "preview", c.window_label));
  // Every failure of this command, the guard's included, is a record.
  auto ok = ensure_main_window(c.window_label);
  // guarded() would answer the bare message, so the check is written out to wrap it. A call from a
  // window labelled "popout" gets kind "failed" and the message "This command may only be invoked
  // from the 'main' window, not 'popout'."
  if (!ok.ok()) return Answer::failure(nlohmann::ordered_json{{"kind", "failed"}, {"message", ok.error()}});
  return bodies::start_screen_recording(app, *options, *preview);
}
Answer run_pause_screen_recording(AppHandle& app, const Invoke& c) {
  return guarded(c, [&] { return bodies::pause_screen_recording(app); });
}
Answer run_resume_screen_recording(AppHandle& app, const Invoke& c) {
  return guarded(c, [&] { return bodies::resume_screen_recording(app); });
}
Answer run_finish_screen_recording(AppHandle& app, const Invoke& c) {
  return guarded(c, [&] { return bodies::finish_screen_recording(app); });
}
Answer run_cancel_screen_recording(AppHandle& app, const Invoke& c) {
  return guarded(c, [&] { return bodies::cancel_screen_recording(app); });
}
Answer run_screen_recording_active(AppHandle& app, const Invoke& c) {
  return guarded(c, [&] { return bodies::screen_recording_active(app); });
}
Answer run_screen_recording_elapsed_ms(AppHandle& app, const Invoke& c) {
  return guarded(c, [&] { return bodies::screen_recording_elapsed_ms(app); });
}
Answer run_acknowledge_preview_frame(AppHandle& app, const Invoke& c) {
  return guarded(c, [&] { return bodies::acknowledge_preview_frame(app); });
}
Answer run_set_screen_recording_preview_enabled(AppHandle& app, const Invoke& c) {
  CORVANE_ARG(enabled, args::boolean(c.command, c.args, "enabled"));
  return guarded(c, [&] { return bodies::set_screen_recording_preview_enabled(app, *enabled); });
}
Answer run_list_recording_files(AppHandle& app, const Invoke& c) {
  return guarded(c, [&] { return bodies::list_recording_files(app); });
}
// Decoding stops at the first bad argument: if both recordingId and offset are wrong, only
// recordingId is reported. Neither offset nor length is compared with the file here; they reach
// the body as decoded.
Answer run_read_recording_chunk(AppHandle& app, const Invoke& c) {
  CORVANE_ARG(id, args::string(c.command, c.args, "recordingId"));
  CORVANE_ARG(offset, args::unsigned64(c.command, c.args, "offset"));
  CORVANE_ARG(length, args::unsigned64(c.command, c.args, "length"));
  return guarded(c, [&] { return bodies::read_recording_chunk(app, *id, *offset, *length); });
}
Answer run_probe_recording(AppHandle& app, const Invoke& c) {
  CORVANE_ARG(id, args::string(c.command, c.args, "recordingId"));
  CORVANE_ARG(skip, args::boolean(c.command, c.args, "skipDuration"));
  return guarded(c, [&] { return bodies::probe_recording(app, *id, *skip); });
}
Answer run_delete_recording_file(AppHandle& app, const Invoke& c) {
  CORVANE_ARG(id, args::string(c.command, c.args, "recordingId"));
  return guarded(c, [&] { return bodies::delete_recording_file(app, *id); });
}
Answer run_delete_all_recording_files(AppHandle& app, const Invoke& c) {
  return guarded(c, [&] { return bodies::delete_all_recording_files(app); });
}
Answer run_sweep_stale_recordings(AppHandle& app, const Invoke& c) {
  CORVANE_ARG(keep, args::string_list(c.command, c.args, "keepRecordingIds"));
  return guarded(c, [&] { return bodies::sweep_stale_recordings(app, *keep); });
}

#undef CORVANE_ARG

using M = CommandMode;
// The size is written out here and in both declarations of command_table, so a new command changes
// all of them. Too many rows fail to compile, but too few leave a trailing row with an empty name
// and a null function. The third column is not consulted by dispatch_command: the window check
// happens inside the row's function, so the flag and the function have to be kept in step by hand.
const std::array<CommandSpec, 26> kTable = {{
    {"check_for_update", M::Long, true, run_check_for_update},
    {"install_update", M::Long, true, run_install_update},
    {"clear_log_files", M::Async, true, run_clear_log_files},
    {"set_recording_active", M::Sync, true, run_set_recording_active},
    {"popout_emit", M::Sync, false, run_popout_emit},
    {"start_system_audio", M::Sync, false, run_start_system_audio},
    {"stop_system_audio", M::Sync, false, run_stop_system_audio},
    {"system_audio_permission_granted", M::Sync, false, run_system_audio_permission_granted},
    {"open_screen_recording_settings", M::Sync, false, run_open_screen_recording_settings},
    {"list_capture_sources", M::Long, true, run_list_capture_sources},
    {"list_audio_input_devices", M::Async, true, run_list_audio_input_devices},
    {"start_screen_recording", M::Async, true, run_start_screen_recording},
    {"pause_screen_recording", M::Async, true, run_pause_screen_recording},
    {"resume_screen_recording", M::Async, true, run_resume_screen_recording},
    {"finish_screen_recording", M::Async, true, run_finish_screen_recording},
    {"cancel_screen_recording", M::Async, true, run_cancel_screen_recording},
    {"screen_recording_active", M::Async, true, run_screen_recording_active},
    {"screen_recording_elapsed_ms", M::Async, true, run_screen_recording_elapsed_ms},
    {"acknowledge_preview_frame", M::Async, true, run_acknowledge_preview_frame},
    {"set_screen_recording_preview_enabled", M::Async, true, run_set_screen_recording_preview_enabled},
    {"list_recording_files", M::Async, true, run_list_recording_files},
    {"read_recording_chunk", M::Async, true, run_read_recording_chunk},
    {"probe_recording", M::Async, true, run_probe_recording},
    {"delete_recording_file", M::Async, true, run_delete_recording_file},
    {"delete_all_recording_files", M::Async, true, run_delete_all_recording_files},
    {"sweep_stale_recordings", M::Async, true, run_sweep_stale_recordings},
}};
}  // namespace

const std::array<CommandSpec, 26>& command_table() { return kTable; }

// Finds the row by exact name and either runs it on the calling thread or queues it. When it
// answers false the call is untouched and the caller still has to respond; after a queued command
// the call has been moved from and must not be used again.
bool dispatch_command(AppHandle& app, Invoke& call) {
  const CommandSpec* spec = nullptr;
  for (const auto& s : kTable) {
    if (s.name == call.command) {
      spec = &s;
      break;
    }
  }
  if (!spec) return false;
  if (spec->mode == CommandMode::Sync) {
    call.responder.respond(spec->run(app, call));
    return true;
  }
  // The whole call moves into one task; nobody waits for it.
  auto& pool = spec->mode == CommandMode::Long ? app.long_workers() : app.workers();
  // std::function needs a copyable callable, so the call is held through a shared_ptr instead of
  // being captured directly. The row pointer stays valid because the table is static, while app is
  // captured by reference and has to outlive the task.
  pool.spawn([&app, spec, task = std::make_shared<Invoke>(std::move(call))] {
    task->responder.respond(spec->run(app, *task));
  });
  return true;
}

// The comparison is exact and case-sensitive, so "Main" and "main-2" are both refused, as is an
// empty label.
Result<void> ensure_main_window(std::string_view caller) {
  if (caller == kMainLabel) return {};
  return fail("This command may only be invoked from the '" + std::string(kMainLabel) + "' window, not '" +
              std::string(caller) + "'.");
}

// The check comes before the store, so a refused call leaves the flag as it was.
Result<void> set_recording_active(std::string_view caller, RecordingActivity& activity, bool active) {
  auto ok = ensure_main_window(caller);
  if (!ok.ok()) return ok;
  activity.active.store(active, std::memory_order_seq_cst);
  return {};
}

// A constant: nothing is queried, and the command that reports it cannot fail.
bool system_audio_permission_granted() { return true; }

// Has no effect; the command that calls it still answers null.
void open_screen_recording_settings() {}

}  // namespace corvane
