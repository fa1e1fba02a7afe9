#include "screen_capture/recorder/types.hpp"

#include <ostream>

namespace corvane::recorder {

std::string_view to_string(RecordingQuality q) {
  switch (q) {
    case RecordingQuality::Smaller:
      return "smaller";
    case RecordingQuality::Balanced:
      return "balanced";
    case RecordingQuality::Sharper:
      return "sharper";
  }
  return "balanced";
}

std::string_view to_string(StartRecordingErrorKind k) {
  switch (k) {
    case StartRecordingErrorKind::Permission:
      return "permission";
    case StartRecordingErrorKind::SourceNotFound:
      return "sourceNotFound";
    case StartRecordingErrorKind::LowDisk:
      return "lowDisk";
    case StartRecordingErrorKind::Failed:
      return "failed";
  }
  return "failed";
}

void PrintTo(const StartRecordingError& e, std::ostream* os) { *os << e.to_json().dump(); }

Json StartRecordingError::to_json() const {
  Json out = Json::object();
  out["kind"] = to_string(kind);
  out["message"] = message;
  return out;
}

namespace {

template <class J>
const char* json_type_name(const J& v) {
  if (v.is_null()) return "null";
  if (v.is_boolean()) return "a boolean";
  if (v.is_number()) return "a number";
  if (v.is_string()) return "a string";
  if (v.is_array()) return "an array";
  return "an object";
}

template <class J>
Result<StartScreenRecordingOptions> decode(const J& value) {
  if (!value.is_object()) return fail(std::string("expected an object, found ") + json_type_name(value));
  StartScreenRecordingOptions out;
  auto required_string = [&](const char* key, std::string& into) -> Result<void> {
    auto it = value.find(key);
    if (it == value.end()) return fail(std::string("missing field `") + key + "`");
    if (!it->is_string()) return fail(std::string("`") + key + "` must be a string, found " + json_type_name(*it));
    into = it->template get<std::string>();
    return {};
  };
  if (auto r = required_string("recordingId", out.recording_id); !r) return fail(r.error());
  if (auto r = required_string("sourceId", out.source_id); !r) return fail(r.error());

  auto audio = value.find("systemAudio");
  if (audio == value.end()) return fail("missing field `systemAudio`");
  if (!audio->is_boolean())
    return fail(std::string("`systemAudio` must be a boolean, found ") + json_type_name(*audio));
  out.system_audio = audio->template get<bool>();

  if (auto mic = value.find("micDeviceUid"); mic != value.end() && !mic->is_null()) {
    if (!mic->is_string())
      return fail(std::string("`micDeviceUid` must be a string or null, found ") + json_type_name(*mic));
    out.mic_device_uid = mic->template get<std::string>();
  }

  if (auto q = value.find("quality"); q != value.end()) {
    if (!q->is_string()) return fail(std::string("`quality` must be a string, found ") + json_type_name(*q));
    const auto text = q->template get<std::string>();
    if (text == "smaller") {
      out.quality = RecordingQuality::Smaller;
    } else if (text == "balanced") {
      out.quality = RecordingQuality::Balanced;
    } else if (text == "sharper") {
      out.quality = RecordingQuality::Sharper;
    } else {
      return fail("unknown variant `" + text + "` of `quality`, expected one of `smaller`, `balanced`, `sharper`");
    }
  }
  return out;
}

}  // namespace

Result<StartScreenRecordingOptions> decode_start_options(const Json& value) { return decode(value); }

std::optional<CaptureSourceId> parse_capture_source_id(std::string_view text) {
  CaptureSourceId id{CaptureSourceId::Kind::Monitor, 0};
  std::string_view rest;
  if (text.starts_with("monitor-")) {
    rest = text.substr(8);
  } else if (text.starts_with("window-")) {
    id.kind = CaptureSourceId::Kind::Window;
    rest = text.substr(7);
  } else if (text.starts_with("portal-")) {
    id.kind = CaptureSourceId::Kind::Portal;
    rest = text.substr(7);
  } else {
    return std::nullopt;
  }
  if (rest.starts_with('+')) rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    if (n > 0xFFFF'FFFFull) return std::nullopt;  // refused, never wrapped
  }
  id.n = static_cast<std::uint32_t>(n);
  return id;
}

}  // namespace corvane::recorder
