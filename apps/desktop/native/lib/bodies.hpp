#pragma once
// The command bodies the dispatcher calls once the arguments are decoded
// and, for guarded commands, the caller is `main`. Each answers its result
// or its failure value.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/app.hpp"
#include "framework/channel.hpp"
#include "lib/options.hpp"

namespace corvane::bodies {

using fw::Answer;
using fw::AppHandle;

// Updates and logs.
Answer check_for_update(AppHandle& app);
Answer install_update(AppHandle& app);
Answer clear_log_files(AppHandle& app);
// The pop-out bridge (answers any window; does its own caller check).
Answer popout_emit(AppHandle& app, const std::string& caller, const std::string& event,
                   const nlohmann::ordered_json& payload);
// System audio (any window, main thread).
Answer start_system_audio(AppHandle& app);
Answer stop_system_audio(AppHandle& app);
// Capture and the native recorder.
Answer list_capture_sources(AppHandle& app);
Answer list_audio_input_devices(AppHandle& app);
Answer start_screen_recording(AppHandle& app, const StartScreenRecordingOptions& options, const fw::Channel& preview);
Answer pause_screen_recording(AppHandle& app);
Answer resume_screen_recording(AppHandle& app);
Answer finish_screen_recording(AppHandle& app);
Answer cancel_screen_recording(AppHandle& app);
Answer screen_recording_active(AppHandle& app);
Answer screen_recording_elapsed_ms(AppHandle& app);
Answer acknowledge_preview_frame(AppHandle& app);
Answer set_screen_recording_preview_enabled(AppHandle& app, bool enabled);
// The recordings folder.
Answer list_recording_files(AppHandle& app);
Answer read_recording_chunk(AppHandle& app, const std::string& recording_id, std::uint64_t offset, std::uint64_t length);
Answer probe_recording(AppHandle& app, const std::string& recording_id, bool skip_duration);
Answer delete_recording_file(AppHandle& app, const std::string& recording_id);
Answer delete_all_recording_files(AppHandle& app);
Answer sweep_stale_recordings(AppHandle& app, const std::vector<std::string>& keep_recording_ids);

}  // namespace corvane::bodies
