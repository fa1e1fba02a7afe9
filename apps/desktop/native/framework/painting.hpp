#pragma once
// Where the web engine paints its pages. WebKit paints through GL by default;
// on a machine without a GPU that GL is Mesa's software renderer, which holds
// about 30 MiB more per web process than WebKit's own CPU painting and is no
// faster. Without a GPU the pages are painted on the CPU; a value the user
// set for WebKit's variable is kept.
//
// Without a GPU the web views also paint without compositing (their
// hardware-acceleration policy NEVER): composited, the whole window is
// composited through llvmpipe on every frame, which took about 40 % of a core
// while the screen recorder's page was shown, against 13 % painting only what
// changed, and 80 MiB more in the web process. The policy is set once, when
// a view is made: switching a shown view's policy back freezes its window on
// WebKitGTK 2.50 (bench/probes/policy-switch.c). WEBKIT_DISABLE_COMPOSITING_MODE
// set by the user decides either way: "0" keeps compositing, any other value
// is WebKit's own switch to paint without it.
#include <filesystem>
#include <optional>
#include <string>

namespace corvane::fw {

inline constexpr const char* kCpuPaintingVariable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";
inline constexpr const char* kNoCompositingVariable = "WEBKIT_DISABLE_COMPOSITING_MODE";

struct PaintingEnvironment {
  std::optional<std::string> cpu_painting;    // WEBKIT_SKIA_ENABLE_CPU_RENDERING as set
  std::optional<std::string> software_gl;     // LIBGL_ALWAYS_SOFTWARE as set
  bool gpu_render_node = false;               // a DRM render node exists
  std::optional<std::string> no_compositing;  // WEBKIT_DISABLE_COMPOSITING_MODE as set
};

// What the host does about painting, read once at start.
struct Painting {
  bool composited = true;  // false: every web view's hardware-acceleration policy NEVER
};

// The value to set WEBKIT_SKIA_ENABLE_CPU_RENDERING to, or none to leave it.
std::optional<std::string> cpu_painting_value(const PaintingEnvironment& env);

// Whether the web views composite their pages (WebKit's default policy) or
// paint without compositing.
bool composited(const PaintingEnvironment& env);

// Whether `dri` holds a DRM render node (renderD128, ...), the device GL
// drivers other than the software ones draw through.
bool has_gpu_render_node(const std::filesystem::path& dri = "/dev/dri");

// Reads this process's environment and sets the variable when it should be:
// before the display opens, as the web processes inherit it. The answer is
// for the web views made after.
Painting choose_painting();

}  // namespace corvane::fw
