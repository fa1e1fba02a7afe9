/*
 * Turns an app request URI into a response built from the embedded asset table. serve_app_request
 * cuts the URI down to a path, and resolve_asset decodes that path and tries up to four normalized
 * keys, ending with the index page. When an .html key answers and a policy was given,
 * apply_page_policy rewrites the page and yields its CSP. Decoding runs once and before
 * normalization, so an escaped slash splits segments like a plain one, while ".." stays an
 * ordinary segment that is matched literally.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "common/log.hpp"
#include "embedded_ui/assets.hpp"

namespace corvane::assets {
namespace {

constexpr std::string_view kTarget = "corvane::assets";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the valid UTF-8 sequence at s[i], or 0 with `consumed` set to the
// bytes of its longest invalid prefix (at least 1), which becomes one U+FFFD.
std::size_t utf8_sequence(std::string_view s, std::size_t i, std::size_t& consumed) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b = byte(i);
  consumed = 1;
  if (b < 0x80) return 1;
  std::size_t need;
  // Only the first continuation byte can have a narrower range: the limits after E0 and F0 shut
  // out overlong forms, the one after ED shuts out surrogates, and the one after F4 keeps the
  // value at or below U+10FFFF. The loop widens the range again for later bytes.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return 0;
    const unsigned char c = byte(i + k);
    if (c < lo || c > hi) return 0;
    lo = 0x80;
    hi = 0xBF;
    // Counts the bytes accepted so far. F0 9F 98 at the end of the input leaves 3 and becomes one
    // U+FFFD, while ED A0 80 fails on its second byte with 1, so its three bytes become three.
    consumed = k + 1;
  }
  return need + 1;
}

std::string utf8_lossy(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t consumed;
    const std::size_t n = utf8_sequence(s, i, consumed);
    if (n) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      out += kReplacement;
      i += consumed;
    }
  }
  return out;
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

// Collects raw bytes first and checks UTF-8 only at the end, because one character may span
// several escapes, as in "%e2%9c%93". A '%' without two hex digits after it is copied as it
// stands.
std::string percent_decode_lossy(std::string_view path) {
  std::string bytes;
  bytes.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size()) {
      const int hi = hex_value(path[i + 1]);
      const int lo = hex_value(path[i + 2]);
      if (hi >= 0 && lo >= 0) {
        // "%41" gives 4 * 16 + 1 = 65, which is 'A'. The decoded byte is not scanned again, so
        // "%2541" ends as "%41".
        bytes += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    bytes += path[i];
  }
  return utf8_lossy(bytes);
}

// Rebuilds the path from its non-empty segments, each with a leading '/', so "/a//b/" and
// "./a/./b" both give "/a/b". Nothing left gives "/".
std::string normalize_key(std::string_view path) {
  std::string key;
  std::size_t i = 0;
  // Letting i equal the size is fine, as substr then yields an empty part that is skipped, and the
  // next i ends the loop.
  while (i <= path.size()) {
    std::size_t j = path.find_first_of("/\\", i);
    if (j == std::string_view::npos) j = path.size();
    const std::string_view part = path.substr(i, j - i);
    if (!part.empty() && part != ".") {
      key += '/';
      key += part;
    }
    i = j + 1;
  }
  return key.empty() ? std::string("/") : key;
}

std::optional<ServedAsset> resolve_asset(const AssetTable& table, std::string_view request_path,
                                         std::optional<std::string_view> release_policy, const NonceSource& nonce) {
  std::string_view trimmed = request_path;
  if (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
  std::string path = percent_decode_lossy(trimmed);
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }

  // For "/about" these are /about, /about.html, /about/index.html and /index.html. The order
  // matters because the first key that answers wins.
  const std::array<std::string, 4> candidates{normalize_key(path), normalize_key(path + ".html"),
                                              normalize_key(path + "/index.html"), normalize_key("index.html")};
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    const std::string& key = candidates[c];
    auto bytes = lookup_asset(table, key);
    if (!bytes) {
      if (log::enabled(log::Level::Debug) && c + 1 < candidates.size()) {
        log::debug(kTarget, "asset " + key + " not found, trying " + candidates[c + 1]);
      }
      continue;
    }
    ServedAsset served;
    served.key = key;
    // A fallback answers with the page, so the type follows the key that
    // answered, not a route that happens to end in ".js".
    served.content_type = content_type_for(key, *bytes);
    if (ends_with(key, ".html") && release_policy) {
      // The policy step works on text, so malformed UTF-8 in a page is replaced here. Without a
      // policy the stored bytes go out untouched, nonce markers included.
      std::string html = utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
      PagePolicy page =
          apply_page_policy(*release_policy, std::move(html), table.global_hashes, page_hashes(table, key), nonce);
      served.bytes.assign(page.html.begin(), page.html.end());
      served.csp = std::move(page.policy);
    } else {
      served.bytes = std::move(*bytes);
    }
    return served;
  }
  log::error(kTarget, "no embedded file answers " + std::string(request_path));
  return std::nullopt;
}

std::optional<std::string_view> AppResponse::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    // Comparing sizes first keeps std::equal within name. The first matching header wins, and the
    // result is a view into this response.
    if (k.size() == name.size() &&
        std::equal(k.begin(), k.end(), name.begin(), [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
      return v;
  }
  return std::nullopt;
}

AppResponse serve_app_request(const AssetTable& table, std::optional<std::string_view> release_policy,
                              const AppRequest& request) {
  std::string_view uri = request.uri;
  uri = uri.substr(0, uri.find_first_of("?#"));
  // Stays empty for a foreign origin, which resolve_asset then answers with the index page.
  std::string_view path;
  if (uri.starts_with(kAppOrigin)) {
    std::string_view rest = uri.substr(kAppOrigin.size());
    // "cvapp://localhostother/..." is another host, not a path of ours.
    if (rest.empty() || rest.front() == '/') path = rest;
  }

  AppResponse response;
  auto served = resolve_asset(table, path, release_policy);
  // Reached only when /index.html, the last candidate, is also absent or cannot be decoded.
  if (!served) {
    response.status = 500;
    response.headers = {{"Content-Type", "text/plain"}};
    const std::string text = "No embedded file answers " + std::string(path.empty() ? "/" : path);
    response.body.assign(text.begin(), text.end());
    return response;
  }
  response.headers.emplace_back("Access-Control-Allow-Origin", std::string(kAppOrigin));
  response.headers.emplace_back("Content-Type", served->content_type);
  if (served->csp) response.headers.emplace_back("Content-Security-Policy", std::move(*served->csp));
  if (request.method != "HEAD") response.body = std::move(served->bytes);
  return response;
}

}  // namespace corvane::assets
