#include "config/command_authority.hpp"

namespace corvane::config {

Result<void> CommandAuthority::check(const fw::AccessRequest& request) const {
  if (!request.local_origin) return fail(std::string(request.command) + " not allowed: the page is not the application's");
  return {};
}

CommandAuthority build_command_authority() { return {}; }

}  // namespace corvane::config
