#pragma once
// Fakes that record what the updater sends out: events and log records.
#include <mutex>
#include <string>
#include <vector>

#include "common/events.hpp"
#include "common/log.hpp"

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

// Installs itself as the log sink at level Warn for its lifetime.
class LogCapture {
 public:
  struct Line {
    log::Level level;
    std::string target;
    std::string message;
  };
  LogCapture() : previous_(log::max_level()) {
    log::set_max_level(log::Level::Warn);
    log::set_sink([this](const log::Record& r) {
      std::lock_guard lock(mutex_);
      lines_.push_back({r.level, std::string(r.target), std::string(r.message)});
    });
  }
  ~LogCapture() {
    log::set_sink(nullptr);
    log::set_max_level(previous_);
  }
  std::vector<Line> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  log::Level previous_;
  std::mutex mutex_;
  std::vector<Line> lines_;
};

}  // namespace corvane::updater::testing
