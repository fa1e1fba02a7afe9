#include "framework/invoke.hpp"

namespace corvane::fw {

Responder::Responder(std::string command, Deliver deliver)
    : command_(std::move(command)), deliver_(std::move(deliver)) {}

Responder& Responder::operator=(Responder&& other) noexcept {
  if (this != &other) {
    if (deliver_) respond(Answer::failure("command " + command_ + " was not answered"));
    command_ = std::move(other.command_);
    deliver_ = std::move(other.deliver_);
    other.deliver_ = nullptr;
  }
  return *this;
}

Responder::~Responder() {
  if (deliver_) respond(Answer::failure("command " + command_ + " was not answered"));
}

void Responder::respond(Answer answer) {
  if (!deliver_) return;  // exactly one answer
  auto deliver = std::move(deliver_);
  deliver_ = nullptr;
  deliver(std::move(answer));
}

std::string command_not_found(std::string_view command) { return "command " + std::string(command) + " not found"; }

std::string invalid_argument(std::string_view command, std::string_view key, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

}  // namespace corvane::fw
