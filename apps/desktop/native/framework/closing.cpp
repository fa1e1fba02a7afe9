#include "framework/closing.hpp"

namespace corvane::fw {

CloseStep CloseRequests::request(const std::string& label, bool listens, Clock::time_point now) {
  State& s = windows_[label];
  if (s.gone) return CloseStep::Destroy;
  // The confirm is already asking the user; a second one would only stack.
  if (s.asking) return CloseStep::Wait;
  if (s.pending) return now - s.since >= kPatience ? CloseStep::Destroy : CloseStep::Wait;
  s.pending = true;
  s.since = now;
  s.try_close = false;
  if (listens) {
    s.question = 0;
    return CloseStep::Deliver;
  }
  s.question = ++questions_;
  return CloseStep::Ask;
}

std::uint64_t CloseRequests::question(const std::string& label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? 0 : it->second.question;
}

CloseStep CloseRequests::answered(const std::string& label, std::uint64_t number, std::optional<bool> keeps) {
  auto it = windows_.find(label);
  if (it == windows_.end() || number == 0 || it->second.question != number || !it->second.pending)
    return CloseStep::Wait;
  State& s = it->second;
  s.question = 0;
  if (!keeps) {
    // The page could not be asked: the web view asks it its own way.
    s.try_close = true;
    return CloseStep::TryClose;
  }
  return *keeps ? CloseStep::Confirm : CloseStep::Destroy;
}

CloseStep CloseRequests::timed_out(const std::string& label, std::uint64_t number) {
  return answered(label, number, std::nullopt);
}

void CloseRequests::kept_open(const std::string& label) {
  auto it = windows_.find(label);
  // Only a delivered request is the hook's to answer; a question stays open.
  if (it == windows_.end() || it->second.question != 0 || it->second.try_close) return;
  it->second.pending = false;
}

void CloseRequests::confirm_shown(const std::string& label) {
  State& s = windows_[label];
  s.asking = true;
  s.pending = false;
  s.question = 0;
}

void CloseRequests::confirm_answered(const std::string& label) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  it->second.asking = false;
  it->second.try_close = false;
}

bool CloseRequests::closing(const std::string& label) const {
  auto it = windows_.find(label);
  return it != windows_.end() && (it->second.asking || (it->second.pending && it->second.try_close));
}

bool CloseRequests::process_gone(const std::string& label) {
  State& s = windows_[label];
  s.gone = true;
  return s.pending || s.asking;
}

void CloseRequests::page_loaded(const std::string& label) { windows_.erase(label); }

void CloseRequests::forget(const std::string& label) { windows_.erase(label); }

}  // namespace corvane::fw
