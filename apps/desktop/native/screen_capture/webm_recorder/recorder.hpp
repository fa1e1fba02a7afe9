#pragma once
// Native WebM screen recording for the page: one capture at a time, its
// output cut into slices the page takes by index, the page's own sound mix
// pushed in as numbered batches of float samples.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/events.hpp"
#include "common/result.hpp"
#include "screen_capture/recorder/files/files.hpp"
#include "screen_capture/webm_file/webm_file.hpp"
#include "screen_capture/webm_recorder/pipeline.hpp"

namespace corvane::webm {

using Json = nlohmann::ordered_json;

inline constexpr const char* kLogTarget = "app_lib::screen_capture::webm_recorder";
inline constexpr const char* kSliceEvent = "cv:screen-capture-slice";
inline constexpr const char* kEndedEvent = "cv:screen-capture-ended";
inline constexpr const char* kStoppedEvent = "cv:screen-capture-stopped";
inline constexpr const char* kPreviewEvent = "cv:screen-capture-preview";
inline constexpr const char* kLevelEvent = "cv:screen-capture-level";
inline constexpr const char* kMicLostEvent = "cv:screen-capture-mic-lost";

// Untaken slices past this end the recording instead of dropping data.
inline constexpr std::uint64_t kMaxUntakenBytes = 256ull << 20;
inline constexpr std::uint32_t kMaxPreviewInFlight = 2;
inline constexpr std::uint64_t kMaxVideoBitsPerSecond = 25'000'000;
inline constexpr std::chrono::seconds kStopWaitLimit{10};

struct StartRequest {
  std::string owner;  // the calling window's label
  std::string source_id;
  std::uint64_t video_bits_per_second = 0;
  std::uint32_t timeslice_ms = 1000;
  std::optional<AudioFormat> audio;
  // Given: the recording goes to "<id>.webm" of the recordings folder.
  std::optional<std::string> recording_id;
  std::optional<NativeSound> sound;
};

// Decodes the arguments of screen_capture_start; the error says which one.
Result<StartRequest> decode_start(const Json& args, std::string owner);

class ScreenCaptureRecorder {
 public:
  ScreenCaptureRecorder(PipelineFactory& factory, EventSink& events,
                        std::chrono::milliseconds stop_wait = kStopWaitLimit,
                        std::optional<recorder::files::Env> files = std::nullopt);
  ~ScreenCaptureRecorder();

  // {handle, width, height}
  Result<Json> start(const StartRequest& request);
  // {accepted: frames queued (0 while paused or ended)}
  Result<Json> push_audio(std::string_view owner, std::uint64_t handle, std::uint64_t sequence,
                          std::span<const std::uint8_t> bytes);
  Result<std::vector<std::uint8_t>> take_slice(std::string_view owner, std::uint64_t handle, std::uint64_t index);
  Result<Json> pause(std::string_view owner, std::uint64_t handle);
  Result<Json> resume(std::string_view owner, std::uint64_t handle);
  // Ends the stream; the rest becomes the last slice. {slices: count}
  Result<Json> stop(std::string_view owner, std::uint64_t handle);
  // Drops the capture and its slices.
  Result<Json> cancel(std::string_view owner, std::uint64_t handle);
  Result<Json> ack_preview(std::string_view owner, std::uint64_t handle);

  // The owner's page reloaded or its window closed; and exit: nothing of a
  // capture outlives its page.
  void drop_owner(std::string_view owner);
  void drop_all();

  bool active() const;  // a capture is running or paused

 private:
  enum class Phase { Recording, Paused, Stopping, Ended, Stopped };
  struct Session {
    std::uint64_t handle = 0;
    std::string owner;
    Phase phase = Phase::Recording;
    // Shared so a pause runs on it outside the lock; freed outside it too.
    std::shared_ptr<CapturePipeline> pipeline;
    std::optional<AudioFormat> audio;
    std::uint64_t timeslice_ns = 0;
    std::vector<std::uint8_t> current;
    std::uint64_t current_bucket = 0;
    std::map<std::uint64_t, std::vector<std::uint8_t>> slices;  // untaken, by index
    std::uint64_t next_index = 0;
    std::uint64_t untaken_bytes = 0;
    std::uint64_t next_sequence = 0;
    std::uint64_t frames_pushed = 0;
    std::uint32_t preview_in_flight = 0;
    bool stream_done = false;  // end of stream reached
    bool failure_logged = false;
    // A recording to a file: its slices are written there, not held.
    std::string recording_id;
    std::filesystem::path path;
    std::optional<webm_file::SliceFile> file;
    bool file_closed = false;
    std::uint64_t recorded_ns = 0;
  };

  Result<Session*> find(std::string_view owner, std::uint64_t handle);
  void on_output(std::uint64_t handle, std::vector<std::uint8_t> bytes, std::uint64_t running_ns);
  void on_preview(std::uint64_t handle, std::vector<std::uint8_t> jpeg);
  void on_error(std::uint64_t handle, const std::string& message);
  void on_ended(std::uint64_t handle);
  void close_slice(Session& s);
  void close_file(Session& s);
  Json file_figures(const Session& s) const;
  void end_session(Session& s, const std::string& reason);

  PipelineFactory& factory_;
  EventSink& events_;
  std::chrono::milliseconds stop_wait_;
  std::optional<recorder::files::Env> files_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::uint64_t, Session> sessions_;
  std::uint64_t next_handle_ = 1;
  bool starting_ = false;
};

}  // namespace corvane::webm
