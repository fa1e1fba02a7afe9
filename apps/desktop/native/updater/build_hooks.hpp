#pragma once
// What a build may change of the updater. The program users run keeps the
// weak defaults here, which change nothing; only the end-to-end test build
// links definitions of its own (e2e/test_hooks.cpp), so no environment
// variable can redirect or re-key the shipped program's updates.
#include <optional>
#include <string>
#include <string_view>

#include "updater/updater.hpp"

namespace corvane::updater::hooks {

// Called once with the configured settings before the first updater is built.
void adjust_settings(UpdaterSettings& settings);
// A version the build reports instead of the configured one.
std::optional<std::string> version_override();
// Called once when the updater facility starts, with the running version.
void on_started(std::string_view version);

}  // namespace corvane::updater::hooks
