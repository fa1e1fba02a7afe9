/*
 * Tests the log file and the clearing of log directories against real files in temporary
 * directories. Tests that need exact text or sizes pass fixed_time as the clock, so the expected
 * line can be computed with format_line or message_for_line and compared with the file on disk and
 * with byte_count. Two fixtures put back process-wide state: FacadeSink the facade's sink and
 * level, ClearLogFiles the environment variables that decide the directories. Where a deletion has
 * to fail, the test passes its own remover.
 */
#include "logs/log_file.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "framework/testing/temp_dir.hpp"

namespace corvane::logs {
namespace {

namespace fs = std::filesystem;
using std::chrono::system_clock;

using corvane::testing::TempDir;

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_bytes(const fs::path& p, std::size_t n) {
  std::ofstream out(p, std::ios::binary);
  out << std::string(n, 'o');
}

// 2025-03-04 09:05:07 UTC
system_clock::time_point fixed_time() { return system_clock::from_time_t(1741079107); }

log::Record warn(std::string_view message, std::string_view target = "app_lib::updater") {
  return {log::Level::Warn, target, message};
}

// A message that makes a line of exactly `n` bytes under the fixed clock.
std::string message_for_line(std::size_t n) {
  // The overhead is 48 bytes with the default target: 22 of stamp, 16 of target, 4 of level and 6
  // of punctuation. n must be at least that, or the unsigned subtraction wraps.
  const std::size_t overhead = format_line(warn(""), fixed_time()).size();
  return std::string(n - overhead, 'm');
}

TEST(LogLine, HasDateTimeTargetLevelThenTheMessage) {
  EXPECT_EQ(format_line(warn("Updater failed (network): timed out"), fixed_time()),
            "[2025-03-04][09:05:07][app_lib::updater][WARN] Updater failed (network): timed out\n");
  // The stamp has whole seconds, and the extra 999 milliseconds must not round it up to 09:05:08.
  EXPECT_EQ(format_line({log::Level::Error, "app_lib::screen_capture::system_audio::windows",
                         "[SystemAudio] Stream error: gone"},
                        fixed_time() + std::chrono::milliseconds(999)),
            "[2025-03-04][09:05:07][app_lib::screen_capture::system_audio::windows][ERROR] [SystemAudio] Stream "
            "error: gone\n");
  // A line break stays inside one record; only the first line has the prefix.
  EXPECT_EQ(format_line(warn("first\nsecond"), fixed_time()),
            "[2025-03-04][09:05:07][app_lib::updater][WARN] first\nsecond\n");
}

TEST(LogFileOpen, RotatesAnExistingFileAtTheLimit) {
  struct Case {
    std::size_t existing;
    bool kept;
  };
  // 262143 is one byte under the limit and stays; 262144 meets it, and the file starts again from
  // 0 bytes.
  for (const Case c : {Case{0, true}, Case{1, true}, Case{262'143, true}, Case{262'144, false}, Case{300'000, false}}) {
    TempDir dir;
    write_bytes(dir.path() / kFileName, c.existing);
    auto file = LogFile::open(dir.path(), kFileName, kMaxFileBytes, fixed_time);
    ASSERT_TRUE(file) << file.error();
    EXPECT_EQ((*file)->byte_count(), c.kept ? c.existing : 0) << c.existing;
    EXPECT_EQ(fs::file_size(dir.path() / kFileName), c.kept ? c.existing : 0) << c.existing;
  }
}

TEST(LogFileWrite, RotatesBeforeALineThatWouldPassTheLimit) {
  struct Case {
    std::size_t existing;
    std::size_t line;
    bool rotates;
  };
  // The third case holds 262143 bytes and adds 61, giving 262204, so the old bytes go.
  const Case cases[] = {
      {1000, kMaxFileBytes - 1000, false},     // reaches the limit exactly: appended
      {1000, kMaxFileBytes - 1000 + 1, true},  // one byte more: a fresh file first
      {kMaxFileBytes - 1, 1 + 60, true},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_bytes(dir.path() / kFileName, c.existing);
    auto file = LogFile::open(dir.path(), kFileName, kMaxFileBytes, fixed_time);
    ASSERT_TRUE(file);
    const std::string message = message_for_line(c.line);
    (*file)->write(warn(message));
    const auto size = fs::file_size(dir.path() / kFileName);
    EXPECT_EQ(size, c.rotates ? c.line : c.existing + c.line) << c.line;
    EXPECT_EQ((*file)->byte_count(), size);
  }
}

TEST(LogFileWrite, AnOversizedLineIsWrittenWholeAndTheNextReplacesIt) {
  TempDir dir;
  auto file = LogFile::open(dir.path(), kFileName, kMaxFileBytes, fixed_time);
  ASSERT_TRUE(file);
  // This line is 267144 bytes. The empty file takes it whole, since write does not rotate while
  // the count is 0.
  const std::string huge = message_for_line(kMaxFileBytes + 5000);
  (*file)->write(warn(huge));
  EXPECT_EQ(fs::file_size(dir.path() / kFileName), kMaxFileBytes + 5000);
  (*file)->write(warn("after"));
  // 267144 + 53 is past the limit, so the second line gets a fresh file and stands there alone.
  EXPECT_EQ(read(dir.path() / kFileName), format_line(warn("after"), fixed_time()));
}

TEST(LogFileWrite, OnlyWarningsAndErrorsAreWritten) {
  TempDir dir;
  auto file = LogFile::open(dir.path(), kFileName, kMaxFileBytes, fixed_time);
  ASSERT_TRUE(file);
  // These records go straight to write, past the facade, so it is write's own level check that
  // drops them.
  for (auto level : {log::Level::Info, log::Level::Debug, log::Level::Trace}) {
    (*file)->write({level, "app_lib::screen_capture::system_audio::windows", "[SystemAudio] Loopback capture stopped"});
  }
  EXPECT_EQ(read(dir.path() / kFileName), "");
  (*file)->write({log::Level::Error, "t", "e"});
  (*file)->write({log::Level::Warn, "t", "w"});
  EXPECT_EQ(read(dir.path() / kFileName), "[2025-03-04][09:05:07][t][ERROR] e\n[2025-03-04][09:05:07][t][WARN] w\n");
}

TEST(LogFileOpen, CreatesTheDirectoryAndFailsWhereItCannot) {
  TempDir dir;
  const fs::path nested = dir.path() / "a" / "b" / "logs";
  auto file = LogFile::open(nested);
  ASSERT_TRUE(file) << file.error();
  EXPECT_TRUE(fs::exists(nested / "Corvane.log"));

  write_bytes(dir.path() / "plain-file", 3);
  // A plain file in the middle of the path stops directory creation even for a user whom
  // permissions do not stop.
  auto blocked = LogFile::open(dir.path() / "plain-file" / "logs");
  ASSERT_FALSE(blocked);
  EXPECT_THAT(blocked.error(), ::testing::HasSubstr("Cannot create the log directory"));
}

TEST(LogFileWrite, ALostRecordDoesNotStopLaterOnes) {
  TempDir dir;
  const fs::path logs = dir.path() / "logs";
  // With a limit of 100 the first line, 48 + 80 = 128 bytes, is still written because the file is
  // empty.
  auto file = LogFile::open(logs, kFileName, 100, fixed_time);
  ASSERT_TRUE(file);
  (*file)->write(warn(std::string(80, 'a')));  // count now past what the next line may add
  // The open descriptor now has no name left, so the next write closes it and tries open_file,
  // which fails without the directory. That record is reported on standard error.
  fs::remove_all(logs);
  ::testing::internal::CaptureStderr();
  (*file)->write(warn("lost: the rotation cannot reopen the file"));
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::HasSubstr("log record was lost"));
  // The failed write left no file open, so once the directory is back the next record opens a new
  // one and the count is read as 0.
  fs::create_directories(logs);
  (*file)->write(warn("back"));
  EXPECT_EQ(read(logs / kFileName), format_line(warn("back"), fixed_time()));
}

TEST(LogFileWrite, AfterTheFileWasClearedRecordsGoToANewFileOfThatName) {
  TempDir dir;
  const fs::path logs = dir.path() / "logs";
  auto file = LogFile::open(logs, kFileName, kMaxFileBytes, fixed_time);
  ASSERT_TRUE(file);
  (*file)->write(warn("before the sign-out"));
  ASSERT_TRUE(remove_log_files(logs));
  ASSERT_FALSE(fs::exists(logs / kFileName));
  (*file)->write(warn("after the next sign-in"));
  EXPECT_EQ(read(logs / kFileName), format_line(warn("after the next sign-in"), fixed_time()));
  // The count starts from the new file's size and not from the bytes of the deleted one.
  EXPECT_EQ((*file)->byte_count(), format_line(warn("after the next sign-in"), fixed_time()).size());
}

TEST(LogFileWrite, RecordsFromManyThreadsNeverInterleave) {
  TempDir dir;
  auto file = LogFile::open(dir.path());
  ASSERT_TRUE(file);
  std::vector<std::thread> threads;
  // 8 threads with 200 records make 1600 lines of at most 67 bytes, 107200 in all. That is under
  // the limit of 262144; a rotation would delete lines and break the count below.
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i)
        (*file)->write(warn("thread " + std::to_string(t) + " record " + std::to_string(i)));
    });
  }
  for (auto& th : threads) th.join();
  std::istringstream lines(read(dir.path() / kFileName));
  const std::regex shape(R"(\[\d{4}-\d\d-\d\d\]\[\d\d:\d\d:\d\d\]\[app_lib::updater\]\[WARN\] thread \d record \d+)");
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    EXPECT_TRUE(std::regex_match(line, shape)) << line;
    ++count;
  }
  EXPECT_EQ(count, 1600);
}

class FacadeSink : public ::testing::Test {
 protected:
  void TearDown() override {
    // The sink and level belong to the whole process. An installed sink also keeps its file open,
    // so without this a later test would still log through the file of this one.
    log::set_sink({});
    log::set_max_level(log::Level::Info);
  }
};

TEST_F(FacadeSink, InstalledFileTakesWarningsAndErrorsOfEveryTarget) {
  TempDir dir;
  ASSERT_TRUE(install_log_file(dir.path() / "logs"));
  EXPECT_EQ(log::max_level(), log::Level::Warn);
  log::info("app_lib::screen_capture::system_audio::windows",
            "[SystemAudio] Starting loopback capture: 48000Hz, 2 channels");
  log::info("app_lib::screen_capture::system_audio::windows", "[SystemAudio] Loopback capture stopped");
  log::error("app_lib::screen_capture::system_audio::windows", "[SystemAudio] Stream error: device lost");
  log::warn("GLib-GIO", "a platform warning");
  const std::string content = read(dir.path() / "logs" / "Corvane.log");
  EXPECT_THAT(content, ::testing::Not(::testing::HasSubstr("Loopback capture")));
  EXPECT_THAT(content, ::testing::HasSubstr("[app_lib::screen_capture::system_audio::windows][ERROR] [SystemAudio] "
                                            "Stream error: device lost\n"));
  EXPECT_THAT(content, ::testing::HasSubstr("[GLib-GIO][WARN] a platform warning\n"));
}

TEST(ErrorKind, NamesTheErrorClassInCamelCase) {
  EXPECT_EQ(error_kind_name({EACCES, std::generic_category()}), "PermissionDenied");
  EXPECT_EQ(error_kind_name({EPERM, std::generic_category()}), "PermissionDenied");
  EXPECT_EQ(error_kind_name({ENOENT, std::generic_category()}), "NotFound");
  EXPECT_EQ(error_kind_name({EBUSY, std::generic_category()}), "ResourceBusy");
  EXPECT_EQ(error_kind_name({EROFS, std::generic_category()}), "ReadOnlyFilesystem");
}

TEST(RemoveLogFiles, DeletesRegularFilesAndLeavesDirectoriesAndLinks) {
  TempDir dir;
  TempDir outside;
  const fs::path logs = dir.path() / "logs";
  fs::create_directories(logs / "sub");
  for (const char* name : {"Corvane.log", "old.txt", "no-extension", ".hidden"}) write_bytes(logs / name, 10);
  write_bytes(logs / "sub" / "inner.log", 10);
  write_bytes(outside.path() / "target.log", 10);
  fs::create_symlink(outside.path() / "target.log", logs / "link.log");
  fs::create_directory_symlink(outside.path(), logs / "dirlink");
  ::mkfifo((logs / "pipe").c_str(), 0600);

  ASSERT_TRUE(remove_log_files(logs));
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(logs)) left.push_back(e.path().filename().string());
  // The pipe is gone as well, because directories and links are spared and other entries deleted.
  // The two files checked below show that the code neither descends into a directory nor follows a
  // link.
  EXPECT_THAT(left, ::testing::UnorderedElementsAre("sub", "link.log", "dirlink"));
  EXPECT_TRUE(fs::exists(logs / "sub" / "inner.log"));
  EXPECT_TRUE(fs::exists(outside.path() / "target.log"));
}

TEST(RemoveLogFiles, CountsFailuresWithTheFirstKindAndStillDeletesTheRest) {
  TempDir dir;
  for (const char* name : {"a.log", "b.log", "c.log", "d.log"}) write_bytes(dir.path() / name, 1);
  int calls = 0;
  // Failures go by call number and not by name, since the order of a directory listing is not
  // specified.
  auto remover = [&](const fs::path& p) -> std::error_code {
    ++calls;
    if (calls == 1) return {EACCES, std::generic_category()};
    if (calls == 2) return {EBUSY, std::generic_category()};
    return remove_entry(p);
  };
  auto result = remove_log_files(dir.path(), remover);
  ASSERT_FALSE(result);
  // EACCES came first, so its kind is named; the later EBUSY adds to the count alone.
  EXPECT_EQ(result.error(), "2 log file(s) could not be cleared (PermissionDenied)");
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(RemoveLogFiles, MissingDirectoryIsNothingToClearAndAFileIsAnError) {
  TempDir dir;
  EXPECT_TRUE(remove_log_files(dir.path() / "absent"));
  write_bytes(dir.path() / "file", 1);
  // Here the path exists but is no directory, so opening the listing fails with something other
  // than not found.
  auto result = remove_log_files(dir.path() / "file");
  ASSERT_FALSE(result);
  EXPECT_THAT(result.error(), ::testing::StartsWith("Cannot read the log directory: "));
}

class ClearLogFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"XDG_DATA_HOME", "XDG_STATE_HOME", "HOME"}) {
      const char* v = std::getenv(name);
      // An unset variable is saved as nullopt and later unset again; an empty value is set back as
      // empty.
      saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(ClearLogFiles, ClearsTheLogFolderOfTheStateDirectoryAndAnyLeftInTheOldPlace) {
  TempDir dir;
  ::setenv("XDG_DATA_HOME", (dir.path() / "data").c_str(), 1);
  ::setenv("XDG_STATE_HOME", (dir.path() / "state").c_str(), 1);
  EXPECT_TRUE(clear_log_files());  // not created yet
  const fs::path logs = dir.path() / "state" / "com.corvane.desktop" / "logs";
  const fs::path data = dir.path() / "data" / "com.corvane.desktop";
  fs::create_directories(logs);
  fs::create_directories(data / "logs");
  write_bytes(logs / "Corvane.log", 5);
  write_bytes(data / "logs" / "Corvane.log", 5);
  // auth.json sits beside the old logs folder, not in it, so it must survive.
  write_bytes(data / "auth.json", 5);
  EXPECT_TRUE(clear_log_files());
  EXPECT_FALSE(fs::exists(logs / "Corvane.log"));
  EXPECT_FALSE(fs::exists(data / "logs" / "Corvane.log"));
  EXPECT_TRUE(fs::exists(data / "auth.json"));

  ::unsetenv("XDG_STATE_HOME");
  ::setenv("HOME", "relative/home", 1);
  // With no XDG_STATE_HOME and a relative HOME no log directory can be resolved, so the call fails
  // before it looks at either place.
  auto unresolved = clear_log_files();
  ASSERT_FALSE(unresolved);
  EXPECT_THAT(unresolved.error(), ::testing::StartsWith("Cannot resolve the log directory: "));
}

}  // namespace
}  // namespace corvane::logs
