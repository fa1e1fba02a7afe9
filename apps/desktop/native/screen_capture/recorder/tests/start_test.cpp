#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "screen_capture/recorder/commands.hpp"
#include "screen_capture/recorder/files/tests/support.hpp"

namespace corvane::recorder {
namespace {

namespace fs = std::filesystem;
using testing::FaultyFs;
using testing::TempAppData;
using testing::write_file;

StartScreenRecordingOptions options(std::string id = "rec-1", std::string source = "monitor-1") {
  StartScreenRecordingOptions o;
  o.recording_id = std::move(id);
  o.source_id = std::move(source);
  return o;
}

class StartRecording : public ::testing::Test {
 protected:
  TempAppData app;
  FaultyFs fsys;
  ScreenRecorderState state;
  Env env{state, app.resolver(), fsys};
};

// Each row sets up one condition; the first failing check in start order wins,
// so every row also breaks the checks after its own.
TEST_F(StartRecording, ChecksRunInOrderAndEveryFailureIsOfKindFailed) {
  struct Case {
    const char* label;
    std::function<void(TempAppData&, ScreenRecorderState&)> setup;
    StartScreenRecordingOptions opts;
    std::string message;
    bool folder_created;
  };
  auto nothing = [](TempAppData&, ScreenRecorderState&) {};
  const Case cases[] = {
      {"empty id", nothing, options("", "nope"), "Invalid recording id: ", false},
      {"id with underscore", nothing, options("a_b", "nope"), "Invalid recording id: a_b", false},
      {"link at the path",
       [](TempAppData& a, ScreenRecorderState&) {
         fs::create_directories(a.recordings());
         fs::create_symlink(a.root() / "elsewhere", a.recordings() / "rec-1.mov");
       },
       options("rec-1", "nope"), "Recording path is a symlink: rec-1", true},
      {"unknown source", nothing, options("rec-1", "screen-1"), "Unrecognised capture source id: screen-1", false},
      {"session running", [](TempAppData&, ScreenRecorderState& s) { *s.session_running.lock() = true; }, options(),
       "A screen recording is already active", false},
      {"file exists",
       [](TempAppData& a, ScreenRecorderState&) {
         fs::create_directories(a.recordings());
         write_file(a.recordings() / "rec-1.mov", 1);
       },
       options(), "A recording file already exists for id rec-1", true},
      {"folder cannot be made",
       [](TempAppData& a, ScreenRecorderState&) { write_file(a.recordings(), 1); },  // a file where it should go
       options(), "Cannot create recordings dir: Not a directory", false},
      {"no engine", nothing, options(), "Native screen recording is only supported on macOS", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempAppData fresh;
    ScreenRecorderState st;
    Env e{st, fresh.resolver(), fsys};
    c.setup(fresh, st);
    st.preview_in_flight->store(4);
    auto r = start_screen_recording(e, c.opts);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), (StartRecordingError{StartRecordingErrorKind::Failed, c.message}));
    EXPECT_EQ(fs::is_directory(fresh.recordings()), c.folder_created);
    // Only a start that got past the folder resets the preview counter.
    EXPECT_EQ(st.preview_in_flight->load(), c.message == kMacOnly ? 0u : 4u);
    auto active = screen_recording_active(st);
    ASSERT_TRUE(active.ok());
    EXPECT_TRUE(active->is_null());
  }
}

TEST_F(StartRecording, MarksTheRecordingActiveOnlyInsideTheCallUnderTheCommandLock) {
  Json seen_active;
  std::string seen_elapsed;
  std::string seen_path;
  EngineStart engine = [&](const EngineRequest& req) {
    seen_active = *screen_recording_active(state);
    // The command lock is held while the engine would start.
    auto elapsed = std::async(std::launch::async, [&] { return screen_recording_elapsed_ms(state); }).get();
    seen_elapsed = elapsed.ok() ? elapsed->dump() : elapsed.error();
    seen_path = req.path.string();
    EXPECT_EQ(req.source, (CaptureSourceId{CaptureSourceId::Kind::Window, 42}));
    EXPECT_EQ(req.quality, RecordingQuality::Sharper);
    return fail(kMacOnly);
  };
  auto opts = options("rec-9", "window-42");
  opts.quality = RecordingQuality::Sharper;
  auto r = start_screen_recording(env, opts, engine);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().to_json().dump(),
            R"({"kind":"failed","message":"Native screen recording is only supported on macOS"})");
  EXPECT_EQ(seen_active, Json("rec-9"));
  EXPECT_EQ(seen_elapsed, "The recorder is busy");
  EXPECT_EQ(seen_path, (app.recordings() / "rec-9.mov").string());
  EXPECT_TRUE(screen_recording_active(state)->is_null());
  EXPECT_EQ(screen_recording_elapsed_ms(state)->dump(), "0");
}

TEST(StartOptions, DecodingFollowsTheWireRules) {
  struct Case {
    const char* json;
    const char* error;  // nullptr: decodes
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
    if (c.error) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error(), c.error);
    } else {
      ASSERT_TRUE(r.ok()) << r.error();
      EXPECT_EQ(r->quality, c.quality);
      EXPECT_FALSE(r->mic_device_uid.has_value());
    }
  }
}

class OtherRecorderCommands : public StartRecording {};

TEST_F(OtherRecorderCommands, AnswerAsNoNativeRecordingEverRuns) {
  struct Case {
    const char* name;
    std::function<Result<Json>()> call;
    const char* error;
    std::uint64_t preview_after;
  } cases[] = {
      {"finish", [&] { return finish_screen_recording(state); }, kNoRecording, 2},
      {"cancel", [&] { return cancel_screen_recording(env); }, kNoRecording, 2},
      {"pause", [&] { return pause_screen_recording(state); }, kMacOnly, 2},
      {"resume", [&] { return resume_screen_recording(state); }, kMacOnly, 2},
      {"preview on", [&] { return set_screen_recording_preview_enabled(state, true); }, kMacOnly, 0},
      {"preview off", [&] { return set_screen_recording_preview_enabled(state, false); }, kMacOnly, 0},
  };
  for (const auto& c : cases) {
    state.preview_in_flight->store(2);
    auto r = c.call();
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error(), c.error) << c.name;
    EXPECT_EQ(state.preview_in_flight->load(), c.preview_after) << c.name;
    EXPECT_FALSE(*state.session_running.lock()) << c.name;
  }
}

TEST_F(OtherRecorderCommands, AcknowledgeNeverGoesBelowZero) {
  const std::uint64_t starts[] = {0, 1, 5};
  for (auto start : starts) {
    state.preview_in_flight->store(start);
    auto r = acknowledge_preview_frame(state);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r->is_null());
    EXPECT_EQ(state.preview_in_flight->load(), start == 0 ? 0 : start - 1);
  }
}

TEST_F(OtherRecorderCommands, AcknowledgeFromManyThreadsCountsEveryFrame) {
  state.preview_in_flight->store(1000);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) (void)acknowledge_preview_frame(state);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(state.preview_in_flight->load(), 0u);
}

TEST_F(OtherRecorderCommands, ElapsedIsZeroUnlessTheCommandLockIsHeld) {
  EXPECT_EQ(screen_recording_elapsed_ms(state)->dump(), "0");
  std::optional<decltype(state.session_running)::Guard> held(state.session_running.lock());
  auto busy = std::async(std::launch::async, [&] { return screen_recording_elapsed_ms(state); }).get();
  held.reset();
  ASSERT_FALSE(busy.ok());
  EXPECT_EQ(busy.error(), "The recorder is busy");
}

TEST_F(OtherRecorderCommands, ActiveAnswersTheMarkedId) {
  set_active_recording(state, "r-2", "/x/r-2.mov");
  EXPECT_EQ(screen_recording_active(state)->dump(), "\"r-2\"");
}

}  // namespace
}  // namespace corvane::recorder
