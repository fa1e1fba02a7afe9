#pragma once
// Native sound recording for the page: one recording at a time, from a
// sound server source into "<recording id>.webm" of the recordings folder,
// written a slice at a time. The page gets events (slices written, levels,
// the end) and reads the file by range; no sound crosses to it.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/events.hpp"
#include "common/result.hpp"
#include "screen_capture/recorder/files/files.hpp"
#include "screen_capture/sound_recorder/pipeline.hpp"
#include "screen_capture/webm_file/webm_file.hpp"

namespace corvane::sound {

using Json = nlohmann::ordered_json;

inline constexpr const char* kSliceEvent = "cv:sound-capture-slice";
inline constexpr const char* kLevelEvent = "cv:sound-capture-level";
inline constexpr const char* kEndedEvent = "cv:sound-capture-ended";
inline constexpr const char* kStoppedEvent = "cv:sound-capture-stopped";
inline constexpr const char* kMimeType = "audio/webm;codecs=opus";
inline constexpr std::chrono::seconds kStopWaitLimit{10};

struct StartRequest {
  std::string owner;  // the calling window's label
  std::string recording_id;
  std::optional<std::string> source_id;
  std::uint32_t timeslice_ms = 1000;
  Processing processing;
};

// Decodes the arguments of sound_capture_start; the error says which one.
Result<StartRequest> decode_start(const nlohmann::json& args, std::string owner);

// {defaultSourceId, sources: [{id, label, isDefault}]}
Result<Json> list_audio_sources(SoundFactory& factory);

class SoundCaptureRecorder {
 public:
  SoundCaptureRecorder(SoundFactory& factory, EventSink& events, recorder::files::Env files,
                       std::chrono::milliseconds stop_wait = kStopWaitLimit);
  ~SoundCaptureRecorder();

  // {handle, recordingId, mimeType, sampleRate, channels}
  Result<Json> start(const StartRequest& request);
  Result<Json> pause(std::string_view owner, std::uint64_t handle);
  Result<Json> resume(std::string_view owner, std::uint64_t handle);
  // Ends the stream and closes the file whole. {recordingId, bytes, durationMs, slices}
  Result<Json> stop(std::string_view owner, std::uint64_t handle);
  // Stops and deletes the file.
  Result<Json> cancel(std::string_view owner, std::uint64_t handle);

  // The owner's page went away, or the program exits: the recording is
  // closed whole, so it can be recovered.
  void drop_owner(std::string_view owner);
  void drop_all();
  bool active() const;

 private:
  enum class Phase { Recording, Paused, Stopping, Ended, Stopped };
  struct Session {
    std::uint64_t handle = 0;
    std::string owner;
    std::string recording_id;
    std::filesystem::path path;
    Phase phase = Phase::Recording;
    std::shared_ptr<SoundPipeline> pipeline;
    std::optional<webm_file::SliceFile> file;
    std::uint64_t timeslice_ns = 0;
    std::uint64_t bucket = 0;
    std::uint64_t recorded_ns = 0;
    std::uint64_t slices = 0;
    bool stream_done = false;
    bool file_closed = false;
    std::optional<std::string> end_reason, end_message;
  };

  Result<Session*> find(std::string_view owner, std::uint64_t handle);
  void on_output(std::uint64_t handle, std::vector<std::uint8_t> bytes, std::uint64_t recorded_ns);
  void on_level(std::uint64_t handle, double rms_db, double peak_db);
  void on_lost(std::uint64_t handle, const std::string& message);
  void on_error(std::uint64_t handle, const std::string& message);
  void on_ended(std::uint64_t handle);
  void write_slice(Session& s);
  void close_file(Session& s);
  Json figures(const Session& s) const;
  // Waits for the end of stream, closes the file; the lock is held on return.
  void finish(std::unique_lock<std::mutex>& lock, std::uint64_t handle, std::chrono::milliseconds wait);

  SoundFactory& factory_;
  EventSink& events_;
  recorder::files::Env files_;
  std::chrono::milliseconds stop_wait_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Session> session_;
  std::uint64_t next_handle_ = 1;
  bool starting_ = false;
};

}  // namespace corvane::sound
