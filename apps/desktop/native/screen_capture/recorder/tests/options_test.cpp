/*
 * Checks how decode_start_options turns a JSON record into StartScreenRecordingOptions. One test
 * reads back a minimal and a full record; the other derives malformed records from one good base
 * and expects a refusal for each.
 */
#include <gtest/gtest.h>

#include "screen_capture/recorder/types.hpp"

namespace corvane::recorder {
namespace {
using json = nlohmann::ordered_json;

TEST(StartOptions, DecodesTheRecordWithDefaults) {
  auto o = decode_start_options({{"recordingId", "r-1"}, {"sourceId", "window-5"}, {"systemAudio", false}});
  ASSERT_TRUE(o.ok());
  EXPECT_EQ(o->recording_id, "r-1");
  EXPECT_EQ(o->source_id, "window-5");
  EXPECT_FALSE(o->system_audio);
  // Leaving out micDeviceUid gives an empty optional, and leaving out quality gives Balanced;
  // neither is an error.
  EXPECT_FALSE(o->mic_device_uid);
  EXPECT_EQ(o->quality, RecordingQuality::Balanced);

  auto full = decode_start_options({{"recordingId", "r"},
                                    {"sourceId", "s"},
                                    {"systemAudio", true},
                                    {"micDeviceUid", "mic"},
                                    {"quality", "sharper"}});
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(full->mic_device_uid, "mic");
  EXPECT_EQ(full->quality, RecordingQuality::Sharper);
}

TEST(StartOptions, RefusesMalformedRecords) {
  const json base = {{"recordingId", "r"}, {"sourceId", "s"}, {"systemAudio", true}};
  // Both helpers work on a copy of base, so each bad record differs from a valid one in a single
  // key.
  auto with = [&](const char* key, json value) {
    json j = base;
    j[key] = std::move(value);
    return j;
  };
  auto without = [&](const char* key) {
    json j = base;
    j.erase(key);
    return j;
  };
  for (const json& bad : {json("options"), json(nullptr), json::array(), without("recordingId"), without("sourceId"),
                          without("systemAudio"), with("systemAudio", "true"), with("recordingId", 7),
                          with("quality", "best"), with("quality", 1), with("micDeviceUid", false)}) {
    // The dumped record names the failing case, since the cases share this one line.
    EXPECT_FALSE(decode_start_options(bad).ok()) << bad.dump();
  }
}

}  // namespace
}  // namespace corvane::recorder
