#pragma once
// The capture service on X11, over XCB: displays are RandR monitors, windows
// the top-level windows of other programs. X errors come back as values, so a
// window that vanishes mid-listing only loses its entry or its thumbnail.
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

#include "screen_capture/capture/sources.hpp"

namespace corvane::capture {

struct X11Options {
  std::optional<std::string> display;  // $DISPLAY when empty
  pid_t own_pid = 0;                   // windows of this process are left out; 0: this process
};

// Connects at once; a failed connection makes both listings fail with its text.
std::unique_ptr<CaptureService> make_x11_capture_service(const X11Options& options = {});

}  // namespace corvane::capture
