/*
 * Finds, downloads, verifies and installs updates. Updater::build checks the settings and freezes
 * them, with the HTTP client and the installer, in one shared context. check asks the endpoints in
 * order until one gives a usable manifest and answers an AvailableUpdate that holds the same
 * context, so the later steps need no Updater. download_verified then collects the package in
 * memory under a size cap and checks its signature, and install_verified hands the bytes to the
 * installer. Failures travel as result values, and the user's callbacks run during the download.
 */
#include "updater/updater.hpp"

#include <unistd.h>

#include <cstring>

#include "common/log.hpp"
#include "common/url.hpp"
#include "updater/manifest.hpp"
#include "updater/minisign.hpp"
#include "updater/package.hpp"

namespace corvane::updater {
namespace {

constexpr std::string_view kTarget = "corvane::updater::facility";

// Changes ASCII letters only, whatever the locale: 'A' is 65, and 65 + 32 is 97, 'a'.
std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return out;
}

// HTTP header names do not depend on case, so a configured "ACCEPT" must count as "accept".
bool has_header(const Headers& headers, std::string_view name) {
  for (const auto& [n, v] : headers)
    if (lower(n) == lower(name)) return true;
  return false;
}

// An Accept header from the settings wins over the default. The headers are taken by value, so the
// shared settings stay unchanged.
Headers with_accept(Headers headers, std::string_view accept) {
  if (!has_header(headers, "accept")) headers.emplace_back("Accept", std::string(accept));
  return headers;
}

// Moving on by the length of the new text keeps inserted text from being searched again, which
// could otherwise loop forever. The searched text must not be empty.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
  for (std::size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
    s.replace(pos, from.size(), to);
}

// Facility-internal trace lines; the failure itself is logged once by the caller.
void trace(const std::string& message) { log::debug(kTarget, message); }

}  // namespace

// Stops at the first mistake. An empty endpoint list and addresses without https pass here;
// Updater::build refuses them later. Keys not looked up here are ignored.
Result<UpdaterSettings> settings_from_json(const nlohmann::json& block) {
  if (!block.is_object()) return fail("the updater settings are not an object");
  UpdaterSettings s;
  auto endpoints = block.find("endpoints");
  if (endpoints == block.end() || !endpoints->is_array()) return fail("updater settings: `endpoints` must be an array");
  for (const auto& e : *endpoints) {
    if (!e.is_string()) return fail("updater settings: every endpoint must be a string");
    s.endpoints.push_back(e.get<std::string>());
  }
  auto pubkey = block.find("pubkey");
  if (pubkey == block.end() || !pubkey->is_string()) return fail("updater settings: `pubkey` must be a string");
  s.pubkey = pubkey->get<std::string>();
  // A missing or null block keeps the defaults, with mode Passive. Inside the block a null
  // installMode is an error, because it is not a string.
  if (auto win = block.find("windows"); win != block.end() && !win->is_null()) {
    if (!win->is_object()) return fail("updater settings: `windows` must be an object");
    if (auto mode = win->find("installMode"); mode != win->end()) {
      if (!mode->is_string()) return fail("updater settings: `installMode` must be a string");
      auto parsed = windows::parse_install_mode(mode->get<std::string>());
      if (!parsed) return fail("updater settings: unknown `installMode` \"" + mode->get<std::string>() + "\"");
      s.install_mode = *parsed;
    }
    if (auto args = win->find("installerArgs"); args != win->end()) {
      if (!args->is_array()) return fail("updater settings: `installerArgs` must be an array");
      for (const auto& a : *args) {
        if (!a.is_string()) return fail("updater settings: every installer argument must be a string");
        s.installer_args.push_back(a.get<std::string>());
      }
    }
  }
  return s;
}

// Reports the first bad address only. An empty list passes, which is why build tests for that
// separately.
Result<void, UpdaterError> validate_endpoints(const std::vector<std::string>& endpoints) {
  for (const auto& e : endpoints) {
    if (!is_valid_url(e)) return Err{make_error(ErrorKind::UrlParse, "the update endpoint \"" + e + "\" is not a URL")};
    if (url::scheme_of(e) != "https")
      return Err{make_error(ErrorKind::InsecureTransport, "the update endpoint \"" + e + "\" does not use https")};
  }
  return {};
}

// The more specific key comes first: linux, x86_64 and bin give "linux-x86_64-bin", then
// "linux-x86_64". check passes them to select_package in this order.
std::vector<std::string> Platform::keys() const {
  std::string base = os + "-" + arch;
  return {base + "-" + bundle_type, base};
}

// The answer is fixed when the program is compiled: it describes the build, not the machine found
// at run time.
Result<Platform, UpdaterError> current_platform() {
  Platform p;
#if defined(__linux__)
  p.os = "linux";
  p.bundle_type = "bin";
#else
  return Err{make_error(ErrorKind::UnsupportedOs, "this operating system has no updater support")};
#endif
#if defined(__x86_64__)
  p.arch = "x86_64";
#elif defined(__aarch64__)
  p.arch = "aarch64";
#else
  return Err{make_error(ErrorKind::UnsupportedArch, "this processor has no updater support")};
#endif
  return p;
}

// Keeps the characters RFC 3986 calls unreserved and writes every other byte as % and two hex
// digits. For '+', 0x2B, the upper half 2 gives '2' and the lower half 11 gives 'B', so "1.0.0+5"
// becomes "1.0.0%2B5".
std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The bytes must be unsigned: as a negative char, a byte above 0x7F would index before the start
  // of kHex.
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

// With version 1.2.0 on linux, "/{{target}}/{{current_version}}" becomes "/linux/1.2.0". Only the
// version is encoded, as it may hold a '+'; the platform values go in as they are. An unknown
// placeholder stays in the address.
std::string expand_endpoint(std::string_view endpoint, const Version& current, const Platform& platform) {
  std::string url(endpoint);
  const std::pair<std::string_view, std::string> values[] = {
      {"current_version", percent_encode(current.to_string())},
      {"target", platform.os},
      {"arch", platform.arch},
      {"bundle_type", platform.bundle_type},
  };
  for (const auto& [name, value] : values) {
    replace_all(url, "{{" + std::string(name) + "}}", value);
    // The encoded form matches with capital hex digits only.
    replace_all(url, "%7B%7B" + std::string(name) + "%7D%7D", value);
  }
  return url;
}

std::string user_agent() { return std::string(kFacilityName) + "/" + std::string(kFacilityVersion); }

Result<std::filesystem::path, UpdaterError> current_executable() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return Err{make_error(ErrorKind::Io, "cannot find the running program: " + ec.message())};
  // Linux appends this suffix to the link's target once the file is unlinked. Without the test,
  // the path would name a file that is not the program.
  if (path.string().ends_with(" (deleted)"))
    return Err{make_error(ErrorKind::Io, "the running program's file was removed")};
  return path;
}

namespace {
class ExecutableInstaller final : public Installer {
 public:
  ExecutableInstaller(std::filesystem::path target, std::uint64_t max) : target_(std::move(target)), max_(max) {}
  Result<void, UpdaterError> install(std::span<const std::uint8_t> package) override {
    // The file name of the target tells which program to take from the package, and max_ limits
    // the unpacked size. Extraction finishes before the target is touched, so a package that
    // cannot be unpacked leaves the old program in place.
    auto exe = executable_from_package(package, target_.filename().string(), max_);
    if (!exe) return Err{exe.error()};
    return replace_file_atomically(target_, *exe);
  }

 private:
  std::filesystem::path target_;
  std::uint64_t max_;
};
}  // namespace

std::shared_ptr<Installer> make_executable_installer(std::filesystem::path target, std::uint64_t max_unpacked_bytes) {
  return std::make_shared<ExecutableInstaller>(std::move(target), max_unpacked_bytes);
}

// The endpoints are checked before the settings move into the context. From then on the context is
// reachable only as const, so the Updater and the updates it finds can share it without copies.
Result<Updater, UpdaterError> Updater::build(UpdaterSettings settings, AppIdentity identity, Platform platform,
                                             std::shared_ptr<HttpClient> http, std::shared_ptr<Installer> installer) {
  if (settings.endpoints.empty()) return Err{make_error(ErrorKind::EmptyEndpoints, "no update endpoints are set")};
  if (auto v = validate_endpoints(settings.endpoints); !v) return Err{v.error()};
  auto ctx = std::make_shared<UpdaterContext>();
  ctx->settings = std::move(settings);
  ctx->identity = std::move(identity);
  ctx->platform = std::move(platform);
  ctx->http = std::move(http);
  ctx->installer = std::move(installer);
  return Updater(std::move(ctx));
}

// An empty optional means there is nothing to install; an error means no endpoint settled the
// question, or the chosen release cannot be used.
Result<std::optional<AvailableUpdate>, UpdaterError> Updater::check() const {
  const auto& s = ctx_->settings;
  std::optional<UpdaterError> last_error;
  std::optional<Manifest> manifest;
  for (const auto& endpoint : s.endpoints) {
    HttpRequest req{expand_endpoint(endpoint, ctx_->identity.version, ctx_->platform),
                    with_accept(s.headers, "application/json"), user_agent()};
    std::string body;
    bool keep_body = false;
    // The head callback decides whether the body is kept, so an error page is dropped and does not
    // count against the manifest limit.
    auto head = ctx_->http->get(
        req,
        [&](const ResponseHead& h) -> Result<void, UpdaterError> {
          keep_body = h.status >= 200 && h.status <= 299;
          return {};
        },
        [&](std::span<const std::uint8_t> piece) -> Result<void, UpdaterError> {
          if (!keep_body) return {};
          // Tested before appending, so the body never grows past the limit. With the default of
          // 1048576 bytes and 1048000 held, a piece of 576 still fits and one of 577 fails.
          if (body.size() + piece.size() > s.max_manifest_bytes)
            return Err{make_error(ErrorKind::Request, "the update manifest at " + req.url + " is larger than " +
                                                          std::to_string(s.max_manifest_bytes) + " bytes")};
          body.append(reinterpret_cast<const char*>(piece.data()), piece.size());
          return {};
        });
    if (!head) {
      trace("update request failed: " + head.error().text);
      last_error = head.error();
      continue;
    }
    // 204 is a final "no update": the remaining endpoints are not asked.
    if (head->status == 204) return std::optional<AvailableUpdate>{};
    // Leaves last_error as it was. If every endpoint ends here, the result is ReleaseNotFound.
    if (head->status < 200 || head->status > 299) {
      trace("update endpoint " + req.url + " answered " + std::to_string(head->status));
      continue;
    }
    // The false turns exceptions off, so bad text comes back as a discarded value. That ends the
    // whole check, while JSON that is not a valid manifest lets the next endpoint try.
    auto json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_discarded())
      return Err{make_error(ErrorKind::Request, "error decoding response body from " + req.url + ": not JSON")};
    auto parsed = parse_manifest(json);
    if (!parsed) {
      trace("unreadable update manifest at " + req.url + ": " + parsed.error().text);
      last_error = parsed.error();
      continue;
    }
    manifest = std::move(*parsed);
    last_error.reset();
    break;
  }
  if (!manifest) {
    if (last_error) return Err{*last_error};
    return Err{
        make_error(ErrorKind::ReleaseNotFound, "could not fetch a valid release manifest from the update endpoints")};
  }
  // An equal or older version is no update, so a server cannot cause a downgrade through this
  // check.
  if (!(manifest->version > ctx_->identity.version)) return std::optional<AvailableUpdate>{};
  // Chosen only after the version test, so a manifest without a package for this platform is an
  // error only when its release is newer.
  auto package = select_package(*manifest, ctx_->platform.keys());
  if (!package) return Err{package.error()};
  AvailableUpdate update;
  update.version = manifest->version.to_string();
  update.notes = manifest->notes;
  update.pub_date = manifest->pub_date;
  update.download_url = package->url;
  update.signature = package->signature;
  update.context = ctx_;
  return std::optional<AvailableUpdate>{std::move(update)};
}

Result<std::vector<std::uint8_t>, UpdaterError> download_verified(const AvailableUpdate& update,
                                                                  const ChunkCallback& on_chunk,
                                                                  const std::function<void()>& on_finish) {
  if (!update.context) return Err{make_error(ErrorKind::Framework, "the update was not found by a check")};
  const auto& ctx = *update.context;
  const auto& s = ctx.settings;
  // build checked the endpoints only; this address comes from the manifest and needs its own test.
  if (url::scheme_of(update.download_url) != "https")
    return Err{
        make_error(ErrorKind::InsecureTransport, "the package address " + update.download_url + " does not use https")};
  HttpRequest req{update.download_url, with_accept(s.headers, "application/octet-stream"), user_agent()};
  std::vector<std::uint8_t> buffer;
  std::optional<std::uint64_t> total;
  auto head = ctx.http->get(
      req,
      [&](const ResponseHead& h) -> Result<void, UpdaterError> {
        if (h.status < 200 || h.status > 299)
          return Err{make_error(ErrorKind::DownloadRefused,
                                "Download request failed with status: " + std::to_string(h.status) +
                                    (h.reason.empty() ? "" : " " + h.reason))};
        if (h.content_length) total = parse_content_length(*h.content_length);
        // Refuses an announced size over the limit before any of the body is taken.
        if (total && *total > s.max_package_bytes)
          return Err{make_error(ErrorKind::Request, "the package announces " + std::to_string(*total) +
                                                        " bytes, more than the limit of " +
                                                        std::to_string(s.max_package_bytes))};
        // Nothing is reserved on the server's word: the buffer grows with
        // the bytes that really arrive, under the same cap.
        return {};
      },
      [&](std::span<const std::uint8_t> piece) -> Result<void, UpdaterError> {
        // Still needed after the head's test, since the length may be absent or wrong.
        if (buffer.size() + piece.size() > s.max_package_bytes)
          return Err{make_error(ErrorKind::Request, "the package is larger than the limit of " +
                                                        std::to_string(s.max_package_bytes) + " bytes")};
        if (on_chunk) on_chunk(piece.size(), total);
        buffer.insert(buffer.end(), piece.begin(), piece.end());
        return {};
      });
  if (!head) return Err{head.error()};
  // Tells that the transfer has ended, not that the package is good: the signature is checked
  // after it.
  if (on_finish) on_finish();
  // The key comes from the settings and the signature from the manifest. The buffer that was
  // checked is the one returned, so the bytes are not read again in between.
  if (auto v = minisign::verify_package(s.pubkey, update.signature, buffer); !v) return Err{v.error()};
  return buffer;
}

// Does not check the signature itself, so pass only bytes that download_verified returned for this
// same update.
Result<void, UpdaterError> install_verified(const AvailableUpdate& update, std::span<const std::uint8_t> package) {
  if (!update.context || !update.context->installer)
    return Err{make_error(ErrorKind::Framework, "no installer is set up")};
  return update.context->installer->install(package);
}

Result<void, UpdaterError> download_and_install(const AvailableUpdate& update, const ChunkCallback& on_chunk,
                                                const std::function<void()>& on_finish) {
  auto package = download_verified(update, on_chunk, on_finish);
  if (!package) return Err{package.error()};
  return install_verified(update, *package);
}

}  // namespace corvane::updater
