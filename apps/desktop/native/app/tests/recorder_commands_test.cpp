// The recorder, recordings-folder, capture and system-audio commands through
// the dispatcher: argument decoding, the answers' wire forms, raw bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "app/commands.hpp"
#include "app/tests/fixture.hpp"

namespace corvane {
namespace {
using fw::Answer;
using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// Starts the application with a data folder inside the test's own directory, so the recording
// commands work on files the test controls and never on the user's.
class RecorderCommands : public testing::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    // Copied into a string at once, since the pointer from getenv may no longer hold after setenv.
    if (const char* old = std::getenv("XDG_DATA_HOME")) saved_ = old;
    // Set before start(), so the application never sees the user's own data folder.
    setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    start();
  }
  void TearDown() override {
    if (saved_) {
      setenv("XDG_DATA_HOME", saved_->c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
    AppFixture::TearDown();
  }
  fs::path recordings() const { return dir_ / "data" / "com.corvane.desktop" / "recordings"; }
  // Makes the folder on demand. A test that never calls this can therefore check that a command
  // did not create it. The stream is a temporary and closes at the end of the statement, so the
  // bytes are in the file before the next command reads it.
  void write(const std::string& name, const std::string& bytes) {
    fs::create_directories(recordings());
    std::ofstream(recordings() / name, std::ios::binary) << bytes;
  }

  std::optional<std::string> saved_;
};

// The guard runs once, in front of the module call: from any other window a
// guarded command answers the guard's text and its module does nothing.
TEST_F(RecorderCommands, FromAnotherWindowGuardedCommandsAnswerTheGuardAndTouchNothing) {
  // good_args names rec-1 for delete_recording_file, and delete_all_recording_files would take the
  // file too, so it would be gone if either had run.
  write("rec-1.mov", "abcd");
  auto& state = app_->state<ScreenRecorderState>();
  auto& flag = app_->state<RecordingActivity>().active;
  testing::SilentXServer x;  // a listing that ran would connect to it
  ASSERT_TRUE(x.ok());
  for (std::string label : {"panel-s1-transcript", "Main", "main ", "main-2", ""}) {
    for (const auto& c : command_table()) {
      if (!c.guarded) continue;
      SCOPED_TRACE(std::string(c.name) + " from '" + label + "'");
      Answer a = call(std::string(c.name), testing::good_args(c.name), label);
      ASSERT_FALSE(a.ok());
      if (c.failure_records) {
        EXPECT_EQ(a.value(), (json{{"kind", "failed"}, {"message", testing::guard_text(label)}}));
      } else {
        EXPECT_EQ(a.value(), json(testing::guard_text(label)));
      }
    }
  }
  EXPECT_TRUE(fs::exists(recordings() / "rec-1.mov"));
  EXPECT_FALSE(fs::exists(recordings() / "rec-1.mov.tmp"));
  // No recording id was entered as being written, so no start got as far as claiming one.
  EXPECT_TRUE(state.writing.lock()->empty());
  // good_args sends true for set_recording_active, so a call that got through would have turned
  // the flag on.
  EXPECT_FALSE(flag.load());
  EXPECT_FALSE(x.connected()) << "a capture listing ran";
}

// Valid options without a quality: leaving it out is accepted, while an explicit null is not, as
// the start test below shows.
const json kOptions = {{"recordingId", "rec-1"}, {"sourceId", "monitor-1"}, {"systemAudio", true}};

// The steps build on each other: the file written first is listed, read, probed, passed over by
// the sweep and finally deleted.
TEST_F(RecorderCommands, FolderCommandsAnswerTheirRecordsAndRawBytes) {
  write("rec-1.mov", "0123456789abcdef");
  // Does not count as a recording, so the list below has a single entry.
  write("notes.txt", "x");

  Answer list = call("list_recording_files", json::object());
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list.value().size(), 1u);
  std::vector<std::string> keys;
  // The JSON type keeps the order of insertion, so this compares the order of the fields as well
  // as their names.
  for (auto it = list.value()[0].begin(); it != list.value()[0].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"recordingId", "fileSizeBytes", "modifiedMs"}));
  EXPECT_EQ(list.value()[0]["fileSizeBytes"], 16);

  // Offset 4 and length 6 give bytes 4 to 9 of the sixteen, "456789". They come back as raw bytes
  // and not as JSON, hence the check of the answer's kind.
  Answer chunk = call("read_recording_chunk", {{"recordingId", "rec-1"}, {"offset", 4}, {"length", 6}});
  ASSERT_TRUE(chunk.ok());
  ASSERT_EQ(chunk.kind(), Answer::Kind::Bytes);
  EXPECT_EQ(std::string(chunk.data().begin(), chunk.data().end()), "456789");

  // An unknown duration is an explicit null and not a missing field, and the size is still given.
  EXPECT_EQ(call("probe_recording", {{"recordingId", "rec-1"}, {"skipDuration", false}}).value().dump(),
            R"({"durationMs":null,"fileSizeBytes":16})");
  EXPECT_EQ(call("probe_recording", {{"recordingId", "gone"}, {"skipDuration", true}}).value(),
            json("RECORDING_NOT_FOUND"));
  // An id with a slash is refused for its form, with another text than an id whose file is
  // missing.
  EXPECT_EQ(call("read_recording_chunk", {{"recordingId", "a/b"}, {"offset", 0}, {"length", 1}}).value(),
            json("Invalid recording id: a/b"));

  json keep = json::array();
  // 1001 ids are one more than the limit, and the whole call is refused rather than the list cut
  // short.
  for (int i = 0; i < 1001; ++i) keep.push_back("k" + std::to_string(i));
  EXPECT_EQ(call("sweep_stale_recordings", {{"keepRecordingIds", keep}}).value(),
            json("Too many recording ids to keep: 1001 (the limit is 1000)"));
  // Nothing is kept by name here, yet the answer is 0: the file written a moment ago does not
  // count as stale.
  EXPECT_EQ(call("sweep_stale_recordings", {{"keepRecordingIds", json::array()}}).value(), json(0));

  EXPECT_EQ(call("delete_recording_file", {{"recordingId", "rec-1"}}).value(), json(nullptr));
  EXPECT_FALSE(fs::exists(recordings() / "rec-1.mov"));
  EXPECT_EQ(call("delete_all_recording_files", json::object()).value().dump(), R"({"deferredRecordingIds":[]})");
  EXPECT_EQ(call("list_audio_input_devices", json::object()).value(), json::array());
}

// The refusal must leave no trace, so the test goes on to look at the folder and at every command
// that reports or steers a recording.
TEST_F(RecorderCommands, StartAnswersARecordAndLeavesNothingActive) {
  Answer start = call("start_screen_recording", {{"options", kOptions}, {"preview", "__CHANNEL__:3"}});
  ASSERT_FALSE(start.ok());
  EXPECT_EQ(start.value().dump(),
            R"({"kind":"failed","message":"Native screen recording is only supported on macOS"})");
  // Nothing in this test writes a file, so an existing folder would mean that the refused start
  // had made it.
  EXPECT_FALSE(fs::exists(recordings()));
  // The idle answers: null for the active recording and 0 for the elapsed time, neither of them a
  // failure.
  EXPECT_EQ(call("screen_recording_active", json::object()).value(), json(nullptr));
  EXPECT_EQ(call("screen_recording_elapsed_ms", json::object()).value(), json(0));

  // Any well-formed start gets the same record: no recorder of this family runs here.
  json other = kOptions;
  other["sourceId"] = "screen-1";
  EXPECT_EQ(call("start_screen_recording", {{"options", other}, {"preview", "__CHANNEL__:3"}}).value(), start.value());

  // A null quality fails in decoding, as plain text naming the argument.
  json null_quality = kOptions;
  null_quality["quality"] = nullptr;
  Answer decoded = call("start_screen_recording", {{"options", null_quality}, {"preview", "__CHANNEL__:3"}});
  ASSERT_TRUE(decoded.value().is_string());
  EXPECT_NE(decoded.value().get<std::string>().find("`options`"), std::string::npos);

  // Finish and cancel report that nothing is active, while pause and resume report the platform.
  // The texts differ on purpose of the checks and cannot be merged into one loop.
  for (const char* name : {"finish_screen_recording", "cancel_screen_recording"}) {
    EXPECT_EQ(call(name, json::object()).value(), json("No screen recording is active")) << name;
  }
  for (const char* name : {"pause_screen_recording", "resume_screen_recording"}) {
    EXPECT_EQ(call(name, json::object()).value(), json("Native screen recording is only supported on macOS"));
  }
  EXPECT_EQ(call("set_screen_recording_preview_enabled", {{"enabled", true}}).value(),
            json("Native screen recording is only supported on macOS"));
  // Acknowledging a frame succeeds with no recording running.
  EXPECT_EQ(call("acknowledge_preview_frame", json::object()).value(), json(nullptr));
}

TEST_F(RecorderCommands, SystemAudioAnswersAnyWindow) {
  // With or without an audio server here, never the guard's text.
  Answer started = call("start_system_audio", json::object(), "panel-s-p");
  // Whether the start works depends on the sound output of the machine, so both outcomes are
  // allowed, but a failure must have exactly this text.
  if (!started.ok()) {
    EXPECT_EQ(started.value(), json("No output device available for loopback"));
  }
  EXPECT_EQ(call("stop_system_audio", json::object(), "panel-s-p").value(), json(nullptr));
  // By now nothing is left to stop, and stopping again still answers null.
  EXPECT_EQ(call("stop_system_audio", json::object(), "main").value(), json(nullptr));
}

TEST_F(RecorderCommands, CaptureSourcesAnswerAListOrAWholeListFailure) {
  Answer a = call("list_capture_sources", json::object());
  // The outcome depends on the display of the machine. What is fixed is the form: a list, possibly
  // empty, or one text for the whole failure.
  if (a.ok()) {
    ASSERT_TRUE(a.value().is_array());
    if (!a.value().empty()) {
      // rfind with position 0 can match only at the very start, so this asks whether the name
      // begins with "Screen 1".
      EXPECT_EQ(a.value()[0]["name"].get<std::string>().rfind("Screen 1", 0), 0u);
    }
  } else {
    EXPECT_EQ(a.value().get<std::string>().rfind("Failed to list monitors: ", 0), 0u);
  }
}

}  // namespace
}  // namespace corvane
