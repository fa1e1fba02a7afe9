/*
 * Weak no-op hooks: a strong definition linked into the same program replaces them, otherwise
 * nothing changes.
 */
#include "updater/build_hooks.hpp"

namespace corvane::updater::hooks {

__attribute__((weak)) void adjust_settings(UpdaterSettings&) {}
__attribute__((weak)) std::optional<std::string> version_override() { return std::nullopt; }
__attribute__((weak)) void on_started(std::string_view) {}

}  // namespace corvane::updater::hooks
