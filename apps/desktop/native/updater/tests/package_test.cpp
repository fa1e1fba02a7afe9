/*
 * Tests the path from downloaded bytes to an installed program: recognising the package type,
 * opening zip archives, finding the executable and swapping it for the old file. Packages are
 * built in memory, and tests that touch the disk work in a temporary folder. Archives are checked
 * as a whole when opened, so the extraction test starts from one that has already passed. The last
 * tests replace real files, one of them a program that has been started, and so need POSIX calls.
 */
#include "updater/package.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "packages.hpp"

using namespace corvane::updater;
using corvane::updater::testing::bytes;
using corvane::updater::testing::Bytes;
using corvane::updater::testing::fake_executable;
using corvane::updater::testing::make_zip;
using corvane::updater::testing::slurp;
using corvane::updater::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// 64 shifted left by 20 is 67,108,864 bytes (64 MiB), far above what these packages hold, so size
// matters only in the test that passes its own limit.
constexpr std::uint64_t kMax = 64 << 20;

// Counts regular files at any depth; folders are left out.
std::size_t count_files(const fs::path& dir) {
  std::size_t n = 0;
  for (auto& e : fs::recursive_directory_iterator(dir)) n += e.is_regular_file() ? 1 : 0;
  return n;
}

}  // namespace

TEST(Package, KindFromFirstBytes) {
  // A zip may also begin with the end record of an empty archive (05 06) or a spanning marker (07
  // 08, or "PK00" before the first header). A central directory header (01 02) cannot come first.
  // The ELF literal is split because the E would otherwise be read as part of the hex escape.
  const std::pair<Bytes, std::optional<PackageKind>> cases[] = {
      {bytes("PK\x03\x04rest"), PackageKind::Zip},
      {bytes(std::string("PK\x05\x06", 4)), PackageKind::Zip},
      {bytes("PK\x07\x08"), PackageKind::Zip},
      {bytes("PK00PK\x03\x04"), PackageKind::Zip},
      {bytes("MZ\x90"), PackageKind::WindowsExe},
      {bytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"), PackageKind::Msi},
      {bytes("\x7F"
             "ELF"),
       PackageKind::Elf},
      {bytes("PK\x01\x02"), std::nullopt},
      {bytes("#!/bin/sh\n"), std::nullopt},
      {bytes("P"), std::nullopt},
      {Bytes{}, std::nullopt},
  };
  for (const auto& [data, kind] : cases) EXPECT_EQ(detect_package_kind(data), kind);
}

TEST(Package, EntryNamesThatLeaveTheFolderAreUnsafe) {
  // A component is refused when it is exactly "..", so "..foo" passes, while "a/.." fails although
  // it would end up inside the folder. Backslashes and drive letters are refused on every
  // platform, since Windows would treat them as paths.
  const std::pair<const char*, bool> cases[] = {
      {"Corvane", true}, {"bin/Corvane", true},  {"a/b/", true},   {"..foo", true},       {"foo..", true},
      {"", false},       {"/etc/passwd", false}, {"../x", false},  {"a/../../x", false},  {"a/..", false},
      {"..", false},     {"a\\..\\x", false},    {"\\abs", false}, {"C:evil.exe", false}, {"C:\\evil.exe", false},
  };
  for (const auto& [name, safe] : cases) EXPECT_EQ(is_safe_entry_name(name), safe) << name;
}

TEST(Package, UnsafeArchivesAreRefusedWhole) {
  auto exe = fake_executable();
  // One bad entry condemns the archive, wherever it stands in the list and even beside a good
  // executable. The refusal comes from open, before anything could be written.
  const std::pair<const char*, std::vector<corvane::updater::testing::ZipItem>> cases[] = {
      {"parent component", {{"Corvane", exe}, {"../../evil", bytes("x")}}},
      {"absolute path", {{"/tmp/evil", bytes("x")}, {"Corvane", exe}}},
      {"link", {{"Corvane", exe}, {"lib", bytes("/etc"), false, true}}},
      {"backslash parent", {{"..\\evil.exe", bytes("x")}}},
  };
  for (const auto& [name, items] : cases) {
    auto zip = ZipPackage::open(make_zip(items), kMax);
    ASSERT_FALSE(zip.ok()) << name;
    EXPECT_EQ(zip.error().kind, ErrorKind::Archive) << name;
    EXPECT_EQ(code_of(zip.error().kind), "unsupported");
  }
}

TEST(Package, ArchiveLargerThanTheLimitIsRefused) {
  // The two entries hold 4096 bytes each, 8192 together, over the limit of 6000. Either alone
  // would fit, so checking entries one by one would not be enough.
  auto zip = ZipPackage::open(make_zip({{"a", Bytes(4096, 'a')}, {"b", Bytes(4096, 'b')}}), 6000);
  ASSERT_FALSE(zip.ok());
  EXPECT_EQ(zip.error().kind, ErrorKind::Archive);
  EXPECT_FALSE(ZipPackage::open(bytes("PK\x03\x04 broken"), kMax).ok());
}

TEST(Package, ExtractsInsideTheFolder) {
  TempDir dir;
  auto zip =
      ZipPackage::open(make_zip({{"docs/", {}, true}, {"docs/a.txt", bytes("A")}, {"Setup.exe", bytes("MZ")}}), kMax);
  ASSERT_TRUE(zip.ok()) << zip.error().text;
  ASSERT_TRUE(zip->extract_all(dir.path()).ok());
  EXPECT_EQ(slurp(dir.path() / "docs/a.txt"), "A");
  EXPECT_EQ(slurp(dir.path() / "Setup.exe"), "MZ");
  // Two files, because the "docs/" entry makes only a folder.
  EXPECT_EQ(count_files(dir.path()), 2u);
}

TEST(Package, ExecutableFromPackage) {
  auto exe = fake_executable("new build");
  auto wrong_cpu = exe;
  // The machine field follows 16 identification bytes and a 2-byte type, so it starts at offset
  // 18. It is little-endian: 0x28 then 0 reads as 40.
  wrong_cpu[18] = 0x28;  // e_machine: ARM
  wrong_cpu[19] = 0;
  // Its contents differ from exe, so the comparison below shows which entry was returned.
  auto library = fake_executable("a shared library");
  struct Case {
    const char* name;
    Bytes package;
    std::optional<ErrorKind> error;
  };
  // The program is found by the last part of its path, with case respected: "bin/corvane" matches;
  // "Corvane" and "bin/corvane-helper" do not. If no entry has the name, the error is
  // BinaryNotFoundInArchive; if one has it but is no program, it is InvalidPackageFormat.
  const Case cases[] = {
      {"the executable itself", exe, std::nullopt},
      {"zip holding it", make_zip({{"README", bytes("read me")}, {"bin/", {}, true}, {"bin/corvane", exe}}),
       std::nullopt},
      {"zip without an executable", make_zip({{"README", bytes("read me")}}), ErrorKind::BinaryNotFoundInArchive},
      {"windows installer", bytes("MZ\x90\x00"), ErrorKind::InvalidPackageFormat},
      {"msi", bytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"), ErrorKind::InvalidPackageFormat},
      {"shell script", bytes("#!/bin/sh\nrm -rf ~\n"), ErrorKind::InvalidPackageFormat},
      {"executable for another processor", wrong_cpu, ErrorKind::InvalidPackageFormat},
      {"truncated ELF",
       bytes("\x7F"
             "ELF\x02\x01"),
       ErrorKind::InvalidPackageFormat},
      {"zip slip", make_zip({{"../corvane", exe}}), ErrorKind::Archive},
      // A library or helper listed first is not the program.
      {"zip with a library before it", make_zip({{"lib/libcorvane.so", library}, {"corvane", exe}}), std::nullopt},
      {"zip with only a library", make_zip({{"lib/libcorvane.so", library}}), ErrorKind::BinaryNotFoundInArchive},
      {"zip with another program only", make_zip({{"bin/corvane-helper", exe}}), ErrorKind::BinaryNotFoundInArchive},
      {"zip with the name in another case", make_zip({{"Corvane", exe}}), ErrorKind::BinaryNotFoundInArchive},
      {"zip whose named file is no program", make_zip({{"corvane", bytes("#!/bin/sh\n")}}),
       ErrorKind::InvalidPackageFormat},
  };
  for (const auto& c : cases) {
    auto r = executable_from_package(c.package, "corvane", kMax);
    if (!c.error) {
      ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().text;
      EXPECT_EQ(*r, exe) << c.name;
    } else {
      ASSERT_FALSE(r.ok()) << c.name;
      EXPECT_EQ(r.error().kind, *c.error) << c.name << ": " << r.error().text;
      // The three error kinds in the table share one outward code, so callers that look at the
      // code see a single result.
      EXPECT_EQ(code_of(r.error().kind), "unsupported") << c.name;
    }
  }
}

TEST(Package, ReplacesAtomicallyKeepingThePermissionBits) {
  TempDir dir;
  auto target = dir.path() / "Corvane";
  { std::ofstream(target) << "old"; }
  ::chmod(target.c_str(), 04755);
  ASSERT_TRUE(replace_file_atomically(target, bytes("new contents")).ok());
  EXPECT_EQ(slurp(target), "new contents");
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // The mask 07777 keeps the set-id and sticky bits in the comparison; 0777 would hide a surviving
  // 04000.
  EXPECT_EQ(st.st_mode & 07777, 0755u);  // no set-id bit from an update
  // Nothing is left beside it.
  std::size_t entries = 0;
  // Counts entries of every type, so a leftover temporary file would make it two.
  for ([[maybe_unused]] auto& e : fs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1u);

  // The target has to exist already: this call replaces a file and does not create one. A folder
  // is refused as well.
  auto missing = replace_file_atomically(dir.path() / "absent", bytes("x"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind, ErrorKind::Io);
  auto folder = replace_file_atomically(dir.path(), bytes("x"));
  EXPECT_FALSE(folder.ok());
}

TEST(Package, ARunningExecutableCanBeReplaced) {
  // A copy of a real program, started, replaced while it runs.
  TempDir dir;
  auto target = dir.path() / "sleeper";
  // copy_file carries the permissions over, so the copy can be executed.
  fs::copy_file("/bin/sleep", target);
  pid_t pid = ::fork();
  // The child becomes the copied program. If that fails it leaves through _exit, so it never runs
  // the rest of the tests as a second process.
  if (pid == 0) {
    ::execl(target.c_str(), "sleeper", "30", nullptr);
    ::_exit(127);
  }
  auto exe = fake_executable("replacement");
  // Linux refuses to open a running program for writing. Putting a new file under the name avoids
  // that, and the old process keeps the file it started from.
  auto r = replace_file_atomically(target, exe);
  ::kill(pid, SIGKILL);
  // The child is killed and reaped before any assertion, because a failed ASSERT returns at once
  // and would leave it sleeping for up to 30 seconds.
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(r.ok()) << r.error().text;
  EXPECT_EQ(slurp(target), std::string(exe.begin(), exe.end()));
}
