#pragma once
// The portal's answers read off their D-Bus types.
#include <gio/gio.h>

#include <cstdint>
#include <optional>
#include <string>

#include "screen_capture/portal/screencast.hpp"

namespace corvane::portal {

// A request's Response signal: 0 success, 1 the user cancelled, 2 ended
// otherwise (refused).
std::optional<Failure> failure_of_response(std::uint32_t response, std::string_view step);

// Start's results (a{sv}): its streams a(ua{sv}) and the restore token.
// A result without a stream is a failure.
std::variant<StartAnswer, Failure> parse_start_results(GVariant* results);

// The object path a request with this token gets: the caller's unique name
// without ':' and with '.' as '_'.
std::string request_path(std::string_view unique_name, std::string_view token);

// A D-Bus error of a call to the portal, by what it means for the user.
Failure failure_of_call(const GError* error, std::string_view step);

}  // namespace corvane::portal
