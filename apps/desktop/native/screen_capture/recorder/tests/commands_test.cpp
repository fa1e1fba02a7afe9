/*
 * Runs the recording-file commands against real files in a temporary folder and checks their exact
 * JSON and error texts. Each test gets a fresh fixture, puts files in the recordings folder, and
 * marks a recording busy by adding its id to the writing or finalizing map, with no recorder
 * running. Env ties that state, the folder resolver and the faulty file system together, so a test
 * changes the state or plants a fault and then calls the command. Error texts are compared whole,
 * so a changed wording fails here.
 */
#include "screen_capture/recorder/commands.hpp"

#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "screen_capture/recorder/files/tests/support.hpp"

namespace corvane::recorder {
namespace {

namespace fs = std::filesystem;
using testing::FaultyFs;
using testing::LogCapture;
using testing::pattern_byte;
using testing::set_mtime;
using testing::TempAppData;
using testing::write_file;

class FileCommands : public ::testing::Test {
 protected:
  fs::path dir() const { return app.recordings(); }
  // Creates the recordings folder on first use, so a test that never calls this starts without
  // one.
  fs::path file(const std::string& name, std::uint64_t size = 4) {
    fs::create_directories(dir());
    write_file(dir() / name, size);
    return dir() / name;
  }

  TempAppData app;
  FaultyFs fsys;
  ScreenRecorderState state;
  // Must stay last: members are initialised in declaration order, and this one is built from the
  // three above.
  Env env{state, app.resolver(), fsys};
};

TEST_F(FileCommands, ListAnswersRecordsInWireOrderAndSkipsTheActiveFile) {
  // The time is 1,700,000,000 s plus 5,000,000 ns, which is 5 ms, so modifiedMs must be
  // 1700000000005. A result cut to whole seconds would end in 000.
  set_mtime(file("rec-1.mov", 12), 1'700'000'000, 5'000'000);
  file("rec-2.mov");
  // rec-2.mov is really on disk, so its absence from the answer comes from this entry alone.
  state.writing.lock()->insert_or_assign("rec-2", WritingFile{dir() / "rec-2.mov", 0});
  auto r = list_recording_files(env);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->dump(), R"([{"recordingId":"rec-1","fileSizeBytes":12,"modifiedMs":1700000000005}])");
}

TEST_F(FileCommands, ListWithoutFolderIsEmptyAndWithoutAppDataFails) {
  auto empty = list_recording_files(env);
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->dump(), "[]");
  // The resolver itself fails here, unlike the case above, where it succeeds and the folder is
  // merely absent.
  Env lost{state, []() -> Result<fs::path> { return fail("no home"); }, fsys};
  auto r = list_recording_files(lost);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Cannot resolve app data dir: no home");
}

TEST_F(FileCommands, ReadAnswersAtMost16MiBAndStopsAtTheEnd) {
  const std::uint64_t size = 40'000'000;
  file("big.mov", size);
  // An offset at or past the end answers no bytes and is not an error. Otherwise the answer is the
  // smallest of the requested length, 16 MiB (16,777,216) and what is left: from 30,000,000 in a
  // file of 40,000,000 that is 10,000,000.
  struct Case {
    std::uint64_t offset, length, expected;
  } cases[] = {
      {0, 0, 0},
      {size, 10, 0},
      {size + 1, 10, 0},
      {size + 1'000'000'000, 10, 0},
      {0, 100'000'000, 16'777'216},
      {30'000'000, 100'000'000, 10'000'000},
      {39'999'990, 5, 5},
      {1000, 16, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.length));
    auto r = read_recording_chunk(env, "big", c.offset, c.length);
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_EQ(r->size(), c.expected);
    // write_file puts the pattern in the first 65,536 bytes only, so later offsets are checked by
    // size alone.
    if (c.expected && c.offset < 65536) {
      for (std::size_t i = 0; i < std::min<std::size_t>(r->size(), 64); ++i) {
        ASSERT_EQ((*r)[i], pattern_byte(c.offset + i)) << i;
      }
    }
  }
}

TEST_F(FileCommands, ReadFailures) {
  fs::create_directories(dir());
  // A directory can be opened for reading but not read, which is why this case expects the read
  // error and not the open error.
  fs::create_directory(dir() / "folder.mov");
  write_file(app.root() / "secret", 8);
  struct Case {
    std::string id;
    std::uint64_t offset;
    std::string error;
  } cases[] = {
      {"missing", 0, "Cannot open recording file: No such file or directory"},
      {"folder", 0, "Cannot read recording file: Is a directory"},
      {"bad id", 0, "Invalid recording id: bad id"},
      {"linked", 0, "Recording path is a symlink: linked"},
  };
  // The link's target exists and is readable, so the refusal is due to the link itself and not to
  // a failed open.
  fs::create_symlink(app.root() / "secret", dir() / "linked.mov");
  for (const auto& c : cases) {
    auto r = read_recording_chunk(env, c.id, c.offset, 4);
    ASSERT_FALSE(r.ok()) << c.id;
    EXPECT_EQ(r.error(), c.error);
  }
  // 2^63 does not fit a file offset; refused by the seek, not wrapped.
  file("small.mov", 8);
  auto huge = read_recording_chunk(env, "small", 1ull << 63, 4);
  ASSERT_FALSE(huge.ok());
  EXPECT_EQ(huge.error(), "Cannot seek recording file: Invalid argument");
}

TEST_F(FileCommands, ReadAndProbeRefuseABusyRecordingBeforeCheckingItsId) {
  // An id the rule refuses shows that the busy check comes first. A file
  // being written is read up to its whole part, so only the probe refuses it.
  state.writing.lock()->insert_or_assign("not valid", WritingFile{dir() / "x.webm", 0});
  // The underscore breaks the id rule too, so getting the finalizing error from both commands
  // shows that this check precedes the id check.
  state.finalizing->entries.lock()->emplace("fin_1", 0);
  struct Case {
    const char* id;
    const char* error;
    bool read_refused;
  } cases[] = {{"not valid", "Recording is still being written or finalized", false},
               {"fin_1", "The recording is still finalizing", true}};
  for (const auto& c : cases) {
    auto read = read_recording_chunk(env, c.id, 0, 1);
    ASSERT_FALSE(read.ok());
    // For the recording being written, the read gets past the busy state and stops at the id rule,
    // so it expects the id error where the probe expects the busy one.
    EXPECT_EQ(read.error(), c.read_refused ? std::string(c.error) : "Invalid recording id: " + std::string(c.id));
    auto probe = probe_recording(env, c.id, false);
    ASSERT_FALSE(probe.ok());
    EXPECT_EQ(probe.error(), c.error);
  }
}

TEST_F(FileCommands, ProbeAnswersSizeAndBothDurationForms) {
  file("p.mov", 1234);
  // The last argument picks the duration form: true answers 0 and false answers null, while the
  // size is reported either way.
  auto skipped = probe_recording(env, "p", true);
  ASSERT_TRUE(skipped.ok());
  EXPECT_EQ(skipped->dump(), R"({"durationMs":0,"fileSizeBytes":1234})");
  auto full = probe_recording(env, "p", false);
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(full->dump(), R"({"durationMs":null,"fileSizeBytes":1234})");
  auto missing = probe_recording(env, "q", true);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "RECORDING_NOT_FOUND");
}

TEST_F(FileCommands, DeleteOne) {
  file("a.mov");
  file("act.mov");
  file("locked.mov");
  state.writing.lock()->insert_or_assign("act", WritingFile{dir() / "act.mov", 0});
  state.finalizing->entries.lock()->emplace("a", 0);
  fsys.fail_remove(dir() / "locked.mov", EBUSY);

  // The ids cover a file being written, one still finalizing, a removal that fails, a file that
  // does not exist and a malformed id. Deleting a missing file counts as success and answers null,
  // so a repeated delete is harmless.
  struct Case {
    const char* id;
    const char* error;  // nullptr: answers null
  } cases[] = {
      {"act", "Recording is still being written or finalized"},
      {"a", "The recording is still finalizing"},
      {"locked", "Cannot delete recording file: Device or resource busy"},
      {"nothing-here", nullptr},
      {"a.b", "Invalid recording id: a.b"},
  };
  for (const auto& c : cases) {
    auto r = delete_recording_file(env, c.id);
    if (c.error) {
      ASSERT_FALSE(r.ok()) << c.id;
      EXPECT_EQ(r.error(), c.error);
    } else {
      ASSERT_TRUE(r.ok()) << r.error();
      EXPECT_TRUE(r->is_null());
    }
  }
  EXPECT_TRUE(fs::exists(dir() / "a.mov"));
  EXPECT_TRUE(fs::exists(dir() / "act.mov"));
  // Clearing the map is the only change before the second attempt, so the earlier refusal of "a"
  // is shown to come from its finalizing entry.
  state.finalizing->entries.lock()->clear();
  ASSERT_TRUE(delete_recording_file(env, "a").ok());
  EXPECT_FALSE(fs::exists(dir() / "a.mov"));
}

TEST_F(FileCommands, DeleteOneChecksTheIdBeforeTakingAnyLock) {
  // The optional allows the lock to be released before the end of the scope. A command stuck on it
  // could otherwise never finish, and both get() and the destructor of a std::async future wait
  // for it.
  std::optional<std::lock_guard<std::mutex>> held(std::in_place, state.claims);
  auto answer = std::async(std::launch::async, [&] { return delete_recording_file(env, "bad_id"); });
  // Would wait on the held lock if it were taken before the id check.
  const bool answered_while_held = answer.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  held.reset();
  EXPECT_TRUE(answered_while_held);
  auto r = answer.get();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Invalid recording id: bad_id");
}

TEST_F(FileCommands, DeleteAllReportsTheActiveRecordingOnce) {
  file("a.mov");
  file("act.mov");
  file("stuck.mov");
  // With no code given, the planted fault is EBUSY. The sweep of the folder must carry on past it
  // and report the id as deferred instead of failing as a whole.
  fsys.fail_remove(dir() / "stuck.mov");
  state.writing.lock()->insert_or_assign("act", WritingFile{dir() / "act.mov", 0});
  auto r = delete_all_recording_files(env);
  ASSERT_TRUE(r.ok()) << r.error();
  auto ids = (*r)["deferredRecordingIds"].get<std::vector<std::string>>();
  // Sorted so that the test does not depend on the order in which the ids are reported.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"act", "stuck"}));
  EXPECT_FALSE(fs::exists(dir() / "a.mov"));

  fs::remove_all(dir());
  state.writing.lock()->clear();
  auto none = delete_all_recording_files(env);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none->dump(), R"({"deferredRecordingIds":[]})");

  // The folder is created again so that the planted EIO is met on an existing folder; a missing
  // one is the empty success just checked.
  fs::create_directories(dir());
  fsys.fail_list(dir(), EIO);
  auto unreadable = delete_all_recording_files(env);
  ASSERT_FALSE(unreadable.ok());
  EXPECT_EQ(unreadable.error(), "Could not read the recordings directory: Input/output error");
}

TEST_F(FileCommands, SweepAllowsAThousandKeptIdsAndRefusesMore) {
  // One second after the epoch makes both files old enough to be swept, so only the keep list can
  // save kept-7.mov.
  set_mtime(file("old.mov"), 1);
  set_mtime(file("kept-7.mov"), 1);
  std::vector<std::string> keep;
  // Gives kept-0 to kept-1000, which is 1001 ids, one over the limit. The pop_back below drops
  // kept-1000 and leaves exactly 1000, with kept-7 still among them.
  for (int i = 0; i < 1001; ++i) keep.push_back("kept-" + std::to_string(i));

  LogCapture logs;
  auto refused = sweep_stale_recordings(env, keep);
  ASSERT_FALSE(refused.ok());
  const std::string message = "Too many recording ids to keep: 1001 (the limit is 1000)";
  EXPECT_EQ(refused.error(), message);
  EXPECT_TRUE(logs.has(log::Level::Error, "[ScreenRecorder] refusing the stale sweep: " + message));
  EXPECT_EQ(logs.lines().at(0).target, "app_lib::screen_capture::recorder");
  // A refused sweep must delete nothing, not even a stale file that no id protects.
  EXPECT_TRUE(fs::exists(dir() / "old.mov"));

  keep.pop_back();
  auto swept = sweep_stale_recordings(env, keep);
  ASSERT_TRUE(swept.ok()) << swept.error();
  // The answer is the number of files removed: old.mov and nothing else.
  EXPECT_EQ(swept->dump(), "1");
  EXPECT_FALSE(fs::exists(dir() / "old.mov"));
  EXPECT_TRUE(fs::exists(dir() / "kept-7.mov"));
}

TEST_F(FileCommands, AudioInputDevicesAreAnEmptyList) {
  const auto* r = mac_recorder_answer("list_audio_input_devices");
  // Stops the test here on null, since the next lines dereference the pointer.
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(r->failed);
  // Parsing and dumping again makes the comparison independent of spacing in the stored text.
  EXPECT_EQ(Json::parse(r->json).dump(), "[]");
}

}  // namespace
}  // namespace corvane::recorder
