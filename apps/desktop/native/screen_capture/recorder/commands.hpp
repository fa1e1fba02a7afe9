#pragma once
// The recorder and recording-file commands. The command table decodes the
// JSON arguments and lets only `main` through before calling these. Every
// failure is a value; nothing here throws on purpose.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "screen_capture/recorder/files/files.hpp"
#include "screen_capture/recorder/state.hpp"
#include "screen_capture/recorder/types.hpp"

namespace corvane::recorder {

using files::Env;

// The largest answer of one read_recording_chunk call.
inline constexpr std::uint64_t kMaxChunkBytes = 16'777'216;
inline constexpr std::size_t kMaxKeptIds = 1000;

// What the native capture engine would be given at start. There is no engine
// on this platform; the hook exists so tests can look inside a start call.
struct EngineRequest {
  const std::string& recording_id;
  const std::filesystem::path& path;
  CaptureSourceId source;
  bool system_audio;
  const std::optional<std::string>& mic_device_uid;
  RecordingQuality quality;
};
using EngineStart = std::function<Err<std::string>(const EngineRequest&)>;
EngineStart unsupported_engine();

// Recording files.
Result<Json> list_recording_files(const Env& env);
Result<std::vector<std::uint8_t>> read_recording_chunk(const Env& env, std::string_view id, std::uint64_t offset,
                                                       std::uint64_t length);
Result<Json> probe_recording(const Env& env, std::string_view id, bool skip_duration);
Result<Json> delete_recording_file(const Env& env, std::string_view id);
Result<Json> delete_all_recording_files(const Env& env);
Result<Json> sweep_stale_recordings(const Env& env, const std::vector<std::string>& keep);
Result<Json> list_audio_input_devices();

// Screen recording.
Result<void, StartRecordingError> start_screen_recording(const Env& env, const StartScreenRecordingOptions& options,
                                                         const EngineStart& engine = unsupported_engine());
Result<Json> pause_screen_recording(ScreenRecorderState& state);
Result<Json> resume_screen_recording(ScreenRecorderState& state);
Result<Json> set_screen_recording_preview_enabled(ScreenRecorderState& state, bool enabled);
Result<Json> finish_screen_recording(ScreenRecorderState& state);
Result<Json> cancel_screen_recording(const Env& env);
Result<Json> screen_recording_active(ScreenRecorderState& state);
Result<Json> screen_recording_elapsed_ms(ScreenRecorderState& state);
Result<Json> acknowledge_preview_frame(ScreenRecorderState& state);

// Answered by the dispatcher itself, from any window.
inline bool system_audio_permission_granted() { return true; }
inline void open_screen_recording_settings() {}

}  // namespace corvane::recorder
