#pragma once
// One command call from a page and its single answer.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.hpp"
#include "framework/http.hpp"

namespace corvane::fw {

// What goes back to the page: a JSON value, raw bytes (the page gets an
// ArrayBuffer), or a failure value (rejects the page's promise with it).
class Answer {
 public:
  enum class Kind { Json, Bytes, Failure };

  static Answer json(nlohmann::ordered_json value) { return Answer(Kind::Json, std::move(value), {}); }
  static Answer null() { return json(nullptr); }
  static Answer bytes(std::vector<std::uint8_t> data) { return Answer(Kind::Bytes, nullptr, std::move(data)); }
  static Answer failure(nlohmann::ordered_json value) { return Answer(Kind::Failure, std::move(value), {}); }
  static Answer failure(std::string message) { return failure(nlohmann::ordered_json(std::move(message))); }
  static Answer failure(const char* message) { return failure(std::string(message)); }
  // A text failure becomes a JSON string; success becomes the value.
  static Answer from(Result<nlohmann::ordered_json> result) {
    return result.ok() ? json(std::move(result).value()) : failure(result.error());
  }

  // Work for the main thread once the answer has been handed to the page,
  // never before it (a restart after install_update's answer).
  Answer&& then(std::function<void()> after) && {
    after_ = std::move(after);
    return std::move(*this);
  }
  std::function<void()> take_then() { return std::exchange(after_, nullptr); }

  Kind kind() const { return kind_; }
  bool ok() const { return kind_ != Kind::Failure; }
  const nlohmann::ordered_json& value() const { return value_; }
  const std::vector<std::uint8_t>& data() const { return bytes_; }
  std::vector<std::uint8_t>& data() { return bytes_; }

 private:
  Answer(Kind kind, nlohmann::ordered_json value, std::vector<std::uint8_t> bytes)
      : kind_(kind), value_(std::move(value)), bytes_(std::move(bytes)) {}
  Kind kind_;
  nlohmann::ordered_json value_;
  std::vector<std::uint8_t> bytes_;
  std::function<void()> after_;
};

// Sends the one answer of a call. Movable, callable from any thread; the
// answer reaches the page on the main thread. A responder dropped without an
// answer answers a failure, so no page promise waits forever.
class Responder {
 public:
  using Deliver = std::function<void(Answer)>;

  Responder() = default;
  Responder(std::string command, Deliver deliver);
  Responder(Responder&&) noexcept = default;
  Responder& operator=(Responder&&) noexcept;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder();

  void respond(Answer answer);
  void ok(nlohmann::ordered_json value) { respond(Answer::json(std::move(value))); }
  void fail(std::string message) { respond(Answer::failure(std::move(message))); }
  bool answered() const { return !deliver_; }

 private:
  std::string command_;
  Deliver deliver_;
};

// A call as handlers receive it. The window label is the label of the web
// view that delivered the request, never a value from the message.
struct Invoke {
  std::string command;
  nlohmann::ordered_json args;  // as sent; usually an object
  std::string window_label;
  std::string webview_label;
  bool local_origin = false;  // the page came from the application origin
  // Raw bytes sent beside the arguments (invoke(cmd, args, bytes)); empty
  // for a plain call.
  std::vector<std::uint8_t> bytes;
  Responder responder;
};

// A call body carrying bytes: the arguments' JSON length as four
// little-endian bytes, the JSON, then the bytes.
inline constexpr std::string_view kBytesBodyType = "application/x-corvane-args-bytes";
// Splits such a body; empty when the length does not fit.
std::optional<std::pair<std::string_view, std::vector<std::uint8_t>>> split_bytes_body(
    const std::vector<std::uint8_t>& body);

// A command request as the page sent it: the command from the path, the
// arguments from a JSON body or a bytes body (an empty body is no arguments).
struct CallRequest {
  std::string command;
  nlohmann::ordered_json arguments;
  std::vector<std::uint8_t> bytes;
};
// The longest command name a request may carry.
inline constexpr std::size_t kMaxCommandName = 512;
// Fails with the text the page gets back: an unknown command, or invalid args.
Result<CallRequest> parse_call(const HttpRequest& request);

// The framework's own failure texts.
std::string command_not_found(std::string_view command);
std::string invalid_argument(std::string_view command, std::string_view key, std::string_view reason);

}  // namespace corvane::fw
