/*
 * Turns native events into script calls in the pages that listen for them. Registrations are kept
 * per window label. An emit call serialises a JSON payload at once, then posts a task to the host,
 * and that task builds the script and evaluates it. Byte payloads wait in a queue per window under
 * a ticket; the page is sent only the ticket, and the bytes leave through take_bytes. One mutex
 * guards listeners, queues, sizes and the ticket counter, and it is released before the host is
 * called.
 */
#include "framework/events.hpp"

#include "common/log.hpp"
#include "framework/host.hpp"

namespace corvane::fw {
namespace {
constexpr const char* kTarget = "corvane::framework::events";

std::string to_json_text(const nlohmann::json& value) {
  // Invalid UTF-8 in a payload becomes replacement characters, never an exception.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
}  // namespace

bool valid_event_name(std::string_view name) {
  if (name.empty() || name.size() > 256) return false;
  for (unsigned char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
              c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

EventHub::EventHub(Host& host, std::string invoke_key) : host_(host), key_(std::move(invoke_key)) {}

void EventHub::listen(const std::string& label, std::string event, std::uint64_t id) {
  std::lock_guard lock(mutex_);
  listeners_[label][std::move(event)].insert(id);
}

// An unknown label or event is ignored. The event entry goes with its last id; the label entry
// stays until forget_window.
void EventHub::unlisten(const std::string& label, const std::string& event, std::uint64_t id) {
  std::lock_guard lock(mutex_);
  auto w = listeners_.find(label);
  if (w == listeners_.end()) return;
  auto e = w->second.find(event);
  if (e == w->second.end()) return;
  e->second.erase(id);
  if (e->second.empty()) w->second.erase(e);
}

// Unfetched bytes go too. The ticket counter is not reset, so a ticket from the old page cannot
// match a later payload.
void EventHub::forget_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  listeners_.erase(label);
  pending_.erase(label);
  pending_size_.erase(label);
}

// Takes the mutex itself, so it must not be called with the lock held.
bool EventHub::listening(const std::string& label, std::string_view event) const {
  std::lock_guard lock(mutex_);
  auto w = listeners_.find(label);
  if (w == listeners_.end()) return false;
  auto e = w->second.find(event);
  return e != w->second.end() && !e->second.empty();
}

std::optional<std::vector<std::uint8_t>> EventHub::take_bytes(const std::string& label, std::uint64_t ticket) {
  std::lock_guard lock(mutex_);
  auto it = pending_.find(label);
  if (it == pending_.end()) return std::nullopt;
  for (auto p = it->second.begin(); p != it->second.end(); ++p) {
    if (p->ticket == ticket) {
      auto bytes = std::move(p->bytes);
      pending_size_[label] -= bytes.size();
      it->second.erase(p);
      return bytes;
    }
  }
  return std::nullopt;
}

// Event "saved" with payload {"id":3} ends in (KEY,"saved",{"id":3}), and with ticket 7 a fourth
// argument 7 follows. The && guard makes the script do nothing in a page that has no dispatcher
// yet. `payload_json` is inserted as it stands, so it must already be JSON text.
std::string EventHub::dispatch_script(const std::string& event, const std::string& payload_json,
                                      std::optional<std::uint64_t> ticket) const {
  std::string script = "window.__CORVANE_DISPATCH__&&window.__CORVANE_DISPATCH__(";
  script += nlohmann::json(key_).dump();
  script += ',';
  script += to_json_text(event);
  script += ',';
  script += payload_json;
  if (ticket) {
    script += ',';
    script += std::to_string(*ticket);
  }
  script += ')';
  return script;
}

void EventHub::deliver_json(const std::string& label, const std::string& event, const std::string& payload_json) {
  host_.evaluate(label, dispatch_script(event, payload_json, std::nullopt));
}

// The payload is serialised before posting because the reference may be gone when the task runs.
// Listeners are looked up only in the task, so a page that registers in between still gets the
// event.
void EventHub::emit_all(std::string_view event, const nlohmann::json& payload) {
  auto text = to_json_text(payload);
  host_.post([this, event = std::string(event), text = std::move(text)] {
    std::vector<std::string> targets;
    {
      std::lock_guard lock(mutex_);
      for (const auto& [label, events] : listeners_) {
        auto e = events.find(event);
        if (e != events.end() && !e->second.empty()) targets.push_back(label);
      }
    }
    for (const auto& label : targets) deliver_json(label, event, text);
  });
}

void EventHub::emit_to(std::string_view label, std::string_view event, const nlohmann::json& payload) {
  auto text = to_json_text(payload);
  host_.post([this, label = std::string(label), event = std::string(event), text = std::move(text)] {
    if (listening(label, event)) deliver_json(label, event, text);
  });
}

// Unlike emit_all, the targets are fixed during this call, since the bytes must be queued per
// window before a notice can name their ticket.
void EventHub::emit_all_bytes(std::string_view event, std::vector<std::uint8_t> bytes) {
  // Keep the bytes here; the page fetches them by ticket as an ArrayBuffer.
  std::vector<std::pair<std::string, std::uint64_t>> notices;
  {
    std::lock_guard lock(mutex_);
    std::vector<std::string> targets;
    for (const auto& [label, events] : listeners_) {
      auto e = events.find(event);
      if (e != events.end() && !e->second.empty()) targets.push_back(label);
    }
    for (std::size_t i = 0; i < targets.size(); ++i) {
      const auto& label = targets[i];
      auto& queue = pending_[label];
      auto& size = pending_size_[label];
      std::uint64_t ticket = next_ticket_++;
      std::vector<std::uint8_t> copy;
      // With three targets the first two get copies and the third takes the original; a single
      // target costs no copy.
      if (i + 1 == targets.size()) {
        // The last target takes them; the copies before it are made first.
        copy = std::move(bytes);  // NOLINT(bugprone-use-after-move)
      } else {
        copy = bytes;
      }
      size += copy.size();
      queue.push_back({ticket, std::move(copy)});
      // Queued payloads of 40 and 30 MiB make 70, over the limit of 64, so the 40 goes and 30
      // remains. The newest entry is kept even if it alone exceeds the limit; otherwise its own
      // notice would name a missing ticket.
      while (size > kMaxPendingBytes && queue.size() > 1) {
        size -= queue.front().bytes.size();
        queue.pop_front();
        if (!dropped_warned_) {
          dropped_warned_ = true;
          log::warn(kTarget, "a page is not fetching its byte events; the oldest are dropped");
        }
      }
      notices.emplace_back(label, ticket);
    }
  }
  if (notices.empty()) return;
  host_.post([this, event = std::string(event), notices = std::move(notices)] {
    for (const auto& [label, ticket] : notices) host_.evaluate(label, dispatch_script(event, "null", ticket));
  });
}

// Channel 7 arrives at the page as event "__CHANNEL__:7", with no check for listeners.
void EventHub::send_channel(std::string_view label, std::uint64_t channel, const nlohmann::json& message) {
  auto text = to_json_text(message);
  host_.post([this, label = std::string(label), channel, text = std::move(text)] {
    deliver_json(label, "__CHANNEL__:" + std::to_string(channel), text);
  });
}

}  // namespace corvane::fw
