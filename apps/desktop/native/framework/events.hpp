#pragma once
// Native-to-page events. Pages register listeners through
// "plugin:event|listen"; an event reaches only windows listening to it.
// JSON payloads travel as script; byte payloads wait here until the page
// fetches them, so megabytes never become script text.
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/events.hpp"
#include "common/result.hpp"

namespace corvane::fw {

class Host;

// Event names: 1..256 of A-Z a-z 0-9 - / : _
bool valid_event_name(std::string_view name);

class EventHub : public EventSink {
 public:
  // Byte payloads kept per window until fetched; beyond this the oldest go.
  static constexpr std::size_t kMaxPendingBytes = 64u << 20;

  EventHub(Host& host, std::string invoke_key);

  // Main thread.
  void listen(const std::string& label, std::string event, std::uint64_t id);
  void unlisten(const std::string& label, const std::string& event, std::uint64_t id);
  void forget_window(const std::string& label);  // page reloaded or window gone
  bool listening(const std::string& label, std::string_view event) const;
  // The byte payload behind a ticket handed to the window; removed on fetch.
  std::optional<std::vector<std::uint8_t>> take_bytes(const std::string& label, std::uint64_t ticket);

  // EventSink (any thread).
  void emit_all(std::string_view event, const nlohmann::json& payload) override;
  void emit_to(std::string_view label, std::string_view event, const nlohmann::json& payload) override;
  void emit_all_bytes(std::string_view event, std::vector<std::uint8_t> bytes) override;

  // A message on a page channel; channels need no listener.
  void send_channel(std::string_view label, std::uint64_t channel, const nlohmann::json& message);

 private:
  void deliver_json(const std::string& label, const std::string& event, const std::string& payload_json);
  std::string dispatch_script(const std::string& event, const std::string& payload_json,
                              std::optional<std::uint64_t> ticket) const;

  Host& host_;
  std::string key_;
  mutable std::mutex mutex_;
  // label -> event -> listener ids
  std::map<std::string, std::map<std::string, std::set<std::uint64_t>, std::less<>>, std::less<>> listeners_;
  struct Pending {
    std::uint64_t ticket;
    std::vector<std::uint8_t> bytes;
  };
  std::map<std::string, std::deque<Pending>, std::less<>> pending_;
  std::map<std::string, std::size_t, std::less<>> pending_size_;
  std::uint64_t next_ticket_ = 1;
  bool dropped_warned_ = false;
};

}  // namespace corvane::fw
