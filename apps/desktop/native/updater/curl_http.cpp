/*
 * Performs HTTPS GET requests with libcurl and streams the answer to the caller's handlers. Header
 * lines build up a response head, which goes to the head handler once, before the first body piece
 * or after the transfer if there was no body. A handler's error is stored in the Transfer, stops
 * curl and becomes the result of get. Helpers parse the raw content length and supply missing
 * reason phrases.
 */
#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "updater/http.hpp"

namespace corvane::updater {
namespace {

// Global set-up runs once per process, however many clients are created and from whichever
// threads.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Folds ASCII letters only, independent of the locale, which is enough for header names.
std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return out;
}

std::string_view trim_ows(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // Line ends are stripped here too, because curl passes header lines with their CR LF.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// The state of one request, reached by both curl callbacks through their user pointer. The
// handlers are borrowed from the caller of get, which outlives the transfer.
struct Transfer {
  CURL* curl = nullptr;
  const HeadHandler* on_head = nullptr;
  const BodyHandler* on_body = nullptr;
  ResponseHead head;
  bool head_sent = false;
  std::optional<UpdaterError> callback_error;

  bool send_head() {
    if (head_sent) return true;
    // Set before the handler runs, so the handler is not called a second time even if it fails.
    head_sent = true;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &head.status);
    // HTTP/2 and later send no reason phrase, so a standard one fills in.
    if (head.reason.empty()) head.reason = standard_reason(head.status);
    if (*on_head) {
      auto r = (*on_head)(head);
      if (!r) {
        callback_error = r.error();
        return false;
      }
    }
    return true;
  }
};

// Curl calls this with one header line at a time, not null-terminated. Returning any count other
// than the size received would abort the transfer.
std::size_t on_header_line(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * n);
  if (line.starts_with("HTTP/")) {
    // A new response (after a redirect or an interim answer) starts afresh.
    t->head = ResponseHead{};
    auto sp1 = line.find(' ');
    if (sp1 != std::string_view::npos) {
      auto sp2 = line.find(' ', sp1 + 1);
      // The reason is what follows the second space: "HTTP/1.1 404 Not Found" gives "Not Found".
      if (sp2 != std::string_view::npos) t->head.reason = std::string(trim_ows(line.substr(sp2 + 1)));
    }
    return size * n;
  }
  auto colon = line.find(':');
  if (colon != std::string_view::npos && !t->head.content_length &&
      lower(trim_ows(line.substr(0, colon))) == "content-length") {
    // Kept as raw text, the first one winning; parse_content_length turns such text into a number.
    t->head.content_length = std::string(trim_ows(line.substr(colon + 1)));
  }
  return size * n;
}

std::size_t on_body_piece(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  // Returning 0 for a non-empty piece makes curl stop with a write error; the real cause is in
  // callback_error.
  if (!t->send_head()) return 0;
  std::span<const std::uint8_t> piece(reinterpret_cast<const std::uint8_t*>(data), size * n);
  if (*t->on_body && !piece.empty()) {
    auto r = (*t->on_body)(piece);
    if (!r) {
      t->callback_error = r.error();
      return 0;
    }
  }
  return size * n;
}

class CurlClient final : public HttpClient {
 public:
  explicit CurlClient(HttpOptions options) : options_(std::move(options)) { global_init(); }

  Result<ResponseHead, UpdaterError> get(const HttpRequest& request, const HeadHandler& on_head,
                                         const BodyHandler& on_body) override {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) return Err{make_error(ErrorKind::HttpRequestBuild, "cannot create an HTTP request")};
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, &curl_slist_free_all);
    for (const auto& [name, value] : request.headers) {
      // A colon, space or line break in a name would change how the header line is split.
      if (name.empty() || name.find_first_of(":\r\n \t") != std::string::npos)
        return Err{make_error(ErrorKind::InvalidHeaderName, "invalid header name: " + name)};
      // A line break would start another header, and a null byte would cut the line short at
      // c_str().
      if (value.find_first_of("\r\n") != std::string::npos || value.find('\0') != std::string::npos)
        return Err{make_error(ErrorKind::InvalidHeaderValue, "invalid value for header " + name)};
      std::string line = name;
      line.append(": ").append(value);
      auto* next = curl_slist_append(headers.get(), line.c_str());
      // On failure the old list is still owned by `headers` and is freed on return.
      if (!next) return Err{make_error(ErrorKind::HttpRequestBuild, "cannot build the request headers")};
      // The old head is part of the list that `next` heads now.
      static_cast<void>(headers.release());
      headers.reset(next);
    }

    // Curl keeps pointers to this and to the error buffer, so both must live until the transfer
    // ends.
    Transfer t;
    t.curl = curl.get();
    t.on_head = &on_head;
    t.on_body = &on_body;
    char error_text[CURL_ERROR_SIZE] = {0};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    // Keeps curl from using signals for timeouts, which matters in a program with several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    // Redirects have a protocol list of their own; this one stops an https address from leading to
    // plain http.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connect_timeout.count()));
    // Less than one byte per second over the stall time ends the transfer.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Curl counts whole seconds, so milliseconds are rounded up: 1500 becomes 2. The minimum of 1
    // matters because 0 would switch the stall limit off.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME,
                     std::max(1L, static_cast<long>((options_.stall_timeout.count() + 999) / 1000)));
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
    if (!request.user_agent.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, request.user_agent.c_str());
    if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_blob ca{};
    if (options_.extra_ca_pem) {
      ca.data = options_.extra_ca_pem->data();
      ca.len = options_.extra_ca_pem->size();
      // Curl takes its own copy of the certificates.
      ca.flags = CURL_BLOB_COPY;
      curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &ca);
    }
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &on_header_line);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_body_piece);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);

    CURLcode rc = curl_easy_perform(c);
    // Comes before the curl code, since a handler's refusal also shows up there as a mere write
    // error.
    if (t.callback_error) return Err{*t.callback_error};
    // An HTTP error status is no failure here: a 404 returns normally with its status in the head.
    if (rc != CURLE_OK) {
      std::string text = "error sending request for url (" + request.url + "): " + curl_easy_strerror(rc);
      if (error_text[0]) text += std::string(": ") + error_text;
      return Err{make_error(ErrorKind::Request, std::move(text))};
    }
    // With an empty body the body callback never ran, so the head handler gets its call now.
    if (!t.send_head()) return Err{*t.callback_error};
    return t.head;
  }

 private:
  HttpOptions options_;
};

}  // namespace

std::unique_ptr<HttpClient> make_curl_client(HttpOptions options) {
  return std::make_unique<CurlClient>(std::move(options));
}

// Accepts decimal digits with one optional leading plus: "+12" gives 12, while "", "+", "-1" and
// "1 2" give nothing.
std::optional<std::uint64_t> parse_content_length(std::string_view raw) {
  for (char c : raw) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x21 || u > 0x7E) return std::nullopt;
  }
  if (!raw.empty() && raw.front() == '+') raw.remove_prefix(1);
  if (raw.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : raw) {
    if (c < '0' || c > '9') return std::nullopt;
    auto d = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so the value cannot wrap: 18446744073709551615 passes, and the
    // same number ending in 6 is refused.
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

// A status not listed gives an empty reason, so callers must cope with a blank one.
std::string standard_reason(long status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 304:
      return "Not Modified";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 410:
      return "Gone";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    default:
      return "";
  }
}

}  // namespace corvane::updater
