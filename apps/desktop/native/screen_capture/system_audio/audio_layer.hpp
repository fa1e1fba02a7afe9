#pragma once
// What loopback capture needs of the audio system: the default output
// device, its configuration, and a 32-bit float input stream on what it
// plays. The PulseAudio layer implements it; tests use a fake.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/result.hpp"

namespace corvane::system_audio {

struct OutputConfig {
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
};

// Called on the layer's own capture thread with one buffer of interleaved
// samples (count over all channels). Must not wait on any other thread.
using SamplesCallback = std::function<void(const float* samples, std::size_t count)>;
// Called on the capture thread when the stream fails.
using ErrorCallback = std::function<void(const std::string& error)>;

// Owns the capture: destroying it stops the capture and frees the device.
class LoopbackStream {
 public:
  virtual ~LoopbackStream() = default;
  virtual Result<void> play() = 0;
};

class OutputDevice {
 public:
  virtual ~OutputDevice() = default;
  virtual Result<OutputConfig> default_output_config() = 0;
  virtual Result<std::unique_ptr<LoopbackStream>> build_loopback_stream(const OutputConfig& config,
                                                                        SamplesCallback on_samples,
                                                                        ErrorCallback on_error) = 0;
};

class AudioHost {
 public:
  virtual ~AudioHost() = default;
  // Nothing when there is no output device (or no audio server at all).
  virtual std::unique_ptr<OutputDevice> default_output_device() = 0;
};

}  // namespace corvane::system_audio
