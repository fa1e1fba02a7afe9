/*
 * Vets an address before it is opened. Bytes are checked first, then the scheme; the address is
 * rebuilt from that scheme and the rest as given, and both the patterns and the caller see this
 * rebuilt form.
 */
#include "platform/url_scope.hpp"

#include "common/url.hpp"

namespace corvane::platform {

namespace {
bool matches_any(const std::vector<nlohmann::json>& entries, std::string_view url) {
  for (const auto& e : entries) {
    // A malformed entry matches nothing, whichever list it stands in.
    if (!e.is_object() || !e.contains("url") || !e["url"].is_string()) continue;
    if (permissions::glob_match(e["url"].get<std::string>(), url)) return true;
  }
  return false;
}
}  // namespace

Result<std::string> check_open_url(std::string_view url, const permissions::ScopeSet& scope) {
  auto refuse = [&](std::string_view why) { return fail("Refused to open the address: " + std::string(why)); };
  if (url.empty()) return refuse("it is empty");
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return refuse("it holds blanks or control characters");
  auto name = url::scheme_of(url);
  if (!name) return refuse(url.back() == ':' ? "it names nothing after its scheme" : "it has no scheme");
  const std::string scheme = *name + ":";
  const std::string normal = scheme + std::string(url.substr(scheme.size()));
  // A deny match wins over an allow match, and an empty allow list refuses every address.
  if (matches_any(scope.deny, normal) || !matches_any(scope.allow, normal))
    return refuse("the scheme " + scheme + " is not allowed");
  // "http://" alone names no host.
  if ((scheme == "http:" || scheme == "https:") && normal.size() <= scheme.size() + 2)
    return refuse("it names no host");
  return normal;
}

}  // namespace corvane::platform
