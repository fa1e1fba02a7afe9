/*
 * Checks where the desktop app may write files and which addresses it may open. The first tests
 * turn a user-dirs file and environment values into download, document and desktop folders; the
 * FileScope fixture then resolves such folders, laid out in a temp directory with symlinks, into a
 * WriteScope. Its tests pass a path through check_write_target and hand the accepted target to
 * write_file_atomically or PendingFile, so checking and writing are exercised as two separate
 * steps. The URL table at the end takes its scope from the same command authority but touches no
 * disk.
 */
#include "platform/fs_scope.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>

#include "framework/testing/temp_dir.hpp"
#include "platform/url_scope.hpp"
#include "platform/user_dirs.hpp"

namespace corvane::platform {
namespace {
namespace fs = std::filesystem;

// The map is captured by value, so the returned lookup can outlive the argument. A name missing
// from the map gives nullopt, which keeps the machine's real environment out of the result.
EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// The span borrows the string's storage. In a call such as write(bytes("half")) the temporary
// string lives until the full expression ends; a span kept in a variable would outlast it and
// dangle.
std::span<const std::uint8_t> bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(UserDirs, ValuesOfTheFile) {
  fs::path home = "/home/ann";
  struct C {
    const char* raw;
    std::optional<fs::path> want;
  } cases[] = {
      {"\"$HOME/Downloads\"", fs::path("/home/ann/Downloads")},
      {"  \"$HOME/My\\ Docs\"", fs::path("/home/ann/My Docs")},
      {"\"/srv/share/desk\"", fs::path("/srv/share/desk")},
      {"\"$HOME\"", home},
      {"\"$HOME/\"", home},
      {"\"$HOMEX/a\"", std::nullopt},
      {"$HOME/Downloads", std::nullopt},
      {"\"relative/dir\"", std::nullopt},
      {"\"$HOME/unclosed", std::nullopt},
      {"\"\"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_user_dir_value(c.raw, home), c.want) << c.raw;
}

// The parser accepts a plain "$HOME", so this later step has to turn it into an absent folder.
// Comparison happens on the normalised path: /home/ann/x/.. collapses to /home/ann and counts as
// home. Root in either spelling and relative paths are dropped too.
TEST(UserDirs, AbsentRules) {
  fs::path home = "/home/ann";
  EXPECT_EQ(usable_user_dir(std::nullopt, home), std::nullopt);
  EXPECT_EQ(usable_user_dir(fs::path("/home/ann"), home), std::nullopt);
  EXPECT_EQ(usable_user_dir(fs::path("/home/ann/"), home), std::nullopt);
  EXPECT_EQ(usable_user_dir(fs::path("/home/ann/x/.."), home), std::nullopt);
  EXPECT_EQ(usable_user_dir(fs::path("/"), home), std::nullopt);
  EXPECT_EQ(usable_user_dir(fs::path("//"), home), std::nullopt);
  EXPECT_EQ(usable_user_dir(fs::path("rel"), home), std::nullopt);
  // Path equality goes by element, and a trailing slash adds an empty last one, so this passes
  // only if the slash has been stripped.
  EXPECT_EQ(usable_user_dir(fs::path("/home/ann/Downloads/"), home), fs::path("/home/ann/Downloads"));
}

TEST(UserDirs, ReadsTheFileThenTheEnvironment) {
  testing::TempDir t;
  fs::path home = t.path() / "home", config = t.path() / "config";
  fs::create_directories(home);
  fs::create_directories(config);
  // The data covers three cases: downloads are set in the file alone, documents in the environment
  // alone, and desktop in both with different values.
  put(config / "user-dirs.dirs",
      "# written by xdg-user-dirs-update\n"
      "XDG_DESKTOP_DIR=\"$HOME\"\n"
      "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
      "XDG_TEMPLATES_DIR=\"$HOME/Templates\"\n");
  auto dirs = read_user_dirs(env_of({{"HOME", home.string()},
                                     {"XDG_CONFIG_HOME", config.string()},
                                     {"XDG_DOCUMENTS_DIR", (home / "Docs").string()},
                                     {"XDG_DESKTOP_DIR", (home / "Desk").string()}}));
  EXPECT_EQ(dirs.download, home / "Downloads");
  EXPECT_EQ(dirs.document, home / "Docs");  // unset in the file: from the environment
  EXPECT_EQ(dirs.desktop, std::nullopt);    // the file says home: absent, not overridden

  // No file and no variables: the XDG defaults under home, so a fresh home can still save.
  auto defaults = read_user_dirs(env_of({{"HOME", home.string()}, {"XDG_CONFIG_HOME", (t.path() / "x").string()}}));
  EXPECT_EQ(defaults.download, home / "Downloads");
  EXPECT_EQ(defaults.document, home / "Documents");
  EXPECT_EQ(defaults.desktop, home / "Desktop");
  // Without HOME there is no base for the default folders, so all three stay absent even though
  // the config variable is set.
  auto homeless = read_user_dirs(env_of({{"XDG_CONFIG_HOME", (t.path() / "x").string()}}));
  EXPECT_FALSE(homeless.download || homeless.document || homeless.desktop);
}

// A home with Downloads, Documents (a link to a folder elsewhere) and no
// Desktop, and a folder outside all of them.
class FileScope : public ::testing::Test {
 protected:
  void SetUp() override {
    home = t.path() / "home";
    outside = t.path() / "outside";
    fs::create_directories(home / "Downloads" / "sub");
    fs::create_directories(t.path() / "docs-real");
    fs::create_directory_symlink(t.path() / "docs-real", home / "Documents");
    fs::create_directories(outside);
    // Lexically below Downloads, yet it resolves to the outside folder; a check that compares path
    // text alone would let it through.
    fs::create_directory_symlink(outside, home / "Downloads" / "escape");
    // target.txt is not created, so the link dangles. Writing through it would create a file
    // outside, which means the check has to notice the link even though its target is missing.
    fs::create_symlink(outside / "target.txt", home / "Downloads" / "dangling.txt");
    fs::create_symlink(home / "Downloads" / "sub", home / "Downloads" / "inner");
    UserDirs dirs{home / "Downloads", home / "Documents", std::nullopt};
    // Entry 1 comes from the real command authority, not a handmade scope, so a change to the
    // built permissions shows up in these tests. at() throws if that entry is gone.
    scope = resolve_write_scope(permissions::build_command_authority().command_scopes.at(1), dirs);
  }
  testing::TempDir t;
  fs::path home, outside;
  WriteScope scope;
};

TEST_F(FileScope, AllowedAndRefusedTargets) {
  fs::path dl = home / "Downloads";
  struct C {
    fs::path path;
    bool allowed;
  } cases[] = {
      {dl / "notes.pdf", true},
      {dl / "sub" / "deep" / "x.pdf", true},  // allowed; writing fails later, the folder is missing
      {dl / "sub" / ".." / "a.pdf", true},
      {dl / "." / "b.pdf", true},
      {dl / "inner" / "c.pdf", true},              // a link that stays inside
      {home / "Documents" / "report.docx", true},  // the folder itself is a link
      {home / "notes.pdf", false},                 // the home folder itself
      {dl, false},                                 // the folder, not a file below it
      {dl / ".." / ".bashrc", false},
      {dl / "sub" / ".." / ".." / "x", false},
      {dl / "escape" / "x.pdf", false},  // link out of the folder
      {dl / "dangling.txt", false},      // link to a file outside
      {dl / "missing" / ".." / ".." / "x", false},
      {home / "Desktop" / "a.txt", false},  // absent folder
      {fs::path("/etc/passwd"), false},
      {fs::path("Downloads/x"), false},  // relative
      {fs::path(""), false},
  };
  for (const auto& c : cases) {
    auto r = check_write_target(c.path.string(), scope);
    EXPECT_EQ(r.ok(), c.allowed) << c.path << (r.ok() ? "" : " : " + r.error());
  }
}

TEST_F(FileScope, WritesAtomicallyAndLeavesNoPartialFile) {
  auto target = check_write_target((home / "Downloads" / "a.txt").string(), scope);
  ASSERT_TRUE(target.ok()) << target.error();
  ASSERT_TRUE(write_file_atomically(*target, bytes("first")).ok());
  EXPECT_EQ(read(home / "Downloads" / "a.txt"), "first");
  ::chmod((home / "Downloads" / "a.txt").c_str(), 0640);
  // Reuses the target that was checked before the file existed. Mode 0640 was set in between
  // because it differs from the 0644 that a new file gets under the common umask 022, so a lost
  // mode would show.
  ASSERT_TRUE(write_file_atomically(*target, bytes("second")).ok());
  EXPECT_EQ(read(home / "Downloads" / "a.txt"), "second");
  struct stat st {};
  ::stat((home / "Downloads" / "a.txt").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // an existing file keeps its mode

  WriteOptions append;
  append.append = true;
  ASSERT_TRUE(write_file_atomically(*target, bytes("+more"), append).ok());
  EXPECT_EQ(read(home / "Downloads" / "a.txt"), "second+more");

  // The two options are opposites: create_new must fail because a.txt already exists, and create =
  // false must fail because b.txt does not.
  WriteOptions fresh;
  fresh.create_new = true;
  EXPECT_FALSE(write_file_atomically(*target, bytes("x"), fresh).ok());
  WriteOptions must_exist;
  must_exist.create = false;
  auto b = check_write_target((home / "Downloads" / "b.txt").string(), scope);
  EXPECT_FALSE(write_file_atomically(*b, bytes("x"), must_exist).ok());

  {
    // The inner block makes the pending file's destructor run before the checks below, which then
    // expect neither a temporary nor b.txt itself.
    auto pending = PendingFile::open(*b, {});
    ASSERT_TRUE(pending.ok());
    ASSERT_TRUE((*pending)->write(bytes("half")).ok());
  }  // dropped without commit
  // Looks at the whole folder, so a temporary left by one of the earlier writes would be caught
  // here as well.
  for (const auto& e : fs::directory_iterator(home / "Downloads"))
    EXPECT_FALSE(e.path().filename().string().ends_with(".part")) << e.path();
  EXPECT_FALSE(fs::exists(home / "Downloads" / "b.txt"));

  // The check accepts a path whose parent is missing; the write then has to fail instead of
  // creating the folder.
  auto missing_parent = check_write_target((home / "Downloads" / "sub" / "deep" / "x.pdf").string(), scope);
  ASSERT_TRUE(missing_parent.ok());
  EXPECT_FALSE(write_file_atomically(*missing_parent, bytes("x")).ok());
}

TEST_F(FileScope, NoExecuteBitsWhateverTheModeAsked) {
  // The umask belongs to the whole process, so it is pinned to 022 for exact results and put back
  // at the end.
  const mode_t old_umask = ::umask(022);
  auto target = check_write_target((home / "Downloads" / "run.sh").string(), scope);
  ASSERT_TRUE(target.ok());
  WriteOptions exec;
  exec.mode = 0777;
  ASSERT_TRUE(write_file_atomically(*target, bytes("#!/bin/sh\n"), exec).ok());
  struct stat st {};
  ::stat((home / "Downloads" / "run.sh").c_str(), &st);
  // 0777 without the execute bits is 0666, and umask 022 takes that down to 0644.
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  // A replaced executable keeps its read and write bits, not its execute bits.
  ::chmod((home / "Downloads" / "run.sh").c_str(), 04755);
  ASSERT_TRUE(write_file_atomically(*target, bytes("data"), exec).ok());
  ::stat((home / "Downloads" / "run.sh").c_str(), &st);
  // The mask is 07777, not 0777, so that the set-user-ID bit of 04755 is examined too: 0755 loses
  // its execute bits, the special bit goes, and 0644 remains.
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  ::umask(old_umask);
}

// The path text stays the same while the folder behind it changes between check and write, so the
// write cannot rely on the earlier answer alone. The empty outside folder also shows that no
// temporary was created there.
TEST_F(FileScope, AFolderSwappedForALinkAfterTheCheckIsNotFollowed) {
  auto target = check_write_target((home / "Downloads" / "sub" / "x.txt").string(), scope);
  ASSERT_TRUE(target.ok());
  fs::rename(home / "Downloads" / "sub", home / "Downloads" / "sub-old");
  fs::create_directory_symlink(outside, home / "Downloads" / "sub");
  EXPECT_FALSE(write_file_atomically(*target, bytes("x")).ok());
  EXPECT_TRUE(fs::is_empty(outside));
}

TEST(OpenUrl, Scope) {
  const auto authority = permissions::build_command_authority();
  const auto& scope = authority.global_scopes.at("opener");
  struct C {
    const char* url;
    const char* opened;  // null: refused
  } cases[] = {
      {"https://corvane.example/privacy", "https://corvane.example/privacy"},
      {"http://a.b/c?d=e#f", "http://a.b/c?d=e#f"},
      {"HTTPS://A.example/", "https://A.example/"},
      {"mailto:help@corvane.example", "mailto:help@corvane.example"},
      {"tel:+4912345", "tel:+4912345"},
      {"file:///etc/passwd", nullptr},
      {"javascript:alert(1)", nullptr},
      {"ftp://x", nullptr},
      {"smb://host/share", nullptr},
      {"cvapp://localhost/index.html", nullptr},
      {"/usr/bin/xterm", nullptr},
      {"https:", nullptr},
      {"https://", nullptr},
      {"mailto:", nullptr},
      {"https://a.b/ --arg", nullptr},
      {"https://a.b/\n", nullptr},
      {" https://a.b/", nullptr},
      {"", nullptr},
      {"1http://x", nullptr},
  };
  for (const auto& c : cases) {
    auto r = check_open_url(c.url, scope);
    if (c.opened) {
      EXPECT_TRUE(r.ok()) << c.url;
      if (r.ok()) {
        EXPECT_EQ(*r, c.opened);
      }
    } else {
      EXPECT_FALSE(r.ok()) << c.url;
    }
  }
}

}  // namespace
}  // namespace corvane::platform
