#pragma once
// Where the web engine paints its pages. WebKit paints through GL by default;
// on a machine without a GPU that GL is Mesa's software renderer, which holds
// about 30 MiB more per web process than WebKit's own CPU painting and is no
// faster. Without a GPU the pages are painted on the CPU; a value the user
// set for WebKit's variable is kept.
#include <filesystem>
#include <optional>
#include <string>

namespace corvane::fw {

inline constexpr const char* kCpuPaintingVariable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

struct PaintingEnvironment {
  std::optional<std::string> cpu_painting;  // WEBKIT_SKIA_ENABLE_CPU_RENDERING as set
  std::optional<std::string> software_gl;   // LIBGL_ALWAYS_SOFTWARE as set
  bool gpu_render_node = false;             // a DRM render node exists
};

// The value to set WEBKIT_SKIA_ENABLE_CPU_RENDERING to, or none to leave it.
std::optional<std::string> cpu_painting_value(const PaintingEnvironment& env);

// Whether `dri` holds a DRM render node (renderD128, ...), the device GL
// drivers other than the software ones draw through.
bool has_gpu_render_node(const std::filesystem::path& dri = "/dev/dri");

// Reads this process's environment and sets the variable when it should be:
// before the display opens, as the web processes inherit it.
void choose_painting();

}  // namespace corvane::fw
