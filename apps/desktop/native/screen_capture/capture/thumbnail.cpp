/*
 * Turns a captured 32-bit picture into a small JPEG in a data URL. thumbnail_data_url drives the
 * work: it fits the size, checks that the pixel buffer is large enough, resamples to packed RGB,
 * compresses with TurboJPEG and encodes the result as base64. The resampling treats the two axes
 * separately, with weights computed once per axis and reused for each row or column. resample_rgb
 * does no checks of its own and relies on its caller for them.
 */
#include "screen_capture/capture/thumbnail.hpp"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include <sodium.h>

namespace corvane::capture {

// One scale serves both sides, the smaller of the two that fit, so the aspect holds and small
// pictures are enlarged. With a limit of 480x270, 200x100 gets min(2.4, 2.7) = 2.4 and becomes
// 480x240.
std::optional<Size> thumbnail_size(std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return std::nullopt;
  const double scale =
      std::min(static_cast<double>(kThumbnailMaxWidth) / width, static_cast<double>(kThumbnailMaxHeight) / height);
  auto side = [scale](std::uint32_t n, std::uint32_t max) {
    // Rounding can give 0 for a very flat picture: 10000x1 scales by 0.048. The lower bound keeps
    // such a side at 1.
    const double v = std::round(n * scale);
    return static_cast<std::uint32_t>(std::clamp(v, 1.0, static_cast<double>(max)));
  };
  return Size{side(width, kThumbnailMaxWidth), side(height, kThumbnailMaxHeight)};
}

namespace {

// For each output sample along one axis: the first input sample it reads and
// the weights of the inputs from there on (summing to 1).
struct AxisWeights {
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> count;
  // Where the weights of this output begin in the shared `weights` array.
  std::vector<std::size_t> offset;
  std::vector<float> weights;
};

// Both lengths must be at least 1. Shrinking 4 to 3 has a ratio of 4/3: output 1 covers 1.333 to
// 2.667, which is two thirds of input 1 and two thirds of input 2, so each gets weight 0.5.
AxisWeights axis_weights(std::uint32_t in, std::uint32_t out) {
  AxisWeights w;
  w.first.resize(out);
  w.count.resize(out);
  w.offset.resize(out);
  const double ratio = static_cast<double>(in) / out;
  for (std::uint32_t i = 0; i < out; ++i) {
    w.offset[i] = w.weights.size();
    if (out < in) {
      // Area average: the share of each input sample inside [i, i+1) * ratio.
      const double lo = i * ratio;
      // Keeps rounding errors from pushing the last interval past the end of the input.
      const double hi = std::min<double>((i + 1) * ratio, in);
      auto j = static_cast<std::uint32_t>(lo);
      w.first[i] = j;
      for (; j < in && j < hi; ++j) {
        const double cover = std::min<double>(j + 1, hi) - std::max<double>(j, lo);
        if (cover > 0)
          w.weights.push_back(static_cast<float>(cover / (hi - lo)));
        else
          w.weights.push_back(0.f);
      }
    } else {
      // Linear between the two nearest input centres, clamped at the edges.
      const double x = std::clamp((i + 0.5) * ratio - 0.5, 0.0, static_cast<double>(in - 1));
      auto j = static_cast<std::uint32_t>(x);
      const auto frac = static_cast<float>(x - j);
      w.first[i] = j;
      w.weights.push_back(1.f - frac);
      // On the last input the clamp has made `frac` 0, so the single weight of 1 is complete and
      // nothing past the end is read.
      if (j + 1 < in) w.weights.push_back(frac);
    }
    w.count[i] = static_cast<std::uint32_t>(w.weights.size() - w.offset[i]);
  }
  return w;
}

}  // namespace

// The picture must be non-empty and its buffer must hold the rows that its stride and height
// promise. Byte 3 of a pixel is never read.
std::vector<std::uint8_t> resample_rgb(const Picture& picture, Size to) {
  const std::uint32_t sw = picture.width, sh = picture.height;
  const AxisWeights wx = axis_weights(sw, to.width);
  const AxisWeights wy = axis_weights(sh, to.height);
  // Red sits at byte 0 in RGBA and at byte 2 otherwise; blue takes the other place and green is at
  // byte 1 in both.
  const int r = picture.order == PixelOrder::RGBA ? 0 : 2;
  const int b = 2 - r;

  // Rows first: every input row shrunk or grown to the output width.
  std::vector<float> rows(static_cast<std::size_t>(to.width) * sh * 3);
  for (std::uint32_t y = 0; y < sh; ++y) {
    const std::uint8_t* src = picture.pixels.data() + y * picture.stride;
    float* dst = rows.data() + static_cast<std::size_t>(y) * to.width * 3;
    for (std::uint32_t x = 0; x < to.width; ++x) {
      float acc[3] = {0, 0, 0};
      const std::uint8_t* p = src + static_cast<std::size_t>(wx.first[x]) * 4;
      const float* wt = wx.weights.data() + wx.offset[x];
      for (std::uint32_t k = 0; k < wx.count[x]; ++k, p += 4) {
        acc[0] += wt[k] * static_cast<float>(p[r]);
        acc[1] += wt[k] * static_cast<float>(p[1]);
        acc[2] += wt[k] * static_cast<float>(p[b]);
      }
      dst[x * 3 + 0] = acc[0];
      dst[x * 3 + 1] = acc[1];
      dst[x * 3 + 2] = acc[2];
    }
  }

  // Then columns, into 8-bit RGB.
  const std::size_t row_len = static_cast<std::size_t>(to.width) * 3;
  std::vector<std::uint8_t> out(row_len * to.height);
  std::vector<float> acc(row_len);
  for (std::uint32_t y = 0; y < to.height; ++y) {
    std::fill(acc.begin(), acc.end(), 0.f);
    const float* wt = wy.weights.data() + wy.offset[y];
    for (std::uint32_t k = 0; k < wy.count[y]; ++k) {
      const float* row = rows.data() + (wy.first[y] + k) * row_len;
      for (std::size_t i = 0; i < row_len; ++i) acc[i] += wt[k] * row[i];
    }
    std::uint8_t* dst = out.data() + y * row_len;
    for (std::size_t i = 0; i < row_len; ++i) {
      // lround takes halves away from zero, so 127.5 becomes 128. The clamp stops a float error
      // from wrapping around in the 8-bit cast.
      dst[i] = static_cast<std::uint8_t>(std::clamp(std::lround(acc[i]), 0L, 255L));
    }
  }
  return out;
}

namespace {

struct TjCloser {
  void operator()(void* h) const { tjDestroy(h); }
};

}  // namespace

// Gives nothing for an empty picture, a stride or buffer that is too small, or a failed
// compression.
std::optional<std::string> thumbnail_data_url(const Picture& picture) {
  auto size = thumbnail_size(picture.width, picture.height);
  if (!size) return std::nullopt;
  // The last row needs no padding: 10x10 with a stride of 48 needs 48 * 9 + 40 = 472 bytes. Height
  // - 1 cannot wrap, since a zero height has already returned above.
  if (picture.stride < static_cast<std::size_t>(picture.width) * 4 ||
      picture.pixels.size() < picture.stride * (picture.height - 1) + static_cast<std::size_t>(picture.width) * 4) {
    return std::nullopt;
  }
  const std::vector<std::uint8_t> rgb = resample_rgb(picture, *size);

  std::unique_ptr<void, TjCloser> tj(tjInitCompress());
  if (!tj) return std::nullopt;
  unsigned char* jpeg = nullptr;
  unsigned long jpeg_size = 0;
  // A pitch of 0 means tightly packed rows. As `jpeg` starts out null, TurboJPEG allocates the
  // buffer itself.
  const int rc = tjCompress2(tj.get(), rgb.data(), static_cast<int>(size->width), 0, static_cast<int>(size->height),
                             TJPF_RGB, &jpeg, &jpeg_size, TJSAMP_420, kThumbnailQuality, TJFLAG_FASTDCT);
  // Takes ownership before the result is checked, so a buffer left by a failed call is freed as
  // well. It must go back through tjFree.
  std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(jpeg, [](unsigned char* p) { tjFree(p); });
  if (rc != 0 || !jpeg || jpeg_size == 0) return std::nullopt;

  static constexpr char kPrefix[] = "data:image/jpeg;base64,";
  // This length counts a terminating NUL: 3 bytes of input give 4 characters and 5 here. The
  // prefix's own NUL is left out by the - 1.
  const std::size_t b64_len = sodium_base64_ENCODED_LEN(jpeg_size, sodium_base64_VARIANT_ORIGINAL);
  std::string out(sizeof(kPrefix) - 1 + b64_len, '\0');
  std::copy(kPrefix, kPrefix + sizeof(kPrefix) - 1, out.begin());
  sodium_bin2base64(out.data() + sizeof(kPrefix) - 1, b64_len, jpeg, jpeg_size, sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the encoder's terminating NUL
  return out;
}

}  // namespace corvane::capture
