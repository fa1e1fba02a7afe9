/*
 * Extracts the lower-cased scheme from a text, or nothing if the text is malformed.
 */
#include "common/url.hpp"

#include <cctype>

namespace corvane::url {

std::optional<std::string> scheme_of(std::string_view text) {
  auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  // The first character must be a letter, so "1a:x" has no scheme although digits may follow
  // later.
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return std::nullopt;
  std::string scheme;
  for (std::size_t i = 0; i < colon; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (!(std::isalnum(c) || c == '+' || c == '-' || c == '.')) return std::nullopt;
    scheme.push_back(static_cast<char>(std::tolower(c)));
  }
  auto rest = text.substr(colon + 1);
  if (rest.empty()) return std::nullopt;
  // Bytes above 0x7f pass, so unescaped UTF-8 is accepted here.
  for (unsigned char c : rest)
    if (c <= 0x20 || c == 0x7f) return std::nullopt;
  return scheme;
}

}  // namespace corvane::url
