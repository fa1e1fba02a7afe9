/*
 * Tests the folder lookup, the moving of old folders and the detection of an installed copy
 * against real files and real environment variables. EnvGuard sets the variables for a scope and
 * TempDir supplies a scratch folder, and both undo their work on destruction. The small write()
 * and read() helpers build a tree and look at it afterwards. The environment belongs to the whole
 * process, so these tests must not run on parallel threads within it.
 */
#include "common/paths.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace {
namespace fs = std::filesystem;
using corvane::paths::installed_prefix;
using corvane::paths::move_folder;

// Sets the variables for one test and puts the old values back.
class EnvGuard {
 public:
  // Applied in order: a later value of the same name wins.
  explicit EnvGuard(std::vector<std::pair<std::string, const char*>> vars) {
    // A null value unsets the variable, which is a different case from setting it to an empty
    // string.
    for (const auto& [name, value] : vars) {
      const char* old = std::getenv(name.c_str());
      // Only the first sight of a name is saved. When a name is listed twice, the second pass
      // would otherwise record the guard's own value as the old one.
      if (!saved_.count(name)) saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
      if (value)
        setenv(name.c_str(), value, 1);
      else
        unsetenv(name.c_str());
    }
  }
  // Variables that were unset before are unset again rather than left empty.
  ~EnvGuard() {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// A folder with a unique name, removed with all its content at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "corvane-paths-XXXXXX").string();
    // mkdtemp() writes the final name over the X characters, so it needs the string's own writable
    // buffer.
    path_ = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    // The error code keeps a failed cleanup from throwing out of the destructor.
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Makes the missing parents first, and replaces the content of a file that already exists.
void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

// A file that cannot be opened reads as an empty string, so comparing with a non-empty text also
// proves that the file exists.
std::string read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct EnvCase {
  const char* variable;  // XDG_DATA_HOME, XDG_CACHE_HOME or XDG_STATE_HOME
  const char* xdg;
  const char* home;
  const char* expected;  // nullptr: no folder
};

// Any name other than the data and cache variables falls through to the state folder.
std::optional<fs::path> base_of(const std::string& variable) {
  if (variable == "XDG_DATA_HOME") return corvane::paths::app_data_dir();
  if (variable == "XDG_CACHE_HOME") return corvane::paths::app_cache_dir();
  return corvane::paths::app_state_dir();
}
}  // namespace

TEST(Paths, FoldersFollowXdgRules) {
  // For each variable the cases cover an absolute value, which wins, and an unset one, which falls
  // back to HOME. Relative and empty values must act like unset ones, and without a usable HOME
  // there is no folder at all.
  const EnvCase cases[] = {
      {"XDG_DATA_HOME", "/x/data", "/home/u", "/x/data/com.corvane.desktop"},
      {"XDG_DATA_HOME", nullptr, "/home/u", "/home/u/.local/share/com.corvane.desktop"},
      {"XDG_DATA_HOME", "relative/dir", "/home/u", "/home/u/.local/share/com.corvane.desktop"},
      {"XDG_DATA_HOME", "", "/home/u", "/home/u/.local/share/com.corvane.desktop"},
      {"XDG_DATA_HOME", nullptr, nullptr, nullptr},
      {"XDG_CACHE_HOME", "/x/cache", "/home/u", "/x/cache/com.corvane.desktop"},
      {"XDG_CACHE_HOME", nullptr, "/home/u", "/home/u/.cache/com.corvane.desktop"},
      {"XDG_CACHE_HOME", "cache", "/home/u", "/home/u/.cache/com.corvane.desktop"},
      {"XDG_CACHE_HOME", nullptr, "relative", nullptr},
      {"XDG_STATE_HOME", "/x/state", "/home/u", "/x/state/com.corvane.desktop"},
      {"XDG_STATE_HOME", nullptr, "/home/u", "/home/u/.local/state/com.corvane.desktop"},
      {"XDG_STATE_HOME", "", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + (c.xdg ? c.xdg : "(unset)"));
    // All three variables are cleared first, so values from the tester's session cannot leak in.
    // The case's own variable then comes a second time in the list, and its later value counts.
    EnvGuard env({{"XDG_DATA_HOME", nullptr},
                  {"XDG_CACHE_HOME", nullptr},
                  {"XDG_STATE_HOME", nullptr},
                  {c.variable, c.xdg},
                  {"HOME", c.home}});
    auto dir = base_of(c.variable);
    if (!c.expected) {
      EXPECT_FALSE(dir.has_value());
      // Leaves this case only; the ones after it still run.
      continue;
    }
    ASSERT_TRUE(dir.has_value());
    EXPECT_EQ(dir->string(), c.expected);
  }
}

TEST(Paths, EachKindOfFileHasItsPlace) {
  // Four different roots, so a folder built on the wrong base shows up in the result.
  EnvGuard env({{"XDG_DATA_HOME", "/d"}, {"XDG_CACHE_HOME", "/c"}, {"XDG_STATE_HOME", "/s"}, {"HOME", "/h"}});
  EXPECT_EQ(corvane::paths::log_dir()->string(), "/s/com.corvane.desktop/logs");
  EXPECT_EQ(corvane::paths::recordings_dir()->string(), "/d/com.corvane.desktop/recordings");
  EXPECT_EQ(corvane::paths::web_data_dir()->string(), "/d/com.corvane.desktop/webview/data");
  EXPECT_EQ(corvane::paths::web_cache_dir()->string(), "/c/com.corvane.desktop/webview");
  EXPECT_EQ(corvane::paths::old_log_dir()->string(), "/d/com.corvane.desktop/logs");
  EXPECT_EQ(corvane::paths::old_web_cache_dir()->string(), "/d/com.corvane.desktop/webview/cache");
}

TEST(PathsMove, MovesAnEarlierRunsFolderOnce) {
  TempDir t;
  // Neither `state` nor `state/app` exists yet, so this also covers making the parents of the new
  // place.
  const fs::path from = t.path() / "data" / "logs", to = t.path() / "state" / "app" / "logs";
  write(from / "Corvane.log", "old line\n");
  write(from / "nested" / "kept.txt", "nested\n");

  EXPECT_TRUE(move_folder(from, to).empty());
  EXPECT_FALSE(fs::exists(from));
  EXPECT_EQ(read(to / "Corvane.log"), "old line\n");
  EXPECT_EQ(read(to / "nested" / "kept.txt"), "nested\n");

  // The next start finds nothing to move and changes nothing.
  write(to / "Corvane.log", "new line\n");
  // The source is gone after the first move, so the call returns before touching the target.
  EXPECT_TRUE(move_folder(from, to).empty());
  EXPECT_EQ(read(to / "Corvane.log"), "new line\n");
}

TEST(PathsMove, MergesIntoAnExistingFolderWithoutLosingEither) {
  TempDir t;
  // Both trees hold `Corvane.log` and `sub/a`, while `only-old.log` and `sub/b` exist only in the
  // old one. That makes the merge go one level down into `sub` and decide there entry by entry.
  const fs::path from = t.path() / "old", to = t.path() / "new";
  write(from / "Corvane.log", "old\n");
  write(from / "only-old.log", "only old\n");
  write(from / "sub" / "a", "a old\n");
  write(from / "sub" / "b", "b old\n");
  write(to / "Corvane.log", "new\n");
  write(to / "sub" / "a", "a new\n");

  // An entry that stays behind because its name is taken is not a problem, so the list is still
  // empty.
  EXPECT_TRUE(move_folder(from, to).empty());
  // What the new place held stays; the old copies of those stay where they were.
  EXPECT_EQ(read(to / "Corvane.log"), "new\n");
  EXPECT_EQ(read(to / "sub" / "a"), "a new\n");
  EXPECT_EQ(read(from / "Corvane.log"), "old\n");
  EXPECT_EQ(read(from / "sub" / "a"), "a old\n");
  // The rest moved.
  EXPECT_EQ(read(to / "only-old.log"), "only old\n");
  EXPECT_EQ(read(to / "sub" / "b"), "b old\n");
  EXPECT_FALSE(fs::exists(from / "only-old.log"));
  EXPECT_FALSE(fs::exists(from / "sub" / "b"));
}

TEST(PathsMove, LeavesAnythingButAFolderAlone) {
  TempDir t;
  write(t.path() / "file", "x");
  fs::create_directories(t.path() / "target");
  // The link points to a real folder, so it would be moved if the source check followed links.
  fs::create_symlink(t.path() / "target", t.path() / "link");
  for (const char* name : {"missing", "file", "link"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(move_folder(t.path() / name, t.path() / "to" / name).empty());
    // Not even the parent `to` is made, because the source is checked first.
    EXPECT_FALSE(fs::exists(t.path() / "to" / name));
  }
  EXPECT_EQ(read(t.path() / "file"), "x");
  EXPECT_TRUE(fs::is_symlink(t.path() / "link"));
}

TEST(PathsMove, ReportsAFolderThatCannotBeMade) {
  TempDir t;
  write(t.path() / "old" / "Corvane.log", "old\n");
  // A regular file stands where a folder is needed, so creating the parent fails and the move is
  // never started.
  write(t.path() / "blocker", "a file where the new folder's parent should be");
  auto problems = move_folder(t.path() / "old", t.path() / "blocker" / "logs");
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("cannot create"), std::string::npos) << problems[0];
  // The source must be untouched after the failure.
  EXPECT_EQ(read(t.path() / "old" / "Corvane.log"), "old\n");
}

TEST(PathsMove, MovesTheLogsAndWebCachesOfEarlierBuilds) {
  TempDir t;
  // Named strings, because the guard is given bare pointers into them and reads them while it is
  // being built.
  const std::string data = (t.path() / "data").string(), cache = (t.path() / "cache").string(),
                    state = (t.path() / "state").string();
  EnvGuard env({{"XDG_DATA_HOME", data.c_str()},
                {"XDG_CACHE_HOME", cache.c_str()},
                {"XDG_STATE_HOME", state.c_str()},
                {"HOME", t.path().c_str()}});
  // Besides the two folders to move, the tree holds web data and a store file that must be left
  // out of it.
  const fs::path app = t.path() / "data" / "com.corvane.desktop";
  write(app / "logs" / "Corvane.log", "log\n");
  write(app / "webview" / "cache" / "WebKitCache" / "entry", "cached\n");
  write(app / "webview" / "data" / "localstorage" / "db", "stored\n");
  write(app / "store.json", "{}");

  EXPECT_TRUE(corvane::paths::move_old_folders().empty());
  EXPECT_EQ(read(t.path() / "state" / "com.corvane.desktop" / "logs" / "Corvane.log"), "log\n");
  // The content of the old `webview/cache` lands directly in the new `webview` folder, without a
  // `cache` level.
  EXPECT_EQ(read(t.path() / "cache" / "com.corvane.desktop" / "webview" / "WebKitCache" / "entry"), "cached\n");
  EXPECT_FALSE(fs::exists(app / "logs"));
  EXPECT_FALSE(fs::exists(app / "webview" / "cache"));
  // Data and store files stay where they are.
  EXPECT_EQ(read(app / "webview" / "data" / "localstorage" / "db"), "stored\n");
  EXPECT_EQ(read(app / "store.json"), "{}");
}

TEST(Paths, InstalledCopyIsKnownByItsMetadataBesideIt) {
  TempDir t;
  // Three layouts: a full one, a program whose folder is not called `bin`, and one in `bin`
  // without the metadata file. Only the first counts as installed.
  const fs::path prefix = t.path() / "usr";
  write(prefix / "bin" / "corvane", "");
  write(prefix / "share" / "metainfo" / "com.corvane.desktop.metainfo.xml", "<component/>");
  write(t.path() / "build" / "corvane", "");
  write(t.path() / "bare" / "bin" / "corvane", "");

  EXPECT_EQ(installed_prefix(prefix / "bin" / "corvane"), prefix);
  EXPECT_EQ(installed_prefix(t.path() / "build" / "corvane"), std::nullopt);
  EXPECT_EQ(installed_prefix(t.path() / "bare" / "bin" / "corvane"), std::nullopt);
  EXPECT_EQ(installed_prefix(fs::path()), std::nullopt);
  // The test program itself runs from the build folder.
  EXPECT_EQ(installed_prefix(), std::nullopt);
}
