/*
 * Exercises the thumbnail path on pictures built in memory: the size fitting, the resampling and
 * the finished JPEG data URL. The solid-colour pictures have padded rows, so code that took the
 * stride to be width * 4 would read shifted pixels. JPEG results are decoded again and compared
 * with a tolerance, because the compression is lossy, while the resampler's output is mostly
 * compared with exact values.
 */
#include "screen_capture/capture/thumbnail.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

#include "screen_capture/capture/tests/jpeg_check.hpp"

namespace corvane::capture {
namespace {

Picture solid(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
              PixelOrder order = PixelOrder::RGBA) {
  Picture p;
  p.width = w;
  p.height = h;
  p.stride = static_cast<std::size_t>(w) * 4 + 8;  // rows padded, as servers may
  p.order = order;
  p.pixels.assign(p.stride * h, 0);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* px = &p.pixels[y * p.stride + x * 4];
      px[0] = order == PixelOrder::RGBA ? r : b;
      px[1] = g;
      px[2] = order == PixelOrder::RGBA ? b : r;
      px[3] = 0;  // alpha is dropped, never multiplied in
    }
  }
  return p;
}

// 1080x1920 is limited by its height: the scale is 270 / 1920 = 0.140625, and 1080 * 0.140625 =
// 151.875 rounds to 152. For 10000x1 the height would round to 0 and is held at 1.
TEST(ThumbnailSize, FitsInside480By270KeepingTheAspect) {
  struct Case {
    std::uint32_t w, h;
    std::optional<Size> expected;
  } cases[] = {
      {1920, 1080, Size{480, 270}}, {1000, 1000, Size{270, 270}}, {200, 100, Size{480, 240}},
      {3840, 2160, Size{480, 270}}, {480, 270, Size{480, 270}},   {1, 1, Size{270, 270}},
      {1080, 1920, Size{152, 270}}, {10000, 1, Size{480, 1}},     {1, 10000, Size{1, 270}},
      {0, 100, std::nullopt},       {100, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(thumbnail_size(c.w, c.h), c.expected) << c.w << "x" << c.h;
  }
}

TEST(Thumbnail, DataUrlHoldsAJpegOfTheFittedSizeAndColour) {
  struct Case {
    std::uint32_t w, h;
    int tw, th;
    PixelOrder order;
  } cases[] = {
      {1920, 1080, 480, 270, PixelOrder::BGRA},
      {1000, 1000, 270, 270, PixelOrder::RGBA},
      {200, 100, 480, 240, PixelOrder::BGRA},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    auto url = thumbnail_data_url(solid(c.w, c.h, 200, 40, 10, c.order));
    ASSERT_TRUE(url.has_value());
    auto decoded = testing::decode_data_url(*url);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->width, c.tw);
    EXPECT_EQ(decoded->height, c.th);
    // Byte index of the centre pixel in packed RGB: for 270x270 it is (135 * 270 + 135) * 3 =
    // 109755.
    const std::size_t mid = (static_cast<std::size_t>(c.th / 2) * c.tw + c.tw / 2) * 3;
    EXPECT_NEAR(decoded->rgb[mid + 0], 200, 8);
    EXPECT_NEAR(decoded->rgb[mid + 1], 40, 8);
    EXPECT_NEAR(decoded->rgb[mid + 2], 10, 8);
  }
}

TEST(Thumbnail, EmptyOrShortPicturesGiveNothing) {
  EXPECT_FALSE(thumbnail_data_url(Picture{}).has_value());
  Picture shortp = solid(10, 10, 1, 2, 3);
  // The picture has a stride of 48 and 480 bytes; the 240 left are fewer than the 48 * 9 + 40 =
  // 472 needed.
  shortp.pixels.resize(shortp.pixels.size() / 2);
  EXPECT_FALSE(thumbnail_data_url(shortp).has_value());
  Picture narrow = solid(10, 10, 1, 2, 3);
  // Ten pixels take 40 bytes, so rows 12 bytes apart would overlap.
  narrow.stride = 12;
  EXPECT_FALSE(thumbnail_data_url(narrow).has_value());
}

TEST(Resample, AveragesAreasWhenShrinkingAndInterpolatesWhenGrowing) {
  // 4x2 picture: left half black, right half white.
  Picture p;
  p.width = 4;
  p.height = 2;
  p.stride = 16;
  p.pixels.assign(32, 0);
  for (int y = 0; y < 2; ++y) {
    for (int x = 2; x < 4; ++x) std::fill_n(&p.pixels[y * 16 + x * 4], 3, 255);
  }
  auto half = resample_rgb(p, Size{2, 1});
  EXPECT_EQ(half, (std::vector<std::uint8_t>{0, 0, 0, 255, 255, 255}));
  // Two black and two white columns average to 127.5, which rounds up to 128.
  auto one = resample_rgb(p, Size{1, 1});
  EXPECT_EQ(one, (std::vector<std::uint8_t>{128, 128, 128}));
  auto thirds = resample_rgb(p, Size{3, 1});  // the middle output covers both halves equally
  EXPECT_EQ(thirds[3], 128);

  auto grown = resample_rgb(p, Size{8, 4});
  ASSERT_EQ(grown.size(), 8u * 4 * 3);
  for (int x = 1; x < 8; ++x) EXPECT_GE(grown[x * 3], grown[(x - 1) * 3]);  // a ramp, never overshooting
  // The outermost output centres map to -0.25 and 3.25 on inputs 0 to 3; both are clamped, so the
  // ends keep the input values.
  EXPECT_EQ(grown[0], 0);
  EXPECT_EQ(grown[7 * 3], 255);
}

}  // namespace
}  // namespace corvane::capture
