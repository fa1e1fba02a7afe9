#pragma once
// Takes the log records of every thread while it lives, at `level` and
// above, then puts the earlier level back and the fallback sink in place.
#include <mutex>
#include <string>
#include <vector>

#include "common/log.hpp"

namespace corvane::testing {

class LogCapture {
 public:
  struct Line {
    log::Level level;
    std::string target;
    std::string message;
  };
  explicit LogCapture(log::Level level = log::Level::Debug) : previous_(log::max_level()) {
    log::set_max_level(level);
    log::set_sink([this](const log::Record& r) {
      std::lock_guard lock(mutex_);
      lines_.push_back({r.level, std::string(r.target), std::string(r.message)});
    });
  }
  ~LogCapture() {
    log::set_sink(nullptr);
    log::set_max_level(previous_);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<Line> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  bool has(log::Level level, const std::string& message) const {
    std::lock_guard lock(mutex_);
    for (const auto& line : lines_)
      if (line.level == level && line.message == message) return true;
    return false;
  }

 private:
  log::Level previous_;
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
};

}  // namespace corvane::testing
