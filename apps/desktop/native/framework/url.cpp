/*
 * Takes addresses apart and converts percent escapes. origin_of and path_of both start from
 * scheme_of, skip its length plus the colon, and look for the first '/', '?' or '#' after the
 * "//". The functions share no state and return new strings.
 */
#include "framework/url.hpp"

#include <cctype>

namespace corvane::fw::url {
namespace {
int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape needs two characters after the '%': in "a%4" it stands at 1, and 1 + 2 is not
    // below 3, so it is copied as written.
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string percent_encode(std::string_view text) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that c >> 4 stays within 0 to 15 for bytes above 127 too.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(digits[c >> 4]);
      out.push_back(digits[c & 15]);
    }
  }
  return out;
}

std::optional<std::string> origin_of(std::string_view text) {
  auto scheme = scheme_of(text);
  if (!scheme) return std::nullopt;
  auto rest = text.substr(scheme->size() + 1);
  if (rest.substr(0, 2) != "//") return std::nullopt;
  auto end = rest.find_first_of("/?#", 2);
  // `end` counts from the start of `rest`: in "//localhost/a" it is 11, which leaves 9 characters
  // of host.
  auto authority = rest.substr(2, end == std::string_view::npos ? std::string_view::npos : end - 2);
  if (authority.empty()) return std::nullopt;
  std::string host;
  for (char c : authority) host.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return *scheme + "://" + host;
}

std::string path_of(std::string_view text) {
  auto scheme = scheme_of(text);
  std::string_view rest = scheme ? text.substr(scheme->size() + 1) : text;
  if (rest.substr(0, 2) == "//") {
    auto slash = rest.find_first_of("/?#", 2);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  auto end = rest.find_first_of("?#");
  return std::string(rest.substr(0, end));
}

}  // namespace corvane::fw::url
