/*
 * Converts the recorder's wire types to and from their text forms. decode_start_options checks a
 * JSON record field by field and stops at the first error, to_json writes a start error back out,
 * and parse_capture_source_id splits a source id into kind and number. The quality names are
 * spelled both in to_string and in the decoder, so a change to one needs the other.
 */
#include "screen_capture/recorder/types.hpp"

#include <ostream>

#include "common/args.hpp"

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
  // Reached just for a value outside the enumerators; it falls back to the same quality the
  // options default to.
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
  // Insertion order is output order in ordered Json, so kind has to be set before message.
  out["kind"] = to_string(kind);
  out["message"] = message;
  return out;
}

Result<StartScreenRecordingOptions> decode_start_options(const Json& value) {
  const args::Fields f(value, args::Style::Options);
  // A value that is not an object is refused before any field is looked up.
  if (auto ok = f.object(); !ok) return fail(ok.error());
  StartScreenRecordingOptions out;
  // Fields are checked in a fixed order and the first bad one decides the error: a record lacking
  // both recordingId and systemAudio reports recordingId. Unknown keys are ignored.
  auto id = f.string("recordingId");
  if (!id) return fail(id.error());
  auto source = f.string("sourceId");
  if (!source) return fail(source.error());
  auto audio = f.boolean("systemAudio");
  if (!audio) return fail(audio.error());
  auto mic = f.optional_string("micDeviceUid");
  if (!mic) return fail(mic.error());
  out.recording_id = *id;
  out.source_id = *source;
  out.system_audio = *audio;
  out.mic_device_uid = *mic;
  // Tests for presence, not for a usable value: an absent quality keeps Balanced, while an
  // explicit null goes on to f.string and is refused.
  if (f.find("quality")) {
    auto text = f.string("quality");
    if (!text) return fail(text.error());
    if (*text == "smaller") {
      out.quality = RecordingQuality::Smaller;
    } else if (*text == "balanced") {
      out.quality = RecordingQuality::Balanced;
    } else if (*text == "sharper") {
      out.quality = RecordingQuality::Sharper;
    } else {
      return fail("unknown variant `" + *text + "` of `quality`, expected one of `smaller`, `balanced`, `sharper`");
    }
  }
  return out;
}

std::optional<CaptureSourceId> parse_capture_source_id(std::string_view text) {
  CaptureSourceId id{CaptureSourceId::Kind::Monitor, 0};
  std::string_view rest;
  if (text.starts_with("monitor-")) {
    // 8 is the length of "monitor-"; the two prefixes below have 7 characters.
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
  // Checked after the sign is removed, so it refuses both "monitor-" and "monitor-+".
  if (rest.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    // Tested after every digit, so n is at most 4294967295 before the next step and n * 10 + 9
    // fits easily in 64 bits. Leading zeros keep n at 0 and may be of any length.
    if (n > 0xFFFF'FFFFull) return std::nullopt;  // refused, never wrapped
  }
  id.n = static_cast<std::uint32_t>(n);
  return id;
}

}  // namespace corvane::recorder
