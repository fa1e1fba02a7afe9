/*
 * Computes keyed SipHash over a byte string, with 64 or 128 bits of output. Both public functions
 * call absorb, which mixes key and message into four words with c rounds per block, then alter v2,
 * run d rounds and fold the words with XOR. The wide form also starts from a different v1, so
 * absorb has to know which form is wanted.
 */
#include "embedded_ui/siphash.hpp"

#include <cstring>

namespace corvane::assets {
namespace {

constexpr std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct State {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
  void rounds(int n) {
    for (int i = 0; i < n; ++i) round();
  }
  void compress(std::uint64_t m, int c) {
    v3 ^= m;
    rounds(c);
    v0 ^= m;
  }
};

// Builds the value by shifts, so the result is the same on any host byte order. Bytes 01 02 give
// 0x0201, and n = 0 gives 0; n must not exceed 8.
std::uint64_t load_le(const unsigned char* p, std::size_t n) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return v;
}

// Absorbs the message; the caller runs the finalisation.
State absorb(int c, std::uint64_t k0, std::uint64_t k1, std::string_view data, bool wide) {
  State s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
          k1 ^ 0x7465646279746573ULL};
  if (wide) s.v1 ^= 0xee;
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  const std::size_t len = data.size();
  const std::size_t whole = len - len % 8;
  for (std::size_t i = 0; i < whole; i += 8) s.compress(load_le(p + i, 8), c);
  // The final block is absorbed even when no bytes are left over. For 10 bytes, whole is 8, the
  // top byte holds 10 and the two low bytes hold the rest.
  std::uint64_t last = static_cast<std::uint64_t>(len & 0xff) << 56;
  last |= load_le(p + whole, len - whole);
  s.compress(last, c);
  return s;
}

}  // namespace

std::uint64_t siphash64(int c, int d, std::uint64_t k0, std::uint64_t k1, std::string_view data) {
  State s = absorb(c, k0, k1, data, false);
  s.v2 ^= 0xff;
  s.rounds(d);
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

Hash128 siphash128(int c, int d, std::uint64_t k0, std::uint64_t k1, std::string_view data) {
  State s = absorb(c, k0, k1, data, true);
  s.v2 ^= 0xee;
  s.rounds(d);
  const std::uint64_t h1 = s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
  s.v1 ^= 0xdd;
  s.rounds(d);
  const std::uint64_t h2 = s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
  return {h1, h2};
}

}  // namespace corvane::assets
