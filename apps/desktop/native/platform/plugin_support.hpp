#pragma once
// What the facility plugins share: the worker hand-off and the caller's scope.
#include <cstddef>
#include <functional>

#include "framework/app.hpp"
#include "permissions/permissions.hpp"

namespace corvane::platform {

inline constexpr const char* kTarget = "corvane::platform";
inline constexpr std::size_t kMaxWrite = 256u << 20;

// Runs work for a call on the worker pool (file and keyring access).
void on_worker_pool(fw::AppHandle& app, fw::Invoke call, std::function<void(fw::Invoke&)> work);

// The scope the grants of this caller name, with the plugin's global scope.
permissions::ScopeSet scope_for(const permissions::CommandAuthority& authority, const fw::Invoke& call);

}  // namespace corvane::platform
