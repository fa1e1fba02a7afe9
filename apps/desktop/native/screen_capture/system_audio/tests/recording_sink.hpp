#pragma once
// An EventSink that keeps what was emitted, for the tests.
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "common/events.hpp"

namespace corvane::system_audio::testing {

class RecordingSink final : public EventSink {
 public:
  struct Event {
    std::string name;
    nlohmann::json payload;           // JSON events
    std::vector<std::uint8_t> bytes;  // byte events
    bool binary = false;
  };

  void emit_all(std::string_view event, const nlohmann::json& payload) override {
    std::lock_guard l(m_);
    events_.push_back(Event{std::string(event), payload, {}, false});
    cv_.notify_all();
  }
  void emit_to(std::string_view, std::string_view event, const nlohmann::json& payload) override {
    std::lock_guard l(m_);
    to_one_.push_back(Event{std::string(event), payload, {}, false});
  }
  void emit_all_bytes(std::string_view event, std::vector<std::uint8_t> bytes) override {
    std::lock_guard l(m_);
    events_.push_back(Event{std::string(event), nullptr, std::move(bytes), true});
    cv_.notify_all();
  }

  std::vector<Event> events() const {
    std::lock_guard l(m_);
    return events_;
  }
  std::size_t count(const std::string& name) const {
    std::lock_guard l(m_);
    std::size_t n = 0;
    for (const auto& e : events_) n += e.name == name ? 1 : 0;
    return n;
  }
  // Waits until `n` events of that name have come, at most `limit`.
  bool wait_for(const std::string& name, std::size_t n, std::chrono::milliseconds limit) const {
    std::unique_lock l(m_);
    return cv_.wait_for(l, limit, [&] {
      std::size_t k = 0;
      for (const auto& e : events_) k += e.name == name ? 1 : 0;
      return k >= n;
    });
  }
  std::size_t sent_to_one() const {
    std::lock_guard l(m_);
    return to_one_.size();
  }

  static std::vector<float> floats(const Event& e) {
    std::vector<float> out(e.bytes.size() / sizeof(float));
    std::memcpy(out.data(), e.bytes.data(), out.size() * sizeof(float));
    return out;
  }

 private:
  mutable std::mutex m_;
  mutable std::condition_variable cv_;
  std::vector<Event> events_;
  std::vector<Event> to_one_;
};

}  // namespace corvane::system_audio::testing
