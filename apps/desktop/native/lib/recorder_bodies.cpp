// The recorder, recordings-folder, capture-source and system-audio command
// bodies over the application's shared state. The dispatcher has decoded the
// arguments and checked the caller; the bodies check it again themselves,
// which costs nothing and keeps them safe to call on their own.
#include <memory>

#include "lib/bodies.hpp"
#include "lib/dispatch.hpp"
#include "lib/recorder.hpp"
#include "lib/state.hpp"
#include "screen_capture/capture/sources.hpp"
#include "screen_capture/capture/x11_service.hpp"
#include "screen_capture/recorder/commands.hpp"
#include "screen_capture/recorder/exit.hpp"
#include "screen_capture/system_audio/pulse.hpp"

namespace corvane {

namespace {

// The bodies here are given no window label, so they pass this fixed one to the calls that ask for
// a caller. Who really called is settled earlier, by the guard in the dispatcher.
const std::string kCaller(kMainLabel);

// Put together anew for each command from the shared recorder state, the application data location
// and the real file system. Start, cancel and the recordings-folder commands take it; the other
// commands on a running recording need only the shared state.
recorder::Env env(fw::AppHandle& app) {
  return recorder::Env{app.state<ScreenRecorderState>(), recorder::files::default_app_data(),
                       recorder::files::real_file_system()};
}

// One host for the whole process, created when system audio is first started and kept until the
// process ends.
system_audio::AudioHost& audio_host() {
  static const std::unique_ptr<system_audio::AudioHost> host = system_audio::make_pulse_audio_host();
  return *host;
}

// For calls that yield no value: success becomes null, and the error is passed on as it is.
fw::Answer answer(Result<void> r) { return r.ok() ? fw::Answer::null() : fw::Answer::failure(r.error()); }

}  // namespace

void on_run_event_exit(fw::AppHandle& app) { recorder::on_run_event_exit(app.state<ScreenRecorderState>()); }

namespace bodies {

Answer start_system_audio(AppHandle& app) {
  return answer(system_audio::start_system_audio(app.state<SystemAudioState>(), audio_host(), app.events()));
}

// Needs neither the host nor the event sink that starting takes, because the running stream is
// kept in the shared state.
Answer stop_system_audio(AppHandle& app) { return answer(system_audio::stop_system_audio(app.state<SystemAudioState>())); }

Answer list_capture_sources(AppHandle&) {
  // Each call enumerates afresh on a connection of its own.
  auto service = capture::make_x11_capture_service();
  return Answer::from(capture::list_capture_sources(*service, kCaller));
}

Answer list_audio_input_devices(AppHandle&) { return Answer::from(recorder::list_audio_input_devices(kCaller)); }

Answer start_screen_recording(AppHandle& app, const StartScreenRecordingOptions& options, const fw::Channel&) {
  // No capture engine here: the preview channel is released unused.
  auto r = recorder::start_screen_recording(env(app), kCaller, options);
  // Nothing from a successful result is passed on; the page only learns that the start worked. An
  // error is turned into a JSON record, in keeping with the record the dispatcher builds when it
  // refuses the window.
  if (r.ok()) return Answer::null();
  return Answer::failure(r.error().to_json());
}

Answer pause_screen_recording(AppHandle& app) {
  return Answer::from(recorder::pause_screen_recording(app.state<ScreenRecorderState>(), kCaller));
}

Answer resume_screen_recording(AppHandle& app) {
  return Answer::from(recorder::resume_screen_recording(app.state<ScreenRecorderState>(), kCaller));
}

Answer finish_screen_recording(AppHandle& app) {
  return Answer::from(recorder::finish_screen_recording(app.state<ScreenRecorderState>(), kCaller));
}

// Unlike finish, cancel is given the whole environment, so it can reach the file system as well as
// the recorder state.
Answer cancel_screen_recording(AppHandle& app) { return Answer::from(recorder::cancel_screen_recording(env(app), kCaller)); }

Answer screen_recording_active(AppHandle& app) {
  return Answer::from(recorder::screen_recording_active(app.state<ScreenRecorderState>(), kCaller));
}

Answer screen_recording_elapsed_ms(AppHandle& app) {
  return Answer::from(recorder::screen_recording_elapsed_ms(app.state<ScreenRecorderState>(), kCaller));
}

Answer acknowledge_preview_frame(AppHandle& app) {
  return Answer::from(recorder::acknowledge_preview_frame(app.state<ScreenRecorderState>(), kCaller));
}

Answer set_screen_recording_preview_enabled(AppHandle& app, bool enabled) {
  return Answer::from(
      recorder::set_screen_recording_preview_enabled(app.state<ScreenRecorderState>(), kCaller, enabled));
}

Answer list_recording_files(AppHandle& app) { return Answer::from(recorder::list_recording_files(env(app), kCaller)); }

Answer read_recording_chunk(AppHandle& app, const std::string& recording_id, std::uint64_t offset,
                            std::uint64_t length) {
  // The offset and length are passed on unchecked, so any range rule is up to the recorder call.
  auto r = recorder::read_recording_chunk(env(app), kCaller, recording_id, offset, length);
  if (!r.ok()) return Answer::failure(r.error());
  // Answered as raw bytes rather than through Answer::from like its neighbours. The error test has
  // to come first, since a failed result holds no value to take, and r must not be read after the
  // move.
  return Answer::bytes(std::move(r).value());
}

Answer probe_recording(AppHandle& app, const std::string& recording_id, bool skip_duration) {
  return Answer::from(recorder::probe_recording(env(app), kCaller, recording_id, skip_duration));
}

Answer delete_recording_file(AppHandle& app, const std::string& recording_id) {
  return Answer::from(recorder::delete_recording_file(env(app), kCaller, recording_id));
}

Answer delete_all_recording_files(AppHandle& app) {
  return Answer::from(recorder::delete_all_recording_files(env(app), kCaller));
}

// The list is handed on exactly as decoded, so an empty one is not treated specially here.
Answer sweep_stale_recordings(AppHandle& app, const std::vector<std::string>& keep_recording_ids) {
  return Answer::from(recorder::sweep_stale_recordings(env(app), kCaller, keep_recording_ids));
}

}  // namespace bodies
}  // namespace corvane
