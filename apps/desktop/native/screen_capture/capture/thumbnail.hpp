#pragma once
// Small JPEG pictures of capture sources for the source picker.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "screen_capture/capture/picture.hpp"

namespace corvane::capture {

inline constexpr std::uint32_t kThumbnailMaxWidth = 480;
inline constexpr std::uint32_t kThumbnailMaxHeight = 270;
inline constexpr int kThumbnailQuality = 70;

struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const Size&) const = default;
};

// The largest size inside 480 x 270 with the aspect kept, scaling up or down;
// each side rounded, at least 1. Nothing for an empty picture.
std::optional<Size> thumbnail_size(std::uint32_t width, std::uint32_t height);

// Resamples to `to` as packed RGB (alpha dropped): area averaging where a side
// shrinks, linear interpolation where it grows.
std::vector<std::uint8_t> resample_rgb(const Picture& picture, Size to);

// "data:image/jpeg;base64,..." of the picture fitted into 480 x 270 at JPEG
// quality 70, or nothing when it cannot be encoded.
std::optional<std::string> thumbnail_data_url(const Picture& picture);

}  // namespace corvane::capture
