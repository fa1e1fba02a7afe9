#pragma once
// SipHash with a configurable number of compression and finalisation rounds,
// in its 64-bit and 128-bit output forms. The asset table uses SipHash-1-3
// (128-bit) for its perfect hash; 2-4 is here so the code can be checked
// against the reference vectors of both variants.
#include <cstdint>
#include <string_view>

namespace corvane::assets {

struct Hash128 {
  std::uint64_t h1;  // first 64-bit half of the output
  std::uint64_t h2;  // second half
  bool operator==(const Hash128&) const = default;
};

std::uint64_t siphash64(int c_rounds, int d_rounds, std::uint64_t k0, std::uint64_t k1, std::string_view data);
Hash128 siphash128(int c_rounds, int d_rounds, std::uint64_t k0, std::uint64_t k1, std::string_view data);

inline Hash128 siphash13_128(std::uint64_t k0, std::uint64_t k1, std::string_view data) {
  return siphash128(1, 3, k0, k1, data);
}

}  // namespace corvane::assets
