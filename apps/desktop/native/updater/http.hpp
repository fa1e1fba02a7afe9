#pragma once
// The HTTP client the update facility speaks through: GET only, https only.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/result.hpp"
#include "updater/error.hpp"

namespace corvane::updater {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpOptions {
  // Bounded waits: a server that accepts nothing, or stops sending, fails the
  // request instead of holding it forever.
  std::chrono::milliseconds connect_timeout{std::chrono::seconds(30)};
  std::chrono::milliseconds stall_timeout{std::chrono::seconds(60)};
  // Extra trusted roots (PEM) on top of the system store; tests only.
  std::optional<std::string> extra_ca_pem;
};

struct ResponseHead {
  long status = 0;
  std::string reason;                         // the status line's phrase, or the standard one
  std::optional<std::string> content_length;  // the raw header value, first one wins
};

struct HttpRequest {
  std::string url;
  Headers headers;
  std::string user_agent;
};

// on_head runs once, before the first body piece (or at the end when there is
// no body); on_body runs for every piece as it arrives. A callback that fails
// stops the transfer and its error is the result.
using HeadHandler = std::function<Result<void, UpdaterError>(const ResponseHead&)>;
using BodyHandler = std::function<Result<void, UpdaterError>(std::span<const std::uint8_t>)>;

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual Result<ResponseHead, UpdaterError> get(const HttpRequest& request, const HeadHandler& on_head,
                                                 const BodyHandler& on_body) = 0;
};

// libcurl with the system's trusted roots; redirects are followed, to https only.
std::unique_ptr<HttpClient> make_curl_client(HttpOptions options);

// The Content-Length value when it is visible ASCII and an unsigned decimal
// number (a leading "+" allowed); otherwise none.
std::optional<std::uint64_t> parse_content_length(std::string_view raw);

std::string standard_reason(long status);

}  // namespace corvane::updater
