/*
 * Turns a JPEG data URL into tightly packed RGB pixels, or nullopt when the prefix, the base64
 * text or the JPEG data is bad, so a test can check the size and content of a thumbnail.
 */
#pragma once
// Decodes a thumbnail data URL back to pixels for the tests.
#include <turbojpeg.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <sodium.h>

namespace corvane::capture::testing {

struct Decoded {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

inline std::optional<Decoded> decode_data_url(const std::string& url) {
  static const std::string prefix = "data:image/jpeg;base64,";
  if (url.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  const std::string b64 = url.substr(prefix.size());
  // Base64 text is never shorter than the bytes it encodes, so its length is room enough.
  std::vector<unsigned char> jpeg(b64.size());
  size_t len = 0;
  if (sodium_base642bin(jpeg.data(), jpeg.size(), b64.data(), b64.size(), nullptr, &len, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  tjhandle tj = tjInitDecompress();
  Decoded d;
  int subsamp = 0, colorspace = 0;
  if (tjDecompressHeader3(tj, jpeg.data(), len, &d.width, &d.height, &subsamp, &colorspace) != 0) {
    tjDestroy(tj);
    return std::nullopt;
  }
  d.rgb.resize(static_cast<size_t>(d.width) * d.height * 3);
  // The pitch of 0 means rows of width * 3 bytes without padding, as the buffer was sized.
  int rc = tjDecompress2(tj, jpeg.data(), len, d.rgb.data(), d.width, 0, d.height, TJPF_RGB, 0);
  tjDestroy(tj);
  if (rc != 0) return std::nullopt;
  return d;
}

}  // namespace corvane::capture::testing
