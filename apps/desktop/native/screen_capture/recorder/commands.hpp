#pragma once
// The recording-file commands and the macOS recorder's answers. The command
// table decodes the JSON arguments and lets only `main` through before
// calling these. Every failure is a value; nothing here throws on purpose.
#include <array>
#include <cstdint>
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

// Recording files.
Result<Json> list_recording_files(const Env& env);
Result<std::vector<std::uint8_t>> read_recording_chunk(const Env& env, std::string_view id, std::uint64_t offset,
                                                       std::uint64_t length);
Result<Json> probe_recording(const Env& env, std::string_view id, bool skip_duration);
Result<Json> delete_recording_file(const Env& env, std::string_view id);
Result<Json> delete_all_recording_files(const Env& env);
Result<Json> sweep_stale_recordings(const Env& env, const std::vector<std::string>& keep);

// The macOS screen recorder's commands, each with its one answer here: no
// session of theirs runs on this platform (screen recording goes through the
// screen_capture_* commands), and callers rely on nothing but these answers.
struct MacRecorderAnswer {
  std::string_view command;
  bool failed;
  std::string_view json;  // the answer, or the failure when `failed`
};
inline constexpr std::array<MacRecorderAnswer, 12> kMacRecorderAnswers{{
    {"start_screen_recording", true,
     R"({"kind":"failed","message":"Native screen recording is only supported on macOS"})"},
    {"pause_screen_recording", true, R"("Native screen recording is only supported on macOS")"},
    {"resume_screen_recording", true, R"("Native screen recording is only supported on macOS")"},
    {"set_screen_recording_preview_enabled", true, R"("Native screen recording is only supported on macOS")"},
    {"finish_screen_recording", true, R"("No screen recording is active")"},
    {"cancel_screen_recording", true, R"("No screen recording is active")"},
    {"screen_recording_active", false, "null"},
    {"screen_recording_elapsed_ms", false, "0"},
    {"acknowledge_preview_frame", false, "null"},
    {"list_audio_input_devices", false, "[]"},
    {"system_audio_permission_granted", false, "true"},
    {"open_screen_recording_settings", false, "null"},
}};
// The row of `command`; none for a command outside the family.
const MacRecorderAnswer* mac_recorder_answer(std::string_view command);

}  // namespace corvane::recorder
