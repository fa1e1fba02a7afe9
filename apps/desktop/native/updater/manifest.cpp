/*
 * Turns a JSON body into a checked Manifest and picks one package from it. parse_manifest goes
 * field by field and returns at the first fault, with opt_string reading the optional texts and
 * is_rfc3339 and is_valid_url checking their form. A Manifest it returns has either a `platforms`
 * map or both `url` and `signature`. select_package builds on that rule and dereferences the two
 * without a test, so a Manifest filled in by other means must keep it too.
 */
#include "updater/manifest.hpp"

#include <curl/curl.h>

#include <memory>

namespace corvane::updater {
namespace {

Err<UpdaterError> invalid(std::string text) {
  return Err{make_error(ErrorKind::InvalidManifest, "invalid update manifest: " + std::move(text))};
}

// Needs exactly n ASCII digits at pos; a sign, a space or a text that ends early fails. After a
// failure `out` may hold part of a number, so callers read it only on true.
bool digits(std::string_view s, std::size_t pos, std::size_t n, int& out) {
  if (pos + n > s.size()) return false;
  out = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

// Optional string field: absent or null is none, anything but a string is a fault.
Result<std::optional<std::string>, UpdaterError> opt_string(const nlohmann::json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) return invalid(std::string("`") + key + "` is not a string");
  return std::optional<std::string>{it->get<std::string>()};
}

}  // namespace

bool is_rfc3339(std::string_view s) {
  int y, mo, d, h, mi, se;
  // The shortest form has 20 characters, 19 up to the seconds and a "Z", so this size test keeps
  // the fixed indexes below within the text.
  if (!digits(s, 0, 4, y) || s.size() < 20 || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' || !digits(s, 8, 2, d))
    return false;
  if (s[10] != 'T' && s[10] != 't') return false;
  if (!digits(s, 11, 2, h) || s[13] != ':' || !digits(s, 14, 2, mi) || s[16] != ':' || !digits(s, 17, 2, se))
    return false;
  // Second 60 is let through for leap seconds, at any hour and minute. The month must be checked
  // before it indexes kDays.
  if (mo < 1 || mo > 12 || h > 23 || mi > 59 || se > 60) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 2024 and 2000 are leap years, 1900 is not.
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  int max_day = kDays[mo - 1] + (mo == 2 && leap ? 1 : 0);
  if (d < 1 || d > max_day) return false;
  std::size_t i = 19;
  if (i < s.size() && s[i] == '.') {
    std::size_t start = ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    // A point needs at least one digit after it: "07.Z" fails here.
    if (i == start) return false;
  }
  if (i >= s.size()) return false;
  if (s[i] == 'Z' || s[i] == 'z') return i + 1 == s.size();
  if (s[i] != '+' && s[i] != '-') return false;
  int oh, om;
  // For "+02:00" at i = 19 the hours start at 20, the colon is at 22 and the minutes start at 23,
  // so the text must end at 25.
  if (!digits(s, i + 1, 2, oh) || i + 3 >= s.size() || s[i + 3] != ':' || !digits(s, i + 4, 2, om)) return false;
  return oh <= 23 && om <= 59 && i + 6 == s.size();
}

bool is_valid_url(std::string_view text) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
  if (!url) return false;
  std::string s(text);
  if (s.empty() || s.find_first_of(" \t\r\n") != std::string::npos) return false;
  // With flags 0 libcurl supplies no default scheme, so a text without one fails, as does a scheme
  // libcurl does not support.
  if (curl_url_set(url.get(), CURLUPART_URL, s.c_str(), 0) != CURLUE_OK) return false;
  char* host = nullptr;
  if (curl_url_get(url.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) return false;
  // Read before curl_free releases the string that `host` points to.
  bool has_host = host && *host;
  curl_free(host);
  return has_host;
}

Result<Manifest, UpdaterError> parse_manifest(const nlohmann::json& body) {
  if (!body.is_object()) return invalid("the manifest is not a JSON object");
  Manifest m;

  // A `version` key wins even when its value is null or a number, and then fails below; `name`
  // counts only when that key is absent.
  const nlohmann::json* version = nullptr;
  if (auto it = body.find("version"); it != body.end())
    version = &*it;
  else if (auto it2 = body.find("name"); it2 != body.end())
    version = &*it2;
  if (!version) return invalid("missing field `version`");
  if (!version->is_string()) return invalid("`version` is not a string");
  // A view into the string held by `body`. Every leading "v" goes, so "vv2.2.0" is parsed as
  // "2.2.0".
  std::string_view text = version->get_ref<const std::string&>();
  while (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  auto parsed = parse_version(text);
  if (!parsed) return invalid("`version`: " + parsed.error());
  m.version = std::move(*parsed);

  auto notes = opt_string(body, "notes");
  if (!notes) return Err{notes.error()};
  m.notes = std::move(*notes);

  auto pub = opt_string(body, "pub_date");
  if (!pub) return Err{pub.error()};
  if (*pub && !is_rfc3339(**pub)) return invalid("`pub_date` is not an RFC 3339 date-time");
  m.pub_date = std::move(*pub);

  // A null `platforms` counts as absent, but an empty object counts as present: `url` and
  // `signature` are then not required, and select_package finds no key.
  if (auto it = body.find("platforms"); it != body.end() && !it->is_null()) {
    if (!it->is_object()) return invalid("`platforms` is not an object");
    std::map<std::string, PackageRef> platforms;
    for (const auto& [key, entry] : it->items()) {
      // One bad entry rejects the whole manifest, even if it is for a platform the caller never
      // asks for.
      if (!entry.is_object()) return invalid("platform `" + key + "` is not an object");
      auto u = entry.find("url");
      auto s = entry.find("signature");
      if (u == entry.end() || !u->is_string()) return invalid("platform `" + key + "` has no string `url`");
      if (!is_valid_url(u->get_ref<const std::string&>()))
        return invalid("platform `" + key + "` has an invalid `url`");
      if (s == entry.end() || !s->is_string()) return invalid("platform `" + key + "` has no string `signature`");
      platforms[key] = PackageRef{u->get<std::string>(), s->get<std::string>()};
    }
    m.platforms = std::move(platforms);
  }

  auto url = opt_string(body, "url");
  if (!url) return Err{url.error()};
  // Checked even when `platforms` is present and this URL will not be used.
  if (*url && !is_valid_url(**url)) return invalid("`url` is not a valid URL");
  m.url = std::move(*url);
  auto sig = opt_string(body, "signature");
  if (!sig) return Err{sig.error()};
  m.signature = std::move(*sig);
  if (!m.platforms) {
    if (!m.url) return invalid("missing field `url`");
    if (!m.signature) return invalid("missing field `signature`");
  }
  return m;
}

// The order of `keys` is the order of preference: with {"a", "b"} and both in the map, "a" is
// taken. Once `platforms` exists, the top-level url is no fallback for a missing key.
Result<PackageRef, UpdaterError> select_package(const Manifest& manifest, const std::vector<std::string>& keys) {
  if (!manifest.platforms) return PackageRef{*manifest.url, *manifest.signature};
  for (const auto& key : keys) {
    if (auto it = manifest.platforms->find(key); it != manifest.platforms->end()) return it->second;
  }
  std::string tried;
  for (const auto& key : keys) tried += (tried.empty() ? "" : ", ") + key;
  return Err{make_error(ErrorKind::TargetNotFound,
                        "the platform was not found in the manifest's `platforms` (tried " + tried + ")")};
}

}  // namespace corvane::updater
