/*
 * Finds and sets headers by scanning the list in order, ignoring case in names; when a name occurs
 * twice, the first entry is the one used.
 */
#include "framework/http.hpp"

#include <algorithm>
#include <cctype>

namespace corvane::fw {
namespace {
bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}
const std::string* find(const Headers& headers, std::string_view name) {
  for (const auto& [k, v] : headers)
    if (iequals(k, name)) return &v;
  return nullptr;
}
}  // namespace

const std::string* HttpRequest::header(std::string_view name) const { return find(headers, name); }
const std::string* HttpResponse::header(std::string_view name) const { return find(headers, name); }

void HttpResponse::set_header(std::string name, std::string value) {
  for (auto& [k, v] : headers) {
    if (iequals(k, name)) {
      // The stored name keeps its spelling: setting content-type over Content-Type changes only
      // the value.
      v = std::move(value);
      return;
    }
  }
  headers.emplace_back(std::move(name), std::move(value));
}

}  // namespace corvane::fw
