#pragma once
// Native-to-page events. The framework implements this; modules that emit
// (system audio, updater, pop-out bridge) take it by reference so their tests
// can record what was sent. Emitting never blocks on the main thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace corvane {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // To every window.
  virtual void emit_all(std::string_view event, const nlohmann::json& payload) = 0;
  // To the one window with this label; nothing when none has it.
  virtual void emit_to(std::string_view label, std::string_view event, const nlohmann::json& payload) = 0;
  // Raw bytes to every window (the page receives an ArrayBuffer), for payloads
  // too large to travel as script text.
  virtual void emit_all_bytes(std::string_view event, std::vector<std::uint8_t> bytes) = 0;
};

}  // namespace corvane
