#pragma once
// System-audio loopback capture: the shared state and the two commands. Each
// captured buffer goes to every window as "system-audio-data" raw bytes
// (interleaved 32-bit float, little-endian), after one "system-audio-config"
// {sampleRate, channels} at the start.
#include <memory>
#include <mutex>

#include "common/events.hpp"
#include "common/result.hpp"
#include "screen_capture/system_audio/audio_layer.hpp"

namespace corvane::system_audio {

inline constexpr const char* kLogTarget = "app_lib::screen_capture::system_audio::windows";
inline constexpr std::size_t kMinSamplesPerEvent = 256;

// One mutex around the running stream, held for a whole start or stop. A
// holder that fails unexpectedly leaves it poisoned: from then on both
// commands answer "Lock failed".
class SystemAudioState {
 public:
  bool capturing();  // for tests and diagnostics

 private:
  friend Result<void> start_system_audio(SystemAudioState&, AudioHost&, EventSink&);
  friend Result<void> stop_system_audio(SystemAudioState&);
  std::mutex mutex_;
  bool poisoned_ = false;
  std::unique_ptr<LoopbackStream> stream_;
};

// The events go through `events`, which must outlive the capture (it lives
// as long as the application).
Result<void> start_system_audio(SystemAudioState& state, AudioHost& host, EventSink& events);
Result<void> stop_system_audio(SystemAudioState& state);

// The stream callbacks.
void on_loopback_samples(EventSink& events, const float* samples, std::size_t count);
void on_loopback_error(const std::string& error);

}  // namespace corvane::system_audio
