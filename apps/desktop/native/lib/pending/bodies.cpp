// Command bodies whose modules are not part of this build yet: each answers
// a plain failure naming the command.
#include "lib/bodies.hpp"

namespace corvane::bodies {
namespace {
Answer not_yet(const char* command) { return Answer::failure(std::string(command) + " is not available in this build"); }
}  // namespace

Answer check_for_update(AppHandle&) { return not_yet("check_for_update"); }
Answer install_update(AppHandle&) { return not_yet("install_update"); }
Answer start_system_audio(AppHandle&) { return not_yet("start_system_audio"); }
Answer stop_system_audio(AppHandle&) { return not_yet("stop_system_audio"); }
Answer list_capture_sources(AppHandle&) { return not_yet("list_capture_sources"); }
Answer list_audio_input_devices(AppHandle&) { return not_yet("list_audio_input_devices"); }
Answer start_screen_recording(AppHandle&, const StartScreenRecordingOptions&, const fw::Channel&) {
  return Answer::failure(nlohmann::ordered_json{{"kind", "failed"},
                                                {"message", "start_screen_recording is not available in this build"}});
}
Answer pause_screen_recording(AppHandle&) { return not_yet("pause_screen_recording"); }
Answer resume_screen_recording(AppHandle&) { return not_yet("resume_screen_recording"); }
Answer finish_screen_recording(AppHandle&) { return not_yet("finish_screen_recording"); }
Answer cancel_screen_recording(AppHandle&) { return not_yet("cancel_screen_recording"); }
Answer screen_recording_active(AppHandle&) { return not_yet("screen_recording_active"); }
Answer screen_recording_elapsed_ms(AppHandle&) { return not_yet("screen_recording_elapsed_ms"); }
Answer acknowledge_preview_frame(AppHandle&) { return not_yet("acknowledge_preview_frame"); }
Answer set_screen_recording_preview_enabled(AppHandle&, bool) { return not_yet("set_screen_recording_preview_enabled"); }
Answer list_recording_files(AppHandle&) { return not_yet("list_recording_files"); }
Answer read_recording_chunk(AppHandle&, const std::string&, std::uint64_t, std::uint64_t) {
  return not_yet("read_recording_chunk");
}
Answer probe_recording(AppHandle&, const std::string&, bool) { return not_yet("probe_recording"); }
Answer delete_recording_file(AppHandle&, const std::string&) { return not_yet("delete_recording_file"); }
Answer delete_all_recording_files(AppHandle&) { return not_yet("delete_all_recording_files"); }
Answer sweep_stale_recordings(AppHandle&, const std::vector<std::string>&) { return not_yet("sweep_stale_recordings"); }

}  // namespace corvane::bodies
