/*
 * Turns a JSON value into recording options, or into a message naming the first field that does
 * not fit. Fields are checked in a fixed order, three required and then two optional, and the
 * options are returned only once all have passed. Keys other than these five are ignored.
 */
#include "lib/options.hpp"

#include "framework/args.hpp"

namespace corvane {

Result<StartScreenRecordingOptions> decode_start_options(const nlohmann::ordered_json& v) {
  if (!v.is_object()) return fail("expected an options record, found " + std::string(fw::args::type_name(v)));
  StartScreenRecordingOptions o;
  // Reads a required string. Only the type is checked, so an empty string passes, while null is
  // refused as a wrong type.
  auto text = [&](const char* key, std::string& out) -> Result<void> {
    auto it = v.find(key);
    if (it == v.end()) return fail(std::string("missing field `") + key + "`");
    if (!it->is_string()) return fail(std::string("field `") + key + "`: expected a string, found " +
                                      std::string(fw::args::type_name(*it)));
    out = it->get<std::string>();
    return {};
  };
  if (auto r = text("recordingId", o.recording_id); !r.ok()) return fail(r.error());
  if (auto r = text("sourceId", o.source_id); !r.ok()) return fail(r.error());
  auto audio = v.find("systemAudio");
  if (audio == v.end()) return fail("missing field `systemAudio`");
  if (!audio->is_boolean())
    return fail("field `systemAudio`: expected a boolean, found " + std::string(fw::args::type_name(*audio)));
  o.system_audio = audio->get<bool>();
  auto mic = v.find("micDeviceUid");
  // A missing key and an explicit null mean the same: the field keeps its default.
  if (mic != v.end() && !mic->is_null()) {
    if (!mic->is_string())
      return fail("field `micDeviceUid`: expected a string, found " + std::string(fw::args::type_name(*mic)));
    o.mic_device_uid = mic->get<std::string>();
  }
  auto quality = v.find("quality");
  if (quality != v.end() && !quality->is_null()) {
    if (!quality->is_string())
      return fail("field `quality`: expected a string, found " + std::string(fw::args::type_name(*quality)));
    auto q = quality->get<std::string>();
    // Spelling must match exactly; "Balanced" is refused rather than falling back to the default.
    if (q == "smaller") o.quality = RecordingQuality::Smaller;
    else if (q == "balanced") o.quality = RecordingQuality::Balanced;
    else if (q == "sharper") o.quality = RecordingQuality::Sharper;
    else return fail("field `quality`: unknown variant `" + q + "`, expected smaller, balanced or sharper");
  }
  return o;
}

}  // namespace corvane
