#pragma once
// The addresses the opener may hand to the system: those matching an allow
// entry {"url": pattern} of the scope and no deny entry. The scheme is
// compared without regard to case; blanks and control characters anywhere in
// the address refuse it, so nothing can smuggle a second argument or a
// different address past the check.
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "permissions/permissions.hpp"

namespace corvane::platform {

// The address as it will be opened (scheme lower-cased), or the refusal.
Result<std::string> check_open_url(std::string_view url, const permissions::ScopeSet& scope);

}  // namespace corvane::platform
