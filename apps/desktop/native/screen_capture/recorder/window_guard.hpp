#pragma once
// The main-window check every guarded recorder command begins with.
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace corvane::recorder {

inline Result<void> ensure_main_window(std::string_view caller) {
  if (caller == "main") return {};
  return fail("This command may only be invoked from the 'main' window, not '" + std::string(caller) + "'.");
}

}  // namespace corvane::recorder
