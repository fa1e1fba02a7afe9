/*
 * Moves a call's work onto the worker pool and looks up the scope that a call's window, webview
 * and origin are granted for its command.
 */
#include "platform/plugin_support.hpp"

#include <memory>

namespace corvane::platform {

void on_worker_pool(fw::AppHandle& app, fw::Invoke call, std::function<void(fw::Invoke&)> work) {
  // The shared pointer keeps the closure copyable even if Invoke can only be moved, and lets work
  // change the call although the lambda is const.
  auto shared = std::make_shared<fw::Invoke>(std::move(call));
  app.workers().spawn([shared, work = std::move(work)] { work(*shared); });
}

permissions::ScopeSet scope_for(const permissions::CommandAuthority& authority, const fw::Invoke& call) {
  auto d = permissions::check_command_access(authority, call.command,
                                             {call.window_label, call.webview_label, call.local_origin});
  // A refused caller gets an empty set, not an error.
  return d.granted() ? d.scope : permissions::ScopeSet{};
}

}  // namespace corvane::platform
