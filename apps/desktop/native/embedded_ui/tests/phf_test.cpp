/*
 * Checks the perfect-hash search together with its lookup: a path is hashed with the map's key,
 * the hashes and displacements give a slot, and order turns that slot back into the path's
 * position in its set.
 */
#include "embedded_ui/phf.hpp"

#include <gtest/gtest.h>

#include <set>

namespace corvane::assets {
namespace {

std::vector<std::string> paths(std::size_t n) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back("/assets/chunk-" + std::to_string(i * 7919) + ".js");
  return out;
}

TEST(PerfectHash, EveryKeyLandsOnItsOwnSlot) {
  // The sizes straddle a bucket edge: 5 keys need (5 + 4) / 5 = 1 displacement pair, 6 keys need
  // 2.
  for (std::size_t n : {1u, 2u, 5u, 6u, 92u, 93u, 400u}) {
    const std::vector<std::vector<std::string>> sets{paths(n), {"/index.html"}};
    const auto maps = phf_generate(sets);
    ASSERT_TRUE(maps) << n;
    const PhfMap& map = (*maps)[0];
    EXPECT_EQ(map.displacements.size(), (n + 4) / 5) << n;
    std::set<std::uint32_t> seen;
    for (std::size_t i = 0; i < n; ++i) {
      const auto slot = phf_index(phf_hash(map.key, sets[0][i]), map.displacements, n);
      EXPECT_EQ(map.order[slot], i);
      seen.insert(slot);
    }
    EXPECT_EQ(seen.size(), n);
    // The second set shares the key: one pair, and its only key at slot 0.
    EXPECT_EQ((*maps)[1].key, map.key);
    EXPECT_EQ((*maps)[1].displacements.size(), 1u);
  }
}

TEST(PerfectHash, TheSearchIsReproducible) {
  const std::vector<std::vector<std::string>> sets{paths(50)};
  const auto a = phf_generate(sets);
  const auto b = phf_generate(sets);
  ASSERT_TRUE(a && b);
  EXPECT_EQ((*a)[0].key, (*b)[0].key);
  EXPECT_EQ((*a)[0].displacements, (*b)[0].displacements);
}

TEST(PerfectHash, IndexWrapsIn32Bits) {
  // (d2 + f1 * d1 + f2) mod 2^32, then mod len.
  const PhfHashes h{0, 0xffffffffu, 5u};
  const std::vector<Displacement> d{{3u, 7u}};
  // Wrapped, the sum is 7 - 3 + 5 = 9, so slot 9; in 64 bits it would be 12884901897 and slot 7.
  const std::uint32_t expected = static_cast<std::uint32_t>(7u + 0xffffffffu * 3u + 5u) % 10u;
  EXPECT_EQ(phf_index(h, d, 10), expected);
}

}  // namespace
}  // namespace corvane::assets
