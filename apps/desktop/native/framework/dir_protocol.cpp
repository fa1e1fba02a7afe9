/*
 * Serves files below one directory as a protocol handler. A request path is decoded, split and
 * rebuilt as a relative path, then looked up in a few spellings, with the root's index.html as the
 * last resort. Every lookup passes through `inside`, which compares resolved paths, and the file's
 * extension decides the content type.
 */
#include "framework/dir_protocol.hpp"

#include <fstream>
#include <iterator>
#include <map>

#include "framework/url.hpp"

namespace corvane::fw {
namespace {
namespace fs = std::filesystem;

std::string type_for(const fs::path& file) {
  static const std::map<std::string, std::string> types = {
      {".html", "text/html"},        {".js", "text/javascript"},
      {".mjs", "text/javascript"},   {".css", "text/css"},
      {".json", "application/json"}, {".svg", "image/svg+xml"},
      {".png", "image/png"},         {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},       {".ico", "image/vnd.microsoft.icon"},
      {".woff", "font/woff"},        {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},          {".otf", "font/otf"},
      {".wasm", "application/wasm"}, {".txt", "text/plain"},
      {".webp", "image/webp"},       {".mp4", "video/mp4"}};
  // The lookup is case-sensitive and sees the last extension only: "app.min.js" is found as ".js".
  auto it = types.find(file.extension().string());
  return it == types.end() ? "application/octet-stream" : it->second;
}

// The file for a relative path, only when it lies inside root.
std::optional<fs::path> inside(const fs::path& root, const std::string& relative) {
  std::error_code ec;
  // Resolves symbolic links and dots before the comparison, so a link inside root that points
  // elsewhere counts as outside.
  fs::path candidate = fs::weakly_canonical(root / relative, ec);
  if (ec || !fs::is_regular_file(candidate, ec)) return std::nullopt;
  const auto& r = root.native();
  const auto& c = candidate.native();
  // The separator check keeps siblings out: with root "/srv/app", the file "/srv/app2/x" shares
  // the prefix but has '2' where '/' must be.
  if (c.size() <= r.size() || c.compare(0, r.size(), r) != 0 || c[r.size()] != '/') return std::nullopt;
  return candidate;
}
}  // namespace

ProtocolHandler serve_directory(fs::path root, std::string page_policy) {
  std::error_code ec;
  // `inside` compares path text, so root has to be in the same resolved form as the candidates.
  auto canonical_root = fs::weakly_canonical(root, ec);
  if (!ec) root = canonical_root;
  return [root = std::move(root), page_policy = std::move(page_policy)](const HttpRequest& request) {
    // Decoding comes before the checks, so an encoded "%2e%2e" is seen as "..".
    std::string path = url::percent_decode(url::path_of(request.uri));
    bool hostile = path.find('\0') != std::string::npos || path.find('\\') != std::string::npos;
    std::string relative;
    for (auto& part : fs::path(path)) {
      auto s = part.string();
      // Dropping the leading "/" keeps `relative` relative; joining an absolute path to root would
      // replace root altogether.
      if (s == "/" || s.empty() || s == ".") continue;
      if (s == "..") hostile = true;
      if (!relative.empty()) relative += '/';
      relative += s;
    }
    std::optional<fs::path> file;
    if (!hostile && !relative.empty()) {
      // "docs/guide" is tried as itself, then "docs/guide.html", then "docs/guide/index.html". A
      // directory fails the first try, as only regular files count.
      file = inside(root, relative);
      if (!file) file = inside(root, relative + ".html");
      if (!file) file = inside(root, relative + "/index.html");
    }
    // Unknown and hostile paths alike get the root page, so a page's own routes load it; 404 is
    // left for a root without index.html.
    if (!file) file = inside(root, "index.html");
    HttpResponse response;
    response.set_header("Access-Control-Allow-Origin", "cvapp://localhost");
    if (!file) {
      response.status = 404;
      response.set_header("Content-Type", "text/plain");
      std::string text = "not found";
      response.body.assign(text.begin(), text.end());
      return response;
    }
    std::ifstream in(*file, std::ios::binary);
    response.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    auto type = type_for(*file);
    response.set_header("Content-Type", type);
    // The policy also goes with the fallback page, since the type is that of the file served, not
    // of the path requested.
    if (type == "text/html" && !page_policy.empty()) response.set_header("Content-Security-Policy", page_policy);
    return response;
  };
}

}  // namespace corvane::fw
