#include "screen_capture/system_audio/system_audio.hpp"

#include <bit>
#include <cstring>
#include <exception>
#include <vector>

#include <fmt/format.h>

#include "common/log.hpp"

namespace corvane::system_audio {

static_assert(std::endian::native == std::endian::little, "samples go out as little-endian floats");

bool SystemAudioState::capturing() {
  std::lock_guard lock(mutex_);
  return stream_ != nullptr;
}

namespace {

Result<void> start_loopback_capture(std::unique_ptr<LoopbackStream>& slot, AudioHost& host, EventSink& events) {
  auto device = host.default_output_device();
  if (!device) return fail("No output device available for loopback");
  auto config = device->default_output_config();
  if (!config) return fail("Failed to get default output config: " + config.error());
  log::info(kLogTarget, fmt::format("[SystemAudio] Starting loopback capture: {}Hz, {} channels", config->sample_rate,
                                    config->channels));
  // Sent before the stream exists, so a start that fails below has sent it.
  events.emit_all("system-audio-config", {{"sampleRate", config->sample_rate}, {"channels", config->channels}});

  EventSink* sink = &events;
  auto stream = device->build_loopback_stream(
      *config, [sink](const float* samples, std::size_t count) { on_loopback_samples(*sink, samples, count); },
      [](const std::string& error) { on_loopback_error(error); });
  if (!stream) return fail("Failed to build loopback stream: " + stream.error());
  if (auto played = (*stream)->play(); !played) {
    return fail("Failed to start loopback stream: " + played.error());  // the new stream goes here
  }
  // Only now the running capture, if any, makes way: a failed start above
  // leaves it running.
  slot = std::move(*stream);
  return {};
}

}  // namespace

Result<void> start_system_audio(SystemAudioState& state, AudioHost& host, EventSink& events) {
  std::lock_guard lock(state.mutex_);
  if (state.poisoned_) return fail("Lock failed");
  try {
    return start_loopback_capture(state.stream_, host, events);
  } catch (const std::exception& e) {
    state.poisoned_ = true;
    return fail(std::string("System audio failed unexpectedly: ") + e.what());
  } catch (...) {
    state.poisoned_ = true;
    return fail("System audio failed unexpectedly");
  }
}

Result<void> stop_system_audio(SystemAudioState& state) {
  std::lock_guard lock(state.mutex_);
  if (state.poisoned_) return fail("Lock failed");
  try {
    state.stream_.reset();
  } catch (...) {
    state.poisoned_ = true;
    return fail("System audio failed unexpectedly");
  }
  log::info(kLogTarget, "[SystemAudio] Loopback capture stopped");
  return {};
}

void on_loopback_samples(EventSink& events, const float* samples, std::size_t count) {
  if (count < kMinSamplesPerEvent) return;
  std::vector<std::uint8_t> bytes(count * sizeof(float));
  std::memcpy(bytes.data(), samples, bytes.size());
  events.emit_all_bytes("system-audio-data", std::move(bytes));
}

void on_loopback_error(const std::string& error) { log::error(kLogTarget, "[SystemAudio] Stream error: " + error); }

}  // namespace corvane::system_audio
