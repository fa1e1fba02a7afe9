/*
 * Turns a page's request into a command call and makes sure that call gets one answer. parse_call
 * takes the command from the path and the arguments from the body, using split_bytes_body when raw
 * bytes travel along. A Responder then holds the delivery function until respond uses it up; an
 * empty function means answered, and destruction or reassignment answers a failure if it is still
 * set.
 */
#include "framework/invoke.hpp"

#include "common/args.hpp"
#include "framework/url.hpp"

namespace corvane::fw {

Responder::Responder(std::string command, Deliver deliver)
    : command_(std::move(command)), deliver_(std::move(deliver)) {}

Responder& Responder::operator=(Responder&& other) noexcept {
  if (this != &other) {
    // The call held so far is answered before command_ is overwritten, so the failure names the
    // right command.
    answer_if_unanswered();
    command_ = std::move(other.command_);
    deliver_ = std::move(other.deliver_);
    // A moved-from std::function may still hold something; clearing it keeps the other responder
    // from answering too.
    other.deliver_ = nullptr;
  }
  return *this;
}

Responder::~Responder() { answer_if_unanswered(); }

// From a destructor or a move: nothing may escape, and a failure to answer
// (out of memory) cannot be reported to anyone; it costs only that answer.
void Responder::answer_if_unanswered() noexcept {
  if (!deliver_) return;
  try {
    respond(Answer::failure("command " + command_ + " was not answered"));
  } catch (...) {
    // Reached with deliver_ still set when building the failure text threw.
    deliver_ = nullptr;
  }
}

void Responder::respond(Answer answer) {
  if (!deliver_) return;  // exactly one answer
  auto deliver = std::move(deliver_);
  // Cleared before the call, so a delivery that throws or comes back here cannot answer twice.
  deliver_ = nullptr;
  deliver(std::move(answer));
}

std::optional<std::pair<std::string_view, std::vector<std::uint8_t>>> split_bytes_body(
    const std::vector<std::uint8_t>& body) {
  if (body.size() < 4) return std::nullopt;
  // Example: 02 00 00 00 7B 7D 07 gives n = 2, the JSON text {} and one byte, 07. The 64-bit casts
  // keep the top byte's shift from overflowing an int.
  const std::uint64_t n = std::uint64_t(body[0]) | std::uint64_t(body[1]) << 8 | std::uint64_t(body[2]) << 16 |
                          std::uint64_t(body[3]) << 24;
  if (n > body.size() - 4) return std::nullopt;
  const auto* json = reinterpret_cast<const char*>(body.data() + 4);
  // The JSON view points into `body`, which must outlive it; the bytes are a copy.
  return std::make_pair(std::string_view(json, n),
                        std::vector<std::uint8_t>(body.begin() + 4 + static_cast<std::ptrdiff_t>(n), body.end()));
}

Result<CallRequest> parse_call(const HttpRequest& request) {
  CallRequest call;
  std::string path = url::path_of(request.uri);
  if (!path.empty() && path.front() == '/') path.erase(path.begin());
  // Decoding comes after the slash is dropped: /plugin%3Aevent%7Clisten becomes
  // plugin:event|listen.
  call.command = url::percent_decode(path);
  // The limit counts decoded bytes, and the failure repeats at most 64 of them.
  if (call.command.empty() || call.command.size() > kMaxCommandName)
    return fail(command_not_found(call.command.substr(0, 64)));

  call.arguments = nlohmann::ordered_json::object();
  const std::string* type = request.header("Content-Type");
  // A prefix match, so parameters after the media type are accepted.
  if (type && type->rfind(kBytesBodyType, 0) == 0) {
    auto split = split_bytes_body(request.body);
    if (!split) return fail("invalid args for command `" + call.command + "`: the body is malformed");
    // With exceptions off, bad JSON gives a discarded value, which the check below catches for
    // both kinds of body. Empty JSON text before the bytes fails there too.
    call.arguments = nlohmann::ordered_json::parse(split->first.begin(), split->first.end(), nullptr, false);
    call.bytes = std::move(split->second);
  } else if (!request.body.empty()) {
    call.arguments = nlohmann::ordered_json::parse(request.body.begin(), request.body.end(), nullptr, false);
  }
  if (call.arguments.is_discarded())
    return fail("invalid args for command `" + call.command + "`: the body is not JSON");
  return call;
}

std::string command_not_found(std::string_view command) { return "command " + std::string(command) + " not found"; }

std::string invalid_argument(std::string_view command, std::string_view key, std::string_view reason) {
  return corvane::args::invalid_argument(command, key, reason);
}

}  // namespace corvane::fw
