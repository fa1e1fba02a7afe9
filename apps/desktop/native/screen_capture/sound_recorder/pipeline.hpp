#pragma once
// The seam between the sound recorder's command logic and the media
// pipeline (GStreamer over PulseAudio here), so the logic is tested without
// a sound server.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace corvane::sound {

struct Processing {
  bool noise_suppression = true;
  bool echo_cancellation = true;
  bool auto_gain = true;
};

struct SoundConfig {
  std::optional<std::string> source;  // a source name; none: the server's default
  Processing processing;
};

struct AudioSource {
  std::string id;  // the source's name on the sound server
  std::string label;
  bool is_default = false;
};

struct SourceList {
  std::vector<AudioSource> sources;
  std::optional<std::string> default_id;
};

// Called from the pipeline's own threads.
struct SoundEvents {
  // Muxed WebM bytes, with the recorded time (pauses left out) they reach.
  std::function<void(std::vector<std::uint8_t> bytes, std::uint64_t recorded_ns)> output;
  // Loudness of the processed sound in dB (max over channels), every 100 ms.
  std::function<void(double rms_db, double peak_db)> level;
  // The microphone went away (unplugged, removed, moved elsewhere); the
  // pipeline is ending its stream, and `ended` follows.
  std::function<void(std::string message)> device_lost;
  std::function<void(std::string message)> error;
  // End of stream: every byte has gone to output.
  std::function<void()> ended;
};

class SoundPipeline {
 public:
  virtual ~SoundPipeline() = default;  // stops and frees everything; blocks
  virtual Result<void> start() = 0;
  virtual void pause() = 0;
  virtual void resume() = 0;
  // Asks for end of stream; never blocks, callable from any thread.
  virtual void end_stream() = 0;
};

class SoundFactory {
 public:
  virtual ~SoundFactory() = default;
  virtual Result<SourceList> list_sources() = 0;
  virtual Result<std::unique_ptr<SoundPipeline>> create(const SoundConfig& config, SoundEvents events) = 0;
};

// GStreamer from PulseAudio.
std::unique_ptr<SoundFactory> make_gstreamer_sound_factory();

}  // namespace corvane::sound
