/*
 * Answers whether a window may run a platform command by asking the shared grant table and turning
 * its refusal text into a failed Result.
 */
#include "config/command_authority.hpp"

namespace corvane::config {

Result<void> CommandAuthority::check(const fw::AccessRequest& request) const {
  // A default-constructed authority holds no table and refuses every command.
  if (!table) return fail(std::string(request.command) + " not allowed: no grant table");
  auto d = permissions::check_command_access(
      *table, request.command, {request.window_label, request.webview_label, request.local_origin});
  if (d.outcome == permissions::AccessDecision::Outcome::Refused) return fail(d.refusal);
  return {};
}

CommandAuthority build_command_authority() {
  return {std::make_shared<const permissions::CommandAuthority>(permissions::build_command_authority())};
}

}  // namespace corvane::config
