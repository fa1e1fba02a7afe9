/*
 * Builds and reads minimal perfect hash tables, in which n keys fill exactly n slots. A key's hash
 * gives three numbers: the first picks a bucket, and the bucket's displacement pair mixes the
 * other two into a slot. phf_generate draws hash keys until phf_try_key can place every set, and
 * phf_index repeats the same arithmetic at lookup. The slot formula and the bucket choice must
 * therefore stay identical in both.
 */
#include "embedded_ui/phf.hpp"

#include <algorithm>
#include <numeric>

#include "embedded_ui/siphash.hpp"

namespace corvane::assets {
namespace {

constexpr std::size_t kBucketSize = 5;  // average keys per displacement pair

std::uint64_t splitmix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

}  // namespace

PhfHashes phf_hash(std::uint64_t key, std::string_view text) {
  const Hash128 h = siphash13_128(0, key, text);
  return {static_cast<std::uint32_t>(h.h1 >> 32), static_cast<std::uint32_t>(h.h1), static_cast<std::uint32_t>(h.h2)};
}

// With d1 = 1, d2 = 2, f1 = 7, f2 = 4 and 5 entries, the sum is 13 and the slot 3. A text outside
// the key set also gets a slot, so the caller must compare the stored key.
std::uint32_t phf_index(const PhfHashes& hashes, std::span<const Displacement> disps, std::size_t len) {
  const Displacement& d = disps[hashes.g % disps.size()];
  const std::uint32_t mixed = d.d2 + hashes.f1 * d.d1 + hashes.f2;  // wraps modulo 2^32
  return static_cast<std::uint32_t>(mixed % len);
}

std::optional<PhfMap> phf_try_key(std::uint64_t key, std::span<const std::string> keys) {
  PhfMap map;
  map.key = key;
  const std::size_t n = keys.size();
  // An empty set succeeds with no displacements, and phf_index must not be called on such a map.
  if (n == 0) return map;
  // Rounds up, so 11 keys get 3 buckets and even one key gets a bucket.
  const std::size_t bucket_count = (n + kBucketSize - 1) / kBucketSize;

  std::vector<PhfHashes> hashes;
  hashes.reserve(n);
  for (const auto& k : keys) hashes.push_back(phf_hash(key, k));

  std::vector<std::vector<std::size_t>> buckets(bucket_count);
  for (std::size_t i = 0; i < n; ++i) buckets[hashes[i].g % bucket_count].push_back(i);
  std::vector<std::size_t> bucket_order(bucket_count);
  std::iota(bucket_order.begin(), bucket_order.end(), 0);
  // Largest buckets first: they are the hardest to place.
  std::stable_sort(bucket_order.begin(), bucket_order.end(),
                   [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });

  constexpr auto kFree = static_cast<std::size_t>(-1);
  std::vector<std::size_t> slots(n, kFree);
  // Stamping slots with the attempt number saves clearing the array for each pair. Numbers start
  // at 1, so 0 means never tried.
  std::vector<std::uint64_t> tried(n, 0);  // generation that last claimed a slot
  std::uint64_t generation = 0;
  map.displacements.assign(bucket_count, Displacement{0, 0});
  std::vector<std::uint32_t> claimed;

  for (std::size_t b : bucket_order) {
    const auto& bucket = buckets[b];
    if (bucket.empty()) continue;
    bool placed = false;
    for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
      for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
        ++generation;
        claimed.clear();
        bool ok = true;
        for (std::size_t i : bucket) {
          const std::uint32_t mixed = d2 + hashes[i].f1 * d1 + hashes[i].f2;
          const auto slot = static_cast<std::uint32_t>(mixed % n);
          // The slot is held by an earlier bucket or was just claimed by another key of this one.
          if (slots[slot] != kFree || tried[slot] == generation) {
            ok = false;
            break;
          }
          tried[slot] = generation;
          claimed.push_back(slot);
        }
        if (!ok) continue;
        // Slots are written only once the whole bucket fits, so a failed pair leaves nothing to
        // undo.
        for (std::size_t j = 0; j < bucket.size(); ++j) slots[claimed[j]] = bucket[j];
        map.displacements[b] = {d1, d2};
        placed = true;
      }
    }
    // Equal keys always share a slot, so a set with duplicates ends here under every hash key.
    if (!placed) return std::nullopt;
  }
  // With n keys placed in n slots, no free marker is left.
  map.order = std::move(slots);
  return map;
}

std::optional<std::vector<PhfMap>> phf_generate(std::span<const std::vector<std::string>> sets, std::uint64_t seed,
                                                int max_attempts) {
  std::uint64_t state = seed;
  for (int attempt = 0; attempt < max_attempts; ++attempt) {
    const std::uint64_t key = splitmix64(state);
    std::vector<PhfMap> maps;
    bool ok = true;
    // One failing set discards the maps already made, because all sets must share the hash key.
    for (const auto& set : sets) {
      auto map = phf_try_key(key, set);
      if (!map) {
        ok = false;
        break;
      }
      maps.push_back(std::move(*map));
    }
    if (ok) return maps;
  }
  return std::nullopt;
}

}  // namespace corvane::assets
