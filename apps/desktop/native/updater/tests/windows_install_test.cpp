#include "updater/windows_install.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "packages.hpp"

using namespace corvane::updater::windows;
using corvane::updater::ErrorKind;
using corvane::updater::testing::bytes;
using corvane::updater::testing::make_zip;
using corvane::updater::testing::slurp;
using corvane::updater::testing::TempDir;
namespace fs = std::filesystem;

TEST(WindowsInstall, NsisCommandLine) {
  struct Case {
    InstallMode mode;
    std::vector<std::string> process_args;
    std::vector<std::string> installer_args;
    std::string joined;
  };
  const Case cases[] = {
      {InstallMode::Passive, {}, {}, "/P /R /UPDATE /ARGS"},
      {InstallMode::Passive, {"corvane://session/abc"}, {}, "/P /R /UPDATE /ARGS corvane://session/abc"},
      {InstallMode::Quiet, {"--flag", "two words"}, {"/D=x"}, "/S /R /UPDATE /ARGS --flag \"two words\" /D=x"},
      {InstallMode::BasicUi, {"a"}, {}, "/UPDATE /ARGS a"},
  };
  for (const auto& c : cases) {
    auto cl = nsis_command("C:\\Temp\\Corvane-2.2.0-installer.exe", c.mode, c.process_args, c.installer_args);
    EXPECT_EQ(cl.program, "C:\\Temp\\Corvane-2.2.0-installer.exe");
    EXPECT_EQ(cl.joined(), c.joined);
  }
}

TEST(WindowsInstall, MsiCommandLine) {
  auto cl = msi_command(std::string_view("C:\\Windows"), "C:\\Temp\\Corvane-2.2.0-installer.msi", InstallMode::Passive,
                        {"--open", "say \"hi\""}, {"/l*v", "log.txt"});
  EXPECT_EQ(cl.program, "C:\\Windows\\System32\\msiexec.exe");
  EXPECT_EQ(cl.joined(),
            "/i C:\\Temp\\Corvane-2.2.0-installer.msi /passive /promptrestart /l*v log.txt AUTOLAUNCHAPP=True "
            "LAUNCHAPPARGS=\"--open \"\"say \\\"\"hi\\\"\"\"\"\"");
  auto plain = msi_command(std::nullopt, "C:\\Users\\Jo Doe\\x.msi", InstallMode::Quiet, {}, {});
  EXPECT_EQ(plain.program, "msiexec.exe");
  EXPECT_EQ(plain.joined(),
            "/i \"C:\\Users\\Jo Doe\\x.msi\" /quiet /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\"");
  EXPECT_EQ(msi_command(std::nullopt, "x.msi", InstallMode::BasicUi, {}, {}).args[2], "/qb+");
}

TEST(WindowsInstall, ArgumentQuoting) {
  const std::pair<const char*, const char*> cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\dir\\", "C:\\dir\\"},
      {"C:\\my dir\\", "\"C:\\my dir\\\\\""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(quote_argument(in), out) << in;
  EXPECT_EQ(escape_msi_property("a\"b"), "a\"\"b");
}

TEST(WindowsInstall, ModesFromSettings) {
  EXPECT_EQ(parse_install_mode("passive"), InstallMode::Passive);
  EXPECT_EQ(parse_install_mode("quiet"), InstallMode::Quiet);
  EXPECT_EQ(parse_install_mode("basicUi"), InstallMode::BasicUi);
  EXPECT_EQ(parse_install_mode("Passive"), std::nullopt);
}

TEST(WindowsInstall, PreparesTheInstallerFiles) {
  TempDir tmp;
  auto nsis = prepare_installer(bytes("MZ installer"), tmp.path(), "Corvane", "2.2.0", 1 << 20);
  ASSERT_TRUE(nsis.ok()) << nsis.error().text;
  EXPECT_EQ(nsis->kind, InstallerKind::Nsis);
  auto dir = nsis->dir.filename().string();
  EXPECT_TRUE(dir.starts_with("Corvane-2.2.0-updater-")) << dir;
  EXPECT_EQ(dir.size(), std::string("Corvane-2.2.0-updater-").size() + 6);
  EXPECT_EQ(nsis->installer.filename(), "Corvane-2.2.0-installer.exe");
  EXPECT_TRUE(fs::exists(nsis->installer));

  auto msi = prepare_installer(bytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 db"), tmp.path(), "Corvane", "2.2.0", 1 << 20);
  ASSERT_TRUE(msi.ok());
  EXPECT_EQ(msi->installer.filename(), "Corvane-2.2.0-installer.msi");
  EXPECT_NE(msi->dir, nsis->dir);

  auto zipped =
      prepare_installer(make_zip({{"notes.txt", bytes("n")}, {"Setup.msi", bytes("m")}, {"b.exe", bytes("e")}}),
                        tmp.path(), "Corvane", "2.2.0", 1 << 20);
  ASSERT_TRUE(zipped.ok()) << zipped.error().text;
  EXPECT_EQ(zipped->kind, InstallerKind::Msi);
  EXPECT_EQ(zipped->installer.filename(), "Setup.msi");
  EXPECT_TRUE(fs::exists(zipped->dir / "notes.txt"));

  const std::pair<corvane::updater::testing::Bytes, ErrorKind> bad[] = {
      {make_zip({{"notes.txt", bytes("n")}}), ErrorKind::BinaryNotFoundInArchive},
      {make_zip({{"../../Setup.exe", bytes("e")}}), ErrorKind::Archive},
      {bytes("neither"), ErrorKind::InvalidPackageFormat},
  };
  for (const auto& [pkg, kind] : bad) {
    auto r = prepare_installer(pkg, tmp.path(), "Corvane", "2.2.0", 1 << 20);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, kind) << r.error().text;
  }
  // The zip-slip archive wrote nothing outside the temporary folder.
  EXPECT_FALSE(fs::exists(tmp.path().parent_path() / "Setup.exe"));
  EXPECT_FALSE(prepare_installer(bytes("MZ"), tmp.path() / "absent", "Corvane", "2.2.0", 1 << 20).ok());
}
