/*
 * Builds the handler that serves the configured asset directory under the configured release
 * policy.
 */
#include "framework/dir_protocol.hpp"
#include "lib/run.hpp"

namespace corvane {

fw::ProtocolHandler make_app_protocol(const config::AppContext& context) {
  return fw::serve_directory(context.assets.root, context.config.security.release_policy);
}

}  // namespace corvane
