#pragma once
// Fakes that record what the updater sends out: events and log records.
#include <mutex>
#include <string>
#include <vector>

#include "common/events.hpp"
#include "common/log.hpp"
#include "framework/testing/log_capture.hpp"

namespace corvane::updater::testing {

struct SentEvent {
  std::string label;
  std::string event;
  nlohmann::json payload;
};

class RecordingEvents : public EventSink {
 public:
  void emit_all(std::string_view event, const nlohmann::json& payload) override { add("*", event, payload); }
  void emit_to(std::string_view label, std::string_view event, const nlohmann::json& payload) override {
    if (fail_sends) throw std::runtime_error("no window");
    add(label, event, payload);
  }
  void emit_all_bytes(std::string_view event, std::vector<std::uint8_t>) override { add("*", event, nullptr); }
  std::vector<SentEvent> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  bool fail_sends = false;

 private:
  void add(std::string_view label, std::string_view event, const nlohmann::json& payload) {
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(label), std::string(event), payload});
  }
  std::mutex mutex_;
  std::vector<SentEvent> events_;
};

// The updater logs its failures at Warn; its trace lines stay out.
struct LogCapture : corvane::testing::LogCapture {
  LogCapture() : corvane::testing::LogCapture(log::Level::Warn) {}
};

}  // namespace corvane::updater::testing
