#pragma once
// Wire types of the recorder commands. Records keep their field order on the
// wire, hence ordered_json.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.hpp"

namespace corvane::recorder {

using Json = nlohmann::ordered_json;

inline constexpr const char* kLogTarget = "app_lib::screen_capture::recorder";
inline constexpr const char* kMacOnly = "Native screen recording is only supported on macOS";

enum class RecordingQuality { Smaller, Balanced, Sharper };
std::string_view to_string(RecordingQuality q);

struct StartScreenRecordingOptions {
  std::string recording_id;
  std::string source_id;
  bool system_audio = false;
  std::optional<std::string> mic_device_uid;
  RecordingQuality quality = RecordingQuality::Balanced;
};

// Decodes the `options` argument. The error text says what is wrong with it
// ("missing field `recordingId`"); the dispatcher wraps it in its
// invalid-argument failure.
Result<StartScreenRecordingOptions> decode_start_options(const Json& value);

enum class StartRecordingErrorKind { Permission, SourceNotFound, LowDisk, Failed };
std::string_view to_string(StartRecordingErrorKind k);

struct StartRecordingError {
  StartRecordingErrorKind kind = StartRecordingErrorKind::Failed;
  std::string message;
  Json to_json() const;  // {kind, message}
  bool operator==(const StartRecordingError&) const = default;
};
void PrintTo(const StartRecordingError& e, std::ostream* os);  // readable test failures

struct CaptureSourceId {
  enum class Kind { Monitor, Window, Portal } kind;
  std::uint32_t n;
  bool operator==(const CaptureSourceId&) const = default;
};

// "monitor-<n>", "window-<n>" or "portal-<n>" (a screen the desktop
// shares), n a decimal u32 with an optional single "+";
// nothing else, and no wrapping past 4,294,967,295.
std::optional<CaptureSourceId> parse_capture_source_id(std::string_view text);

}  // namespace corvane::recorder
