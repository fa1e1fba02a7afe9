#pragma once
// How a Windows installer is started: pure functions, so they are tested on
// any system. The Linux program installs by replacing its executable instead.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "updater/error.hpp"

namespace corvane::updater::windows {

enum class InstallMode { Passive, Quiet, BasicUi };

// "passive", "quiet", "basicUi"; none for anything else.
std::optional<InstallMode> parse_install_mode(std::string_view text);

struct CommandLine {
  std::string program;
  std::vector<std::string> args;
  std::string joined() const;  // the arguments separated by single blanks
};

// One argument as the Windows command-line parser reads it back: unchanged
// unless it is empty or holds a blank, tab or double quote.
std::string quote_argument(std::string_view arg);
// Inside a double-quoted MSI property value a double quote is written twice.
std::string escape_msi_property(std::string_view value);

// `process_args` are the running program's arguments without its path.
CommandLine nsis_command(const std::filesystem::path& installer, InstallMode mode,
                         const std::vector<std::string>& process_args, const std::vector<std::string>& installer_args);
CommandLine msi_command(std::optional<std::string_view> system_root, const std::filesystem::path& package,
                        InstallMode mode, const std::vector<std::string>& process_args,
                        const std::vector<std::string>& installer_args);

enum class InstallerKind { Nsis, Msi };

struct PreparedInstaller {
  std::filesystem::path dir;  // the new folder below the temporary folder; kept after exit
  std::filesystem::path installer;
  InstallerKind kind;
};

// Writes a verified package below `temp_root`: the folder
// "<product>-<version>-updater-<6 random>", then the installer file, or the
// whole ZIP archive with its first ".exe" or ".msi" as the installer.
Result<PreparedInstaller, UpdaterError> prepare_installer(std::span<const std::uint8_t> package,
                                                          const std::filesystem::path& temp_root,
                                                          std::string_view product, std::string_view version,
                                                          std::uint64_t max_unpacked_bytes);

}  // namespace corvane::updater::windows
