#pragma once
// The check of platform commands against the per-window grant table.
#include "common/result.hpp"
#include "framework/app.hpp"

namespace corvane::config {

// Until the grant table is in place every page of the application origin
// may call every platform command; other pages none.
struct CommandAuthority {
  Result<void> check(const fw::AccessRequest& request) const;
};

CommandAuthority build_command_authority();

}  // namespace corvane::config
