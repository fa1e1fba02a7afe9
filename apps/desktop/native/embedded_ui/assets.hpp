#pragma once
// The user interface's files, compiled into the program as Brotli streams in
// a perfect-hash table, and the handler that answers the application origin
// from them. Nothing is read from disk at run time.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "embedded_ui/phf.hpp"

namespace corvane::assets {

enum class CspKind { Script, Style };

struct CspHashEntry {
  CspKind kind;
  std::string_view source;  // "'sha256-<base64>'"
};

struct AssetEntry {
  std::string_view path;        // "/assets/index-abc.js"
  std::string_view compressed;  // one Brotli stream
};

struct PageHashes {
  std::string_view path;
  std::span<const CspHashEntry> hashes;  // inline scripts of the page
};

struct AssetTable {
  std::uint64_t key = 0;
  std::span<const Displacement> displacements;
  std::span<const AssetEntry> files;
  std::span<const CspHashEntry> global_hashes;  // one per script file
  std::span<const Displacement> page_displacements;
  std::span<const PageHashes> pages;
};

// The table generated from the built UI folder; defined by the source that
// corvane_embed_ui() adds to a target.
const AssetTable& embedded_asset_table();

// Index of the entry stored under exactly `path`, without decompressing.
std::optional<std::size_t> find_asset(const AssetTable& table, std::string_view path);
// The decompressed content of the entry stored under exactly `path`; none
// when there is no such entry or its stream does not decode.
std::optional<std::vector<std::uint8_t>> lookup_asset(const AssetTable& table, std::string_view path);
// The inline-script hashes of one page (empty when it has none).
std::span<const CspHashEntry> page_hashes(const AssetTable& table, std::string_view path);

// Markers a page may carry in nonce attributes; each occurrence becomes a
// fresh nonce that the page's policy allows.
inline constexpr std::string_view kScriptNonceMarker = "__CORVANE_SCRIPT_NONCE__";
inline constexpr std::string_view kStyleNonceMarker = "__CORVANE_STYLE_NONCE__";

struct PagePolicy {
  std::string html;    // the page with its nonce markers replaced
  std::string policy;  // the content security policy to send with it
};

using NonceSource = std::function<std::uint64_t()>;
std::uint64_t random_nonce();

PagePolicy apply_page_policy(std::string_view release_policy, std::string html,
                             std::span<const CspHashEntry> global_hashes, std::span<const CspHashEntry> page_hashes,
                             const NonceSource& nonce = random_nonce);

// Content type by file signature (except for ".svg"), then by extension.
std::string content_type_for(std::string_view path, std::span<const std::uint8_t> bytes);

// Percent-decodes `path` (invalid escapes stay as they are) and replaces
// byte sequences that are not UTF-8 by U+FFFD.
std::string percent_decode_lossy(std::string_view path);
// "/" + the components of `path` split at "/" and "\", without empty and "."
// components; ".." components are kept as they are.
std::string normalize_key(std::string_view path);

struct ServedAsset {
  std::vector<std::uint8_t> bytes;
  std::string content_type;
  std::optional<std::string> csp;
  std::string key;  // the table path that answered
};

// Resolves the path part of a request address: the file itself, then
// "<path>.html", "<path>/index.html" and finally the page "/index.html".
// HTML answers carry `release_policy` with the hashes when it is given.
std::optional<ServedAsset> resolve_asset(const AssetTable& table, std::string_view path,
                                         std::optional<std::string_view> release_policy,
                                         const NonceSource& nonce = random_nonce);

// The origin of the application's pages.
inline constexpr std::string_view kAppOrigin = "cvapp://localhost";

struct AppRequest {
  std::string uri;
  std::string method = "GET";
};

struct AppResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::uint8_t> body;

  std::optional<std::string_view> header(std::string_view name) const;
};

// Answers one request of the application origin from the table.
AppResponse serve_app_request(const AssetTable& table, std::optional<std::string_view> release_policy,
                              const AppRequest& request);

}  // namespace corvane::assets
