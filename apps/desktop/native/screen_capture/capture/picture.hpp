#pragma once
// A captured picture: 8-bit samples, four per pixel, rows `stride` bytes apart.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvane::capture {

// Byte order of one pixel in memory. X servers hand out B,G,R,X.
enum class PixelOrder { RGBA, BGRA };

struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::size_t stride = 0;  // bytes per row, at least width * 4
  PixelOrder order = PixelOrder::RGBA;
  std::vector<std::uint8_t> pixels;
};

}  // namespace corvane::capture
