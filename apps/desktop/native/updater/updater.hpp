#pragma once
// The update facility: asks the update server for a manifest, downloads the
// package, verifies its signature and installs it.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.hpp"
#include "updater/error.hpp"
#include "updater/http.hpp"
#include "updater/semver.hpp"
#include "updater/windows_install.hpp"

namespace corvane::updater {

inline constexpr std::string_view kFacilityName = "corvane-updater";
inline constexpr std::string_view kFacilityVersion = "1.0.0";

// The configuration's updater block plus what the program sets in code.
struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;  // base64 of a minisign public-key file
  windows::InstallMode install_mode = windows::InstallMode::Passive;
  std::vector<std::string> installer_args;
  Headers headers;
  HttpOptions http;
  // A package larger than this is refused before it fills memory.
  std::uint64_t max_package_bytes = 1ull << 30;
  std::uint64_t max_manifest_bytes = 1ull << 20;
};

// Reads {endpoints, pubkey, windows: {installMode}}; the message names the key.
Result<UpdaterSettings> settings_from_json(const nlohmann::json& block);

// The registration check: every endpoint must be an https address.
Result<void, UpdaterError> validate_endpoints(const std::vector<std::string>& endpoints);

// What the package is built for and how the running program was packaged.
struct Platform {
  std::string os;                         // "linux", "windows"
  std::string arch;                       // "x86_64", "aarch64"
  std::string bundle_type;                // the package kind the executable carries a marker of
  std::vector<std::string> keys() const;  // "<os>-<arch>-<bundle>", "<os>-<arch>"
};
Result<Platform, UpdaterError> current_platform();

struct AppIdentity {
  std::string product_name;
  Version version;
  std::vector<std::string> args;  // the process's own arguments, its path first
  std::function<void()> pre_exit;
};

// How a verified package is put in place. The Linux one replaces the
// executable; tests put their own.
class Installer {
 public:
  virtual ~Installer() = default;
  virtual Result<void, UpdaterError> install(std::span<const std::uint8_t> package) = 0;
};

// Replaces the executable at `target` with the one the package carries.
std::shared_ptr<Installer> make_executable_installer(std::filesystem::path target, std::uint64_t max_unpacked_bytes);
// The running program's own file.
Result<std::filesystem::path, UpdaterError> current_executable();

struct UpdaterContext;

// Found by a check; carries everything its installation needs. Copies share
// the immutable context.
struct AvailableUpdate {
  std::string version;  // normalised: no leading "v"
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string download_url;
  std::string signature;
  std::shared_ptr<const UpdaterContext> context;
};

// (bytes of this piece, announced length or none)
using ChunkCallback = std::function<void(std::uint64_t, std::optional<std::uint64_t>)>;

class Updater {
 public:
  // Fails when no endpoint is set or one is not https.
  static Result<Updater, UpdaterError> build(UpdaterSettings settings, AppIdentity identity, Platform platform,
                                             std::shared_ptr<HttpClient> http, std::shared_ptr<Installer> installer);

  Result<std::optional<AvailableUpdate>, UpdaterError> check() const;

 private:
  explicit Updater(std::shared_ptr<const UpdaterContext> ctx) : ctx_(std::move(ctx)) {}
  std::shared_ptr<const UpdaterContext> ctx_;
};

struct UpdaterContext {
  UpdaterSettings settings;
  AppIdentity identity;
  Platform platform;
  std::shared_ptr<HttpClient> http;
  std::shared_ptr<Installer> installer;
};

// Downloads the package into memory and verifies its signature, with the
// settings the update was found with. Nothing reaches the disk.
Result<std::vector<std::uint8_t>, UpdaterError> download_verified(const AvailableUpdate& update,
                                                                  const ChunkCallback& on_chunk,
                                                                  const std::function<void()>& on_finish);
// Puts a package that download_verified answered in place.
Result<void, UpdaterError> install_verified(const AvailableUpdate& update, std::span<const std::uint8_t> package);
// Both in a row. Nothing reaches the disk before the signature has verified.
Result<void, UpdaterError> download_and_install(const AvailableUpdate& update, const ChunkCallback& on_chunk,
                                                const std::function<void()>& on_finish);

// Replaces the placeholders {{current_version}}, {{target}}, {{arch}} and
// {{bundle_type}} (also percent-encoded) in an endpoint address.
std::string expand_endpoint(std::string_view endpoint, const Version& current, const Platform& platform);
std::string percent_encode(std::string_view text);

std::string user_agent();

}  // namespace corvane::updater
