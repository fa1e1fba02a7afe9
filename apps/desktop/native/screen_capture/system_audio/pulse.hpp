#pragma once
// The audio layer on PulseAudio (and PipeWire's pulse server): the default
// sink is the output device and the record stream on its monitor source is
// the loopback stream.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "screen_capture/system_audio/audio_layer.hpp"

namespace corvane::system_audio {

struct PulseOptions {
  std::optional<std::string> server;  // the default server when empty
  // The whole start, from connecting to a playing stream; a server that has
  // not answered by then fails the start.
  std::chrono::milliseconds start_timeout{2000};
};

std::unique_ptr<AudioHost> make_pulse_audio_host(PulseOptions options = {});

}  // namespace corvane::system_audio
