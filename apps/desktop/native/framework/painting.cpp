/*
 * Chooses between GPU and CPU painting from one snapshot of the environment. Without a render
 * node, or with software GL forced, it sets the CPU painting variable to 1 and reports compositing
 * off, unless variables already set say otherwise. choose_painting has to run before anything
 * reads that variable.
 */
#include "framework/painting.hpp"

#include <cstdlib>
#include <string_view>
#include <system_error>

namespace corvane::fw {
namespace {

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

// Mesa reads LIBGL_ALWAYS_SOFTWARE as a boolean: unset, empty, "0" or "false" is off.
bool truthy(const std::optional<std::string>& v) {
  if (!v || v->empty()) return false;
  return *v != "0" && *v != "false" && *v != "FALSE" && *v != "no";
}

bool no_gpu(const PaintingEnvironment& e) { return !e.gpu_render_node || truthy(e.software_gl); }

}  // namespace

std::optional<std::string> cpu_painting_value(const PaintingEnvironment& e) {
  // Being set is enough, even to an empty value: the user's choice stays.
  if (e.cpu_painting) return std::nullopt;
  if (no_gpu(e)) return "1";
  return std::nullopt;
}

bool composited(const PaintingEnvironment& e) {
  // WebKit reads its variable as "anything but 0 turns compositing off".
  if (e.no_compositing) return *e.no_compositing == "0";
  return !no_gpu(e);
}

bool has_gpu_render_node(const std::filesystem::path& dri) {
  std::error_code ec;
  std::filesystem::directory_iterator it(dri, ec);
  // A missing or unreadable folder counts as no GPU.
  if (ec) return false;
  for (const auto& entry : it) {
    // renderD128 matches, card0 does not.
    if (std::string_view(entry.path().filename().native()).starts_with("renderD")) return true;
  }
  return false;
}

Painting choose_painting() {
  PaintingEnvironment e{env(kCpuPaintingVariable), env("LIBGL_ALWAYS_SOFTWARE"), has_gpu_render_node(),
                        env(kNoCompositingVariable)};
  // The final 0 tells setenv not to overwrite an existing value.
  if (auto value = cpu_painting_value(e)) setenv(kCpuPaintingVariable, value->c_str(), 0);
  return {composited(e)};
}

}  // namespace corvane::fw
