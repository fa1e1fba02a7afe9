#pragma once
// The options record of start_screen_recording, decoded strictly.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/result.hpp"

namespace corvane {

enum class RecordingQuality { Smaller, Balanced, Sharper };

struct StartScreenRecordingOptions {
  std::string recording_id;
  std::string source_id;
  bool system_audio = false;
  std::optional<std::string> mic_device_uid;
  RecordingQuality quality = RecordingQuality::Balanced;
};

// `value` is the JSON of the argument; failures say what is wrong with it.
Result<StartScreenRecordingOptions> decode_start_options(const nlohmann::ordered_json& value);

}  // namespace corvane
