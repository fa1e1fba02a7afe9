#pragma once
// The pop-out event bridge. Pop-out windows may not emit events themselves;
// they ask the native side to forward one of a few events to `main`, which
// can then trust `sourceLabel`: it is written here from the window that
// really made the call, never taken from the page.
#include <array>
#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/events.hpp"
#include "common/result.hpp"

namespace corvane::popout {

inline constexpr std::string_view kMainLabel = "main";
inline constexpr std::string_view kPopoutPrefix = "panel-";

// Requests of a pop-out that change something in `main`. What `main` sends
// to its pop-outs ("cv:session-state") is not accepted.
inline constexpr std::array<std::string_view, 6> kAllowedEvents{
    "cv:seek-request",    "cv:add-bookmark",     "cv:bookmark-remove",
    "cv:bookmark-colour", "cv:popout-lifecycle", "cv:add-to-notes-request",
};

bool is_popout_label(std::string_view label);
bool is_allowed_event(std::string_view event);

// Delivers an event to one window; a failure carries the framework's text.
using Forward =
    std::function<Result<void>(std::string_view label, std::string_view event, const nlohmann::json& payload)>;

// The popout_emit command: checks the caller, the event and the payload in
// that order, stamps `sourceLabel` and forwards the event to `main` only.
Result<void> popout_emit(const Forward& forward, std::string_view caller_label, std::string_view event,
                         const nlohmann::json& payload);
Result<void> popout_emit(EventSink& events, std::string_view caller_label, std::string_view event,
                         const nlohmann::json& payload);

}  // namespace corvane::popout
