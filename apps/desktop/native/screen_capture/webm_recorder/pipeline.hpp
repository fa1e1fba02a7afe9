#pragma once
// The seam between the screen recorder's command logic and the platform's
// media pipeline (GStreamer over X11 here), so the logic is tested without a
// display.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "screen_capture/recorder/types.hpp"

namespace corvane::webm {

// What a source id names once resolved: a monitor's rectangle of the root
// window, a window by its X id, or the PipeWire node of a screen the desktop
// shares (Wayland).
struct CaptureTarget {
  enum class Kind { Monitor, Window, PipeWire } kind = Kind::Monitor;
  std::uint64_t xid = 0;  // Window
  std::int32_t x = 0, y = 0;
  std::uint32_t width = 0, height = 0;
  // PipeWire: the remote's fd and the node, valid while `keep` lives; the
  // desktop may end the share (gone() turns true).
  int pipewire_fd = -1;
  std::uint32_t pipewire_node = 0;
  std::shared_ptr<void> keep;
  std::function<bool()> gone;
};

struct AudioFormat {
  std::uint32_t sample_rate = 48000;
  std::uint32_t channels = 2;
};

// Sound taken and mixed in the pipeline: the default output's monitor and a
// microphone, no sound through the page.
struct NativeSound {
  bool system_audio = false;
  bool microphone = false;
  std::optional<std::string> mic_source;  // none: the server's default source
  bool noise_suppression = true, echo_cancellation = true, auto_gain = true;
};

struct PipelineConfig {
  CaptureTarget target;
  std::uint32_t width = 0, height = 0;  // the picture is scaled to this
  std::uint64_t video_bits_per_second = 0;
  std::optional<AudioFormat> audio;  // the page's sound pushed in; none: video only
  std::optional<NativeSound> native_sound = std::nullopt;
};

// Called from the pipeline's own threads, never while a pipeline call of the
// recorder is in progress on that thread.
struct PipelineEvents {
  // Muxed WebM bytes, with the running time (pauses excluded) they came at.
  std::function<void(std::vector<std::uint8_t> bytes, std::uint64_t running_ns)> output;
  std::function<void(std::vector<std::uint8_t> jpeg)> preview;
  // The source or the pipeline failed (window closed, display gone).
  std::function<void(std::string message)> error;
  // End of stream reached after end_stream(): every byte has gone to output.
  std::function<void()> ended;
  // Native sound only: loudness of "system" or "mic" in dB, every 200 ms (as
  // often as the page draws its meters);
  // the microphone went away (the recording goes on without it).
  std::function<void(std::string which, double rms_db, double peak_db)> level = nullptr;
  std::function<void(std::string message)> mic_lost = nullptr;
};

class CapturePipeline {
 public:
  virtual ~CapturePipeline() = default;  // stops and frees everything; blocks
  virtual Result<void> start() = 0;
  virtual Result<void> pause() = 0;
  virtual Result<void> resume() = 0;
  // Interleaved float samples at the start's format, stamped by the caller.
  virtual void push_audio(std::vector<float> samples, std::uint64_t pts_ns, std::uint64_t duration_ns) = 0;
  // Asks for end of stream; never blocks, callable from any thread.
  virtual void end_stream() = 0;
};

class PipelineFactory {
 public:
  virtual ~PipelineFactory() = default;
  virtual Result<CaptureTarget> resolve(const recorder::CaptureSourceId& source) = 0;
  virtual Result<std::unique_ptr<CapturePipeline>> create(const PipelineConfig& config, PipelineEvents events) = 0;
};

// GStreamer over the X display of $DISPLAY.
std::unique_ptr<PipelineFactory> make_gstreamer_factory();

}  // namespace corvane::webm
