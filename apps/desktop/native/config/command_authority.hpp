#pragma once
// The check of platform commands against the per-window grant table.
#include <memory>

#include "common/result.hpp"
#include "config/permissions/permissions.hpp"
#include "framework/app.hpp"

namespace corvane::config {

// The resolved grant table with its scopes, shared read-only by every check.
struct CommandAuthority {
  std::shared_ptr<const permissions::CommandAuthority> table;
  Result<void> check(const fw::AccessRequest& request) const;
};

CommandAuthority build_command_authority();

}  // namespace corvane::config
