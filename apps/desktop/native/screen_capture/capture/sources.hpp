#pragma once
// Displays and windows that can be recorded, each with a thumbnail, for the
// source picker. The platform's capture service sits behind CaptureService;
// every query of it may fail, and what a failure costs is decided here.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.hpp"
#include "screen_capture/capture/picture.hpp"

namespace corvane::capture {

using Json = nlohmann::ordered_json;

class DisplaySource {
 public:
  virtual ~DisplaySource() = default;
  virtual std::uint64_t handle() const = 0;
  // The top-left corner on the root window, for recording its rectangle.
  virtual std::pair<std::int32_t, std::int32_t> origin() const { return {0, 0}; }
  virtual Result<std::uint32_t> width() = 0;
  virtual Result<std::uint32_t> height() = 0;
  virtual Result<bool> is_primary() = 0;
  virtual Result<Picture> capture() = 0;
};

class WindowSource {
 public:
  virtual ~WindowSource() = default;
  virtual std::uint64_t handle() const = 0;
  virtual Result<bool> is_minimized() = 0;
  virtual Result<std::uint32_t> width() = 0;
  virtual Result<std::uint32_t> height() = 0;
  virtual Result<std::string> title() = 0;
  virtual Result<Picture> capture() = 0;
};

class CaptureService {
 public:
  virtual ~CaptureService() = default;
  // In the order the picker shows them.
  virtual Result<std::vector<std::unique_ptr<DisplaySource>>> displays() = 0;
  // Top-level windows of other programs, topmost first.
  virtual Result<std::vector<std::unique_ptr<WindowSource>>> windows() = 0;
};

// The array of CaptureSource records, displays first, or the whole-list error.
Result<Json> list_capture_sources_impl(CaptureService& service);
// Whether such a list has a screen in it.
bool has_screen(const Json& sources);

}  // namespace corvane::capture
