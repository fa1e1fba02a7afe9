/*
 * Passes an event from a pop-out window on to the main window. A call is refused at the first
 * failed check; otherwise a stamped copy of the payload goes to the given forwarder. The sink
 * overload wraps its sink in such a forwarder, so both entries share the same checks.
 */
#include "popout/popout.hpp"

#include <algorithm>
#include <exception>
#include <string>

namespace corvane::popout {

bool is_popout_label(std::string_view label) { return label.starts_with(kPopoutPrefix); }

bool is_allowed_event(std::string_view event) {
  return std::find(kAllowedEvents.begin(), kAllowedEvents.end(), event) != kAllowedEvents.end();
}

Result<void> popout_emit(const Forward& forward, std::string_view caller_label, std::string_view event,
                         const nlohmann::json& payload) {
  if (!is_popout_label(caller_label)) {
    return fail("popout_emit rejected: caller '" + std::string(caller_label) + "' is not a pop-out window");
  }
  if (!is_allowed_event(event)) {
    return fail("popout_emit rejected: '" + std::string(event) + "' is not an allowed pop-out mutation");
  }
  if (!payload.is_object()) {
    return fail("popout_emit rejected: '" + std::string(event) +
                "' payload must be a JSON object, so the verified sender can be stamped");
  }
  nlohmann::json stamped = payload;
  // Replaces a sourceLabel sent in the payload; the caller's own object stays unchanged.
  stamped["sourceLabel"] = std::string(caller_label);
  Result<void> forwarded;
  // An exception derived from std::exception ends as the same kind of failure as a returned error.
  try {
    forwarded = forward(kMainLabel, event, stamped);
  } catch (const std::exception& e) {
    forwarded = fail(std::string(e.what()));
  }
  if (!forwarded) {
    return fail("popout_emit: failed to forward '" + std::string(event) + "' to main: " + forwarded.error());
  }
  return {};
}

Result<void> popout_emit(EventSink& events, std::string_view caller_label, std::string_view event,
                         const nlohmann::json& payload) {
  return popout_emit(
      [&events](std::string_view label, std::string_view name, const nlohmann::json& body) -> Result<void> {
        // emit_to reports no result here, so only an exception can turn this into a failure.
        events.emit_to(label, name, body);
        return {};
      },
      caller_label, event, payload);
}

}  // namespace corvane::popout
