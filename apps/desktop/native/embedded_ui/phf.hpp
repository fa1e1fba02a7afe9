#pragma once
// Hash-and-displace perfect hashing over SipHash-1-3. The build tool searches
// a key and one displacement pair per bucket so that every key of a fixed set
// lands on its own slot; lookups then cost one hash and one comparison.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::assets {

struct Displacement {
  std::uint32_t d1;
  std::uint32_t d2;
  bool operator==(const Displacement&) const = default;
};

struct PhfHashes {
  std::uint32_t g;  // selects the displacement pair
  std::uint32_t f1;
  std::uint32_t f2;
};

PhfHashes phf_hash(std::uint64_t key, std::string_view text);

// The slot of `hashes` for a table of `len` entries; `disps` must not be empty.
std::uint32_t phf_index(const PhfHashes& hashes, std::span<const Displacement> disps, std::size_t len);

struct PhfMap {
  std::uint64_t key = 0;
  std::vector<Displacement> displacements;
  // slot -> index into the input keys
  std::vector<std::size_t> order;
};

// Displacements for `keys` under one hash key, or none when this key admits
// no displacement for some bucket. Keys must be distinct.
std::optional<PhfMap> phf_try_key(std::uint64_t key, std::span<const std::string> keys);

// Searches keys from a fixed seed (so builds are reproducible) until every
// key set in `sets` gets a perfect map under the same key. None after
// `max_attempts` keys.
std::optional<std::vector<PhfMap>> phf_generate(std::span<const std::vector<std::string>> sets,
                                                std::uint64_t seed = 0x436f7276616e6531ULL, int max_attempts = 10000);

}  // namespace corvane::assets
