/*
 * Exercises id validation, path lookup, claims and the three folder scans, mostly on real files in
 * a temporary folder. FaultyFs stands between the code and the disk to count calls and to make
 * chosen listings or removals fail. The scan tests share a fixture that creates the recordings
 * folder first, and pass the busy paths explicitly. Where exact file ages matter, they also pass a
 * fixed time in place of the current one.
 */
#include "screen_capture/recorder/files/files.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "screen_capture/recorder/files/tests/support.hpp"

namespace corvane::recorder::files {
namespace {

namespace fs = std::filesystem;
using testing::FaultyFs;
using testing::set_mtime;
using testing::TempAppData;
using testing::write_file;

struct IdCase {
  std::string id;
  bool valid;
};

TEST(RecordingId, AcceptsOnlyOneTo80AsciiLettersDigitsAndHyphens) {
  // The 80 and 81 byte strings sit on both sides of the limit. The last case gives its length
  // explicitly, because a string built from the bare literal would stop at the NUL and become the
  // valid id "a".
  const IdCase cases[] = {
      {std::string(80, 'a'), true},
      {"Ab-09-zZ", true},
      {"-", true},
      {std::string(81, 'a'), false},
      {"", false},
      {"a_b", false},
      {"_", false},
      {".", false},
      {"a.b", false},
      {" ", false},
      {"ab ", false},
      {"\xC3\xA9", false},  // é
      {"caf\xC3\xA9", false},
      {"../x", false},
      {std::string("a\0b", 3), false},
  };
  TempAppData app;
  FaultyFs fsys;
  ScreenRecorderState state;
  Env env{state, app.resolver(), fsys};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(is_valid_recording_id(c.id), c.valid);
    auto path = recording_path(env, c.id);
    // A valid id succeeds although no file was made, because the lookup does not require one.
    EXPECT_EQ(path.ok(), c.valid);
    if (!c.valid) {
      EXPECT_EQ(path.error(), "Invalid recording id: " + c.id);
    }
  }
}

// The resolver records whether it ran and the file system counts its calls, so this pins the order
// in recording_paths: the id check comes before the folder is resolved and before the disk is
// asked about anything.
TEST(RecordingPath, InvalidIdNeverReachesTheFileSystem) {
  FaultyFs fsys;
  ScreenRecorderState state;
  bool resolved = false;
  Env env{state,
          [&]() -> Result<fs::path> {
            resolved = true;
            return fs::path("/nonexistent");
          },
          fsys};
  EXPECT_FALSE(recording_path(env, "../../etc/passwd").ok());
  EXPECT_FALSE(resolved);
  EXPECT_EQ(fsys.calls(), 0);
}

TEST(RecordingPath, MissingFileGivesThePathAndALinkIsRefused) {
  TempAppData app;
  FaultyFs fsys;
  ScreenRecorderState state;
  Env env{state, app.resolver(), fsys};

  auto missing = recording_path(env, "rec-1");
  ASSERT_TRUE(missing.ok());
  EXPECT_EQ(*missing, app.recordings() / "rec-1.mov");  // the folder need not exist

  fs::create_directories(app.recordings());
  write_file(app.root() / "target", 10);
  fs::create_symlink(app.root() / "target", app.recordings() / "linked.mov");
  // The target does not exist, yet the link must still be refused: the check looks at the link
  // itself and never follows it.
  fs::create_symlink(app.root() / "gone", app.recordings() / "dangling.mov");
  fs::create_directory_symlink(app.root(), app.recordings() / "dirlink.mov");
  for (const char* id : {"linked", "dangling", "dirlink"}) {
    auto r = recording_path(env, id);
    ASSERT_FALSE(r.ok()) << id;
    EXPECT_EQ(r.error(), std::string("Recording path is a symlink: ") + id);
  }

  write_file(app.recordings() / "plain.mov", 3);
  EXPECT_TRUE(recording_path(env, "plain").ok());

  // A native recorder's ".webm" is the id's file when it is there.
  write_file(app.recordings() / "native.webm", 3);
  EXPECT_EQ(*recording_path(env, "native"), app.recordings() / "native.webm");
  // The regular "sneaky.mov" does not rescue the id, since both candidate paths are checked before
  // one is chosen.
  fs::create_symlink(app.root() / "target", app.recordings() / "sneaky.webm");
  write_file(app.recordings() / "sneaky.mov", 3);
  EXPECT_FALSE(recording_path(env, "sneaky").ok());
}

// Follows one id through claim, progress and release. The claim never creates the file, so the
// busy answers here come from the writing map alone.
TEST(WritingFiles, ClaimedFilesAreBusyUntilReleased) {
  TempAppData app;
  ScreenRecorderState state;
  Env env{state, app.resolver(), real_file_system()};
  auto path = claim_recording_file(env, "rec-1", kWebmExtension);
  ASSERT_TRUE(path.ok()) << path.error();
  EXPECT_EQ(*path, app.recordings() / "rec-1.webm");
  EXPECT_TRUE(fs::is_directory(app.recordings()));  // made by the claim
  EXPECT_EQ(ensure_recording_not_busy(state, "rec-1").error(), "Recording is still being written or finalized");
  // Refused by the busy check, not by the check for existing files, as "rec-1.webm" is not on
  // disk.
  EXPECT_FALSE(claim_recording_file(env, "rec-1", kWebmExtension).ok());
  EXPECT_EQ(busy_paths(state).paths, std::vector<fs::path>{*path});
  set_whole_bytes(state, "rec-1", 42);
  EXPECT_EQ(writing_whole_bytes(state, "rec-1"), 42u);
  release_recording_file(state, "rec-1");
  // The id is free at once, and its byte count is gone with the entry.
  EXPECT_TRUE(ensure_recording_not_busy(state, "rec-1").ok());
  EXPECT_FALSE(writing_whole_bytes(state, "rec-1"));
  EXPECT_FALSE(claim_recording_file(env, "bad/id", kWebmExtension).ok());
}

// The resolver's own text must survive behind the prefix, so that the caller learns the cause.
TEST(RecordingsDir, UnresolvableAppDataNamesTheResolverError) {
  auto r = recordings_dir([]() -> Result<fs::path> { return fail("no home"); });
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Cannot resolve app data dir: no home");
}

TEST(BusyCheck, ActiveThenFinalizingThenFree) {
  ScreenRecorderState state;
  EXPECT_TRUE(ensure_recording_not_busy(state, "a").ok());
  // Fills the shared state directly, which tests the check without a claim or a folder. "a" is
  // only in the writing map and "b" only among the finalizing entries, so each error text has one
  // possible source.
  state.writing.lock()->insert_or_assign("a", WritingFile{"/x/a.webm", 0});
  state.finalizing->entries.lock()->emplace("b", 0);

  auto active = ensure_recording_not_busy(state, "a");
  ASSERT_FALSE(active.ok());
  EXPECT_EQ(active.error(), "Recording is still being written or finalized");
  auto finalizing = ensure_recording_not_busy(state, "b");
  ASSERT_FALSE(finalizing.ok());
  EXPECT_EQ(finalizing.error(), "The recording is still finalizing");
  EXPECT_TRUE(ensure_recording_not_busy(state, "A").ok());  // ids compare byte for byte
  EXPECT_TRUE(ensure_recording_not_busy(state, "c").ok());
}

TEST(RecordingFileStem, ExtensionIsMovOrWebmInAnyCase) {
  struct Case {
    const char* name;
    const char* stem;  // nullptr: not a recording file
  } cases[] = {
      {"a.mov", "a"},      {"ABC.MOV", "ABC"},     {"x.Mov", "x"},           {"x.y.mov", "x.y"}, {"..mov", "."},
      {".mov", nullptr},   {"mov", nullptr},       {"a.mov.bak", nullptr},   {"a.mp4", nullptr}, {"a.", nullptr},
      {"a.movv", nullptr}, {"notes.txt", nullptr}, {"a.webm", "a"},          {"B.WebM", "B"},    {".webm", nullptr},
      {"a.web", nullptr},  {"a.webmm", nullptr},   {"a.webm.part", nullptr},
  };
  // The last dot decides. In "..mov" it is at index 1, which leaves the stem "."; in ".mov" it is
  // at index 0, so there is no stem. A stem returned here need not be a valid recording id.
  for (const auto& c : cases) {
    auto stem = recording_file_stem(c.name);
    if (c.stem) {
      ASSERT_TRUE(stem.has_value()) << c.name;
      EXPECT_EQ(*stem, c.stem);
    } else {
      EXPECT_FALSE(stem.has_value()) << c.name;
    }
  }
}

// Gives each test its own folder and file system, so injected failures do not carry over from one
// test to another.
class FolderScan : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir()); }
  fs::path dir() const { return app.recordings(); }
  fs::path file(const std::string& name, std::uint64_t size = 4) {
    write_file(dir() / name, size);
    return dir() / name;
  }

  TempAppData app;
  FaultyFs fsys;
};

TEST_F(FolderScan, MissingFolderListsNothingSweepsNothingDeletesNothing) {
  fs::remove_all(dir());
  // std::nullopt converts to an empty BusyPaths, meaning that no file is being written.
  EXPECT_TRUE(list_recording_entries(fsys, dir(), std::nullopt).empty());
  EXPECT_EQ(sweep_stale_files(fsys, dir(), std::nullopt, {}), 0u);
  auto deleted = delete_all_files(fsys, dir(), std::nullopt);
  ASSERT_TRUE(deleted.ok());
  EXPECT_TRUE(deleted->empty());
}

TEST_F(FolderScan, ListKeepsOnlyRegularRecordingFilesWithValidIds) {
  // The nanoseconds check the rounding: 1,700,000,000 s and 123,456,789 ns must come out as
  // 1,700,000,000,123 ms.
  set_mtime(file("ABC.MOV", 5), 1'700'000'000, 123'456'789);
  file("notes.txt");
  file("x.y.mov");
  file("bad_id.mov");
  file("active.mov");
  fs::create_directory(dir() / "abc.mov");
  write_file(app.root() / "target.mov", 9);
  fs::create_symlink(app.root() / "target.mov", dir() / "link.mov");
  set_mtime(file("old.mov", 1), -86'400);  // 1969-12-31

  // A single path converts to a BusyPaths holding just that file.
  auto entries = list_recording_entries(fsys, dir(), dir() / "active.mov");
  // A folder listing has no fixed order, so the result is sorted before entries are checked by
  // index.
  std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.id < b.id; });
  // Eight entries are in the folder. The text file, the two invalid ids, the busy file, the
  // directory and the link drop out, leaving "ABC" and "old".
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].id, "ABC");
  EXPECT_EQ(entries[0].size, 5u);
  EXPECT_EQ(entries[0].modified_ms, 1'700'000'000'123u);
  EXPECT_EQ(entries[1].id, "old");
  // A time before 1970 is reported as 0, not as a negative or wrapped number.
  EXPECT_EQ(entries[1].modified_ms, 0u);
}

TEST_F(FolderScan, WebmFilesAreRecordingsAndFilesBeingWrittenAreLeftAlone) {
  file("sound-1.webm", 4);
  set_mtime(file("old-1.webm", 2), 1);
  set_mtime(file("writing-1.webm", 3), 1);
  BusyPaths busy;
  busy.paths = {dir() / "writing-1.webm", dir() / "active.mov"};
  auto entries = list_recording_entries(fsys, dir(), busy);
  std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.id < b.id; });
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].id, "old-1");
  EXPECT_EQ(entries[1].id, "sound-1");
  // Uses the real clock: "old-1", dated one second after the epoch, is stale, while "sound-1" was
  // written just now. "writing-1" is equally old and survives only because it is busy.
  EXPECT_EQ(sweep_stale_files(fsys, dir(), busy, {}), 1u);
  EXPECT_FALSE(fs::exists(dir() / "old-1.webm"));
  auto deferred = delete_all_files(fsys, dir(), busy);
  ASSERT_TRUE(deferred.ok());
  // The order is certain here: "writing-1" is deferred when the scan meets it, and "active", which
  // has no file, is added from the busy list afterwards. The second mention of "writing-1" is
  // dropped.
  EXPECT_EQ(*deferred, (std::vector<std::string>{"writing-1", "active"}));
  EXPECT_FALSE(fs::exists(dir() / "sound-1.webm"));
  EXPECT_TRUE(fs::exists(dir() / "writing-1.webm"));
}

// These two scans treat a refused listing as an empty folder; delete_all_files reports it instead.
TEST_F(FolderScan, UnreadableFolderListsNothing) {
  file("a.mov");
  fsys.fail_list(dir(), EACCES);
  EXPECT_TRUE(list_recording_entries(fsys, dir(), std::nullopt).empty());
  EXPECT_EQ(sweep_stale_files(fsys, dir(), std::nullopt, {}), 0u);
}

TEST_F(FolderScan, SweepRemovesFilesOfSevenDaysAndMore) {
  const std::int64_t now_s = 1'800'000'000;
  const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(now_s));
  struct Case {
    std::string name;
    std::int64_t sec;
    std::int64_t nsec;
    bool removed;
  };
  // This is 1,800,000,000 - 604,800 = 1,799,395,200, the latest modification second that is
  // already stale. One nanosecond later is still fresh.
  const std::int64_t stale = now_s - kStaleAfterSeconds;
  const Case cases[] = {
      {"almost.mov", stale, 1, false},  // 604,799.999999999 s
      {"exact.mov", stale, 0, true},    // 604,800 s
      {"older.mov", stale - 1000, 0, true}, {"future.mov", now_s + 10, 0, false},
      {"fresh.mov", now_s - 60, 0, false},  {"kept-1.mov", stale - 1, 0, false},  // in the keep list
      {"x.y.mov", stale - 1, 0, true},                                            // stem need not be a valid id
      {"active.mov", stale - 1, 0, false},  {"notes.txt", stale - 1, 0, false},
      {"locked.mov", stale - 1, 0, false},  // removal fails
      {"ancient.mov", -86'400, 0, true},
  };
  for (const auto& c : cases) set_mtime(file(c.name), c.sec, c.nsec);
  fs::create_directory(dir() / "folder.mov");
  set_mtime(dir() / "folder.mov", stale - 1);
  write_file(app.root() / "target.mov", 3);
  fs::create_symlink(app.root() / "target.mov", dir() / "link.mov");
  // The sweep reads the link's own time, so the link itself has to be old for this case.
  set_mtime(dir() / "link.mov", stale - 1);
  fsys.fail_remove(dir() / "locked.mov");

  auto removed = sweep_stale_files(fsys, dir(), dir() / "active.mov", {"kept-1", "other"}, now);
  // Four of the cases are removed (exact, older, x.y and ancient), so with the link the sweep must
  // report 5. The failed removal of "locked.mov" must not be counted.
  int expected = 1;  // the link
  for (const auto& c : cases) {
    // symlink_status examines the entry itself without following it.
    EXPECT_EQ(!fs::exists(fs::symlink_status(dir() / c.name)), c.removed) << c.name;
    expected += c.removed ? 1 : 0;
  }
  EXPECT_EQ(removed, static_cast<std::uint32_t>(expected));
  EXPECT_TRUE(fs::is_directory(dir() / "folder.mov"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir() / "link.mov")));
  EXPECT_TRUE(fs::exists(app.root() / "target.mov"));  // a link goes, never its target
}

// Both files are stale and differ only in case, so the test needs a case-sensitive file system to
// hold them side by side.
TEST_F(FolderScan, SweepKeepListComparesExactly) {
  const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));
  set_mtime(file("Keep.mov"), 1);
  set_mtime(file("keep.mov"), 1);
  EXPECT_EQ(sweep_stale_files(fsys, dir(), std::nullopt, {"keep"}, now), 1u);
  EXPECT_TRUE(fs::exists(dir() / "keep.mov"));
  EXPECT_FALSE(fs::exists(dir() / "Keep.mov"));
}

TEST_F(FolderScan, DeleteAllDefersTheActiveRecordingOnceAndFailedRemovals) {
  struct Case {
    const char* label;
    bool active_file_exists;
  } cases[] = {{"active file present", true}, {"active file not written yet", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Clears the folder through std::filesystem, not through the faulty one, so "locked.mov" goes
    // too despite its injected failure.
    fs::remove_all(dir());
    fs::create_directories(dir());
    if (c.active_file_exists) file("act-1.mov");
    file("a.mov");
    file("B.MOV");
    file("locked.mov");
    file("x.y.mov");
    file("notes.txt");
    fs::create_directory(dir() / "folder.mov");
    fsys.fail_remove(dir() / "locked.mov");
    fsys.fail_remove(dir() / "x.y.mov");

    auto deferred = delete_all_files(fsys, dir(), dir() / "act-1.mov");
    ASSERT_TRUE(deferred.ok());
    std::vector<std::string> ids = *deferred;
    std::sort(ids.begin(), ids.end());
    // In the first round "act-1" is met both in the scan and in the busy list, in the second only
    // in the list; it must appear once either way. "x.y" is missing because it is not a valid id.
    EXPECT_EQ(ids, (std::vector<std::string>{"act-1", "locked"}));
    EXPECT_FALSE(fs::exists(dir() / "a.mov"));
    EXPECT_FALSE(fs::exists(dir() / "B.MOV"));
    EXPECT_TRUE(fs::exists(dir() / "locked.mov"));
    EXPECT_TRUE(fs::exists(dir() / "x.y.mov"));  // left behind, not reported
    EXPECT_TRUE(fs::exists(dir() / "notes.txt"));
    EXPECT_TRUE(fs::is_directory(dir() / "folder.mov"));
    EXPECT_EQ(fs::exists(dir() / "act-1.mov"), c.active_file_exists);
  }
}

TEST_F(FolderScan, DeleteAllRemovesALinkNotItsTarget) {
  write_file(app.root() / "target.mov", 3);
  fs::create_symlink(app.root() / "target.mov", dir() / "link.mov");
  auto deferred = delete_all_files(fsys, dir(), std::nullopt);
  ASSERT_TRUE(deferred.ok());
  EXPECT_TRUE(deferred->empty());
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir() / "link.mov")));
  EXPECT_TRUE(fs::exists(app.root() / "target.mov"));
}

// An unlistable folder differs from a missing one: success would suggest that the recordings were
// gone, so the error must carry the system's text and the file must still exist.
TEST_F(FolderScan, DeleteAllFailsOnlyWhenAnExistingFolderCannotBeListed) {
  file("a.mov");
  fsys.fail_list(dir(), EACCES);
  auto r = delete_all_files(fsys, dir(), std::nullopt);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Could not read the recordings directory: Permission denied");
  EXPECT_TRUE(fs::exists(dir() / "a.mov"));
}

// Only the path text matters, so no files are needed. "b.MOV" gives "b" because path::stem drops
// an extension in any case, while "/r/.mov" keeps ".mov" as its stem and fails the id check on the
// dot.
TEST(DeferRecordingId, OnlyValidIdsEachOnce) {
  std::vector<std::string> deferred;
  defer_recording_id(deferred, "/r/a.mov");
  defer_recording_id(deferred, "/r/a.mov");
  defer_recording_id(deferred, "/r/x.y.mov");
  defer_recording_id(deferred, "/r/b.MOV");
  defer_recording_id(deferred, "/r/.mov");
  EXPECT_EQ(deferred, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace corvane::recorder::files
