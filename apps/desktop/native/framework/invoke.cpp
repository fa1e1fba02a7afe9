#include "framework/invoke.hpp"

namespace corvane::fw {

Responder::Responder(std::string command, Deliver deliver)
    : command_(std::move(command)), deliver_(std::move(deliver)) {}

Responder& Responder::operator=(Responder&& other) noexcept {
  if (this != &other) {
    answer_if_unanswered();
    command_ = std::move(other.command_);
    deliver_ = std::move(other.deliver_);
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
    deliver_ = nullptr;
  }
}

void Responder::respond(Answer answer) {
  if (!deliver_) return;  // exactly one answer
  auto deliver = std::move(deliver_);
  deliver_ = nullptr;
  deliver(std::move(answer));
}

std::optional<std::pair<std::string_view, std::vector<std::uint8_t>>> split_bytes_body(
    const std::vector<std::uint8_t>& body) {
  if (body.size() < 4) return std::nullopt;
  const std::uint64_t n = std::uint64_t(body[0]) | std::uint64_t(body[1]) << 8 | std::uint64_t(body[2]) << 16 |
                          std::uint64_t(body[3]) << 24;
  if (n > body.size() - 4) return std::nullopt;
  const auto* json = reinterpret_cast<const char*>(body.data() + 4);
  return std::make_pair(std::string_view(json, n),
                        std::vector<std::uint8_t>(body.begin() + 4 + static_cast<std::ptrdiff_t>(n), body.end()));
}

std::string command_not_found(std::string_view command) { return "command " + std::string(command) + " not found"; }

std::string invalid_argument(std::string_view command, std::string_view key, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

}  // namespace corvane::fw
