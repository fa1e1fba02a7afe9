#include "platform/url_scope.hpp"

#include <cctype>

namespace corvane::platform {

namespace {
bool matches_any(const std::vector<nlohmann::json>& entries, std::string_view url) {
  for (const auto& e : entries) {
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
  auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return refuse("it has no scheme");
  std::string normal(url);
  for (std::size_t i = 0; i < colon; ++i) {
    auto c = static_cast<unsigned char>(normal[i]);
    bool ok = std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
    if (!ok) return refuse("it has no scheme");
    normal[i] = static_cast<char>(std::tolower(c));
  }
  std::string scheme = normal.substr(0, colon + 1);
  if (matches_any(scope.deny, normal) || !matches_any(scope.allow, normal))
    return refuse("the scheme " + scheme + " is not allowed");
  // "http://" alone names no host.
  if ((scheme == "http:" || scheme == "https:") && normal.size() <= scheme.size() + 2)
    return refuse("it names no host");
  if ((scheme == "mailto:" || scheme == "tel:") && normal.size() == scheme.size())
    return refuse("it names no recipient");
  return normal;
}

}  // namespace corvane::platform
