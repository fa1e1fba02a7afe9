#pragma once
// Requests the web view makes to our custom schemes, and their answers.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace corvane::fw {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string uri;     // full address, e.g. "cvapp://localhost/assets/a.js?x"
  std::string method;  // "GET", "POST", ...
  Headers headers;
  std::vector<std::uint8_t> body;

  // Case-insensitive header lookup; nullptr when absent.
  const std::string* header(std::string_view name) const;
};

struct HttpResponse {
  int status = 200;
  Headers headers;
  std::vector<std::uint8_t> body;

  const std::string* header(std::string_view name) const;
  void set_header(std::string name, std::string value);
  std::string body_text() const { return std::string(body.begin(), body.end()); }
};

}  // namespace corvane::fw
