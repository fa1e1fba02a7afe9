#include "updater/windows_install.hpp"

#include <sodium.h>
#include <sys/stat.h>

#include <fstream>

#include "updater/minisign.hpp"
#include "updater/package.hpp"

namespace corvane::updater::windows {
namespace {

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return s;
}

std::vector<std::string> nsis_switches(InstallMode mode) {
  switch (mode) {
    case InstallMode::Passive:
      return {"/P", "/R"};
    case InstallMode::Quiet:
      return {"/S", "/R"};
    case InstallMode::BasicUi:
      return {};
  }
  return {};
}

std::string msi_switch(InstallMode mode) {
  switch (mode) {
    case InstallMode::Passive:
      return "/passive";
    case InstallMode::Quiet:
      return "/quiet";
    case InstallMode::BasicUi:
      return "/qb+";
  }
  return "/passive";
}

std::string random_suffix() {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  minisign::ensure_sodium();
  std::string s;
  for (int i = 0; i < 6; ++i) s += kChars[randombytes_uniform(sizeof kChars - 1)];
  return s;
}

Result<void, UpdaterError> write_file(const std::filesystem::path& path, std::span<const std::uint8_t> data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  out.close();
  if (!out) return Err{make_error(ErrorKind::Io, "cannot write " + path.string())};
  return {};
}

}  // namespace

std::optional<InstallMode> parse_install_mode(std::string_view text) {
  if (text == "passive") return InstallMode::Passive;
  if (text == "quiet") return InstallMode::Quiet;
  if (text == "basicUi") return InstallMode::BasicUi;
  return std::nullopt;
}

std::string CommandLine::joined() const {
  std::string out;
  for (const auto& a : args) {
    if (!out.empty()) out += ' ';
    out += a;
  }
  return out;
}

std::string quote_argument(std::string_view arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string_view::npos) return std::string(arg);
  // Backslashes are literal except before a quote: those are doubled, and the
  // quote itself escaped.
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      out.append(backslashes * 2 + 1, '\\');
      out += '"';
    } else {
      out.append(backslashes, '\\');
      out += c;
    }
    backslashes = 0;
  }
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

std::string escape_msi_property(std::string_view value) {
  std::string out;
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  return out;
}

CommandLine nsis_command(const std::filesystem::path& installer, InstallMode mode,
                         const std::vector<std::string>& process_args, const std::vector<std::string>& installer_args) {
  CommandLine cl;
  cl.program = installer.string();
  cl.args = nsis_switches(mode);
  cl.args.emplace_back("/UPDATE");
  cl.args.emplace_back("/ARGS");
  for (const auto& a : process_args) cl.args.push_back(quote_argument(a));
  for (const auto& a : installer_args) cl.args.push_back(a);
  return cl;
}

CommandLine msi_command(std::optional<std::string_view> system_root, const std::filesystem::path& package,
                        InstallMode mode, const std::vector<std::string>& process_args,
                        const std::vector<std::string>& installer_args) {
  CommandLine cl;
  cl.program = system_root ? std::string(*system_root) + "\\System32\\msiexec.exe" : "msiexec.exe";
  cl.args = {"/i", quote_argument(package.string()), msi_switch(mode), "/promptrestart"};
  for (const auto& a : installer_args) cl.args.push_back(a);
  cl.args.emplace_back("AUTOLAUNCHAPP=True");
  std::string launch;
  for (const auto& a : process_args) {
    if (!launch.empty()) launch += ' ';
    launch += escape_msi_property(quote_argument(a));
  }
  cl.args.push_back("LAUNCHAPPARGS=\"" + launch + "\"");
  return cl;
}

Result<PreparedInstaller, UpdaterError> prepare_installer(std::span<const std::uint8_t> package,
                                                          const std::filesystem::path& temp_root,
                                                          std::string_view product, std::string_view version,
                                                          std::uint64_t max_unpacked_bytes) {
  auto kind = detect_package_kind(package);
  if (!kind || *kind == PackageKind::Elf)
    return Err{make_error(ErrorKind::InvalidPackageFormat,
                          "the package is neither a ZIP archive, an installer nor an MSI database")};
  std::error_code ec;
  if (!std::filesystem::is_directory(temp_root, ec))
    return Err{
        make_error(ErrorKind::TempDirNotFound, "the temporary folder " + temp_root.string() + " does not exist")};
  std::string base = std::string(product) + "-" + std::string(version);
  PreparedInstaller out;
  bool made = false;
  for (int attempt = 0; attempt < 16 && !made; ++attempt) {
    out.dir = temp_root / (base + "-updater-" + random_suffix());
    made = std::filesystem::create_directory(out.dir, ec);
    if (ec)
      return Err{make_error(ErrorKind::TempDirNotFound, "cannot create " + out.dir.string() + ": " + ec.message())};
  }
  if (!made) return Err{make_error(ErrorKind::TempDirNotFound, "cannot create a folder in " + temp_root.string())};

  if (*kind == PackageKind::WindowsExe || *kind == PackageKind::Msi) {
    out.kind = *kind == PackageKind::WindowsExe ? InstallerKind::Nsis : InstallerKind::Msi;
    out.installer = out.dir / (base + "-installer" + (out.kind == InstallerKind::Nsis ? ".exe" : ".msi"));
    if (auto w = write_file(out.installer, package); !w) return Err{w.error()};
    return out;
  }
  // The archive is checked whole before anything is written.
  auto zip = ZipPackage::open(package, max_unpacked_bytes);
  if (!zip) return Err{zip.error()};
  if (auto x = zip->extract_all(out.dir); !x) return Err{x.error()};
  for (const auto& e : zip->entries()) {
    if (e.directory || e.name.find_first_of("/\\") != std::string::npos) continue;
    auto ext = lower(std::filesystem::path(e.name).extension().string());
    if (ext == ".exe" || ext == ".msi") {
      out.kind = ext == ".exe" ? InstallerKind::Nsis : InstallerKind::Msi;
      out.installer = out.dir / e.name;
      return out;
    }
  }
  return Err{make_error(ErrorKind::BinaryNotFoundInArchive, "the archive holds no installer")};
}

}  // namespace corvane::updater::windows
