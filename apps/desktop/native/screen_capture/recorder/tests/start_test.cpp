/*
 * Pins the texts that callers of the recorder commands receive. The first test parses JSON
 * literals, decodes them and compares either the exact error or the resulting quality. The second
 * looks up each command in the fixed answer table through mac_recorder_answer and compares its
 * payload and its failed flag.
 */
#include <gtest/gtest.h>

#include "screen_capture/recorder/commands.hpp"

namespace corvane::recorder {
namespace {

TEST(StartOptions, DecodingFollowsTheWireRules) {
  struct Case {
    const char* json;
    const char* error;  // nullptr: decodes
    // Read for decoding rows alone; the {} in error rows is a filler that happens to equal
    // Smaller.
    RecordingQuality quality;
  } cases[] = {
      {R"({"recordingId":"a","sourceId":"monitor-1","systemAudio":true})", nullptr, RecordingQuality::Balanced},
      {R"({"recordingId":"a","sourceId":"monitor-1","systemAudio":false,"quality":"smaller","extra":[1]})", nullptr,
       RecordingQuality::Smaller},
      {R"({"recordingId":"a","sourceId":"m","systemAudio":false,"micDeviceUid":null,"quality":"sharper"})", nullptr,
       RecordingQuality::Sharper},
      {R"({"recordingId":"a","sourceId":"m","systemAudio":false,"quality":"best"})",
       "unknown variant `best` of `quality`, expected one of `smaller`, `balanced`, `sharper`",
       {}},
      {R"({"recordingId":"a","sourceId":"m","systemAudio":false,"quality":null})",
       "`quality` must be a string, found null",
       {}},
      {R"({"recordingId":"a","sourceId":"m","systemAudio":false,"quality":"Balanced"})",
       "unknown variant `Balanced` of `quality`, expected one of `smaller`, `balanced`, `sharper`",
       {}},
      {R"({"sourceId":"m","systemAudio":false})", "missing field `recordingId`", {}},
      {R"({"RecordingId":"a","sourceId":"m","systemAudio":false})", "missing field `recordingId`", {}},
      {R"({"recordingId":"a","sourceId":"m"})", "missing field `systemAudio`", {}},
      {R"({"recordingId":"a","sourceId":"m","systemAudio":"true"})",
       "`systemAudio` must be a boolean, found a string",
       {}},
      {R"({"recordingId":1,"sourceId":"m","systemAudio":true})", "`recordingId` must be a string, found a number", {}},
      {R"({"recordingId":"a","sourceId":"m","systemAudio":true,"micDeviceUid":5})",
       "`micDeviceUid` must be a string or null, found a number",
       {}},
      {R"("monitor-1")", "expected an object, found a string", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto r = decode_start_options(Json::parse(c.json));
    // The whole error text is compared, so rewording a message in decode_start_options breaks this
    // test.
    if (c.error) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error(), c.error);
    } else {
      // ASSERT stops here on a failed decode, because the lines below read the value through r.
      ASSERT_TRUE(r.ok()) << r.error();
      EXPECT_EQ(r->quality, c.quality);
      // Holds for each decoding row: micDeviceUid is either left out or null there, and both must
      // end as an empty optional.
      EXPECT_FALSE(r->mic_device_uid.has_value());
    }
  }
}

// The family's answers as callers read them; every row answers once and
// parses, and a name outside the family has no row.
TEST(MacRecorderAnswers, EachCommandHasItsOneAnswer) {
  // A leading "!" stands for a row whose failed flag is set; the rest is the JSON payload. An
  // error may be an object, as for start_screen_recording, or a plain string.
  const std::pair<const char*, std::string> cases[] = {
      {"start_screen_recording",
       R"(!{"kind":"failed","message":"Native screen recording is only supported on macOS"})"},
      {"pause_screen_recording", R"(!"Native screen recording is only supported on macOS")"},
      {"resume_screen_recording", R"(!"Native screen recording is only supported on macOS")"},
      {"set_screen_recording_preview_enabled", R"(!"Native screen recording is only supported on macOS")"},
      {"finish_screen_recording", R"(!"No screen recording is active")"},
      {"cancel_screen_recording", R"(!"No screen recording is active")"},
      {"screen_recording_active", "null"},
      {"screen_recording_elapsed_ms", "0"},
      {"acknowledge_preview_frame", "null"},
      {"list_audio_input_devices", "[]"},
      {"system_audio_permission_granted", "true"},
      {"open_screen_recording_settings", "null"},
  };
  for (const auto& [command, want] : cases) {
    const auto* row = mac_recorder_answer(command);
    ASSERT_NE(row, nullptr) << command;
    // Parsing and dumping again proves that the stored text is valid JSON and evens out its
    // spacing, while ordered Json keeps the key order under test.
    EXPECT_EQ((row->failed ? "!" : "") + Json::parse(row->json).dump(), want) << command;
  }
  // Ties the list above to the table's size, so a row added to the table without a case here
  // fails.
  EXPECT_EQ(std::size(cases), kMacRecorderAnswers.size());
  // The last name ends in a space: lookup must match the whole name, without trimming.
  for (const char* other : {"screen_capture_start", "list_recording_files", "start_screen_recording "})
    EXPECT_EQ(mac_recorder_answer(other), nullptr) << other;
}

}  // namespace
}  // namespace corvane::recorder
