#pragma once
// The bridge script every page of the application origin gets at document
// start, before its own scripts.
#include <string>
#include <string_view>

namespace corvane::fw {

// `label` is the window's label, `key` the per-run invoke key; `extra` are
// the plugins' page scripts, run after the bridge exists.
std::string bridge_script(std::string_view label, std::string_view key, std::string_view extra);

}  // namespace corvane::fw
