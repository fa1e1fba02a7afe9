#pragma once
// Per-user protection of store values: authenticated encryption (libsodium
// secretbox) under a key that only this user account can fetch (the Secret
// Service). A protected value is the text "cvp1:" followed by the base64 of
// nonce and box; any other value is a plain value of an earlier file.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace corvane::platform::store {

inline constexpr std::string_view kSealedPrefix = "cvp1:";
using Key = std::array<std::uint8_t, 32>;

// Fetches (or creates) the user's key; none when no keyring answers.
using KeySource = std::function<std::optional<Key>()>;

class ValueProtector {
 public:
  // The source is asked once, on first use; its answer holds for the run.
  explicit ValueProtector(KeySource source);
  ~ValueProtector();

  bool available();
  Result<std::string> seal(std::string_view plain);
  // Fails for a value sealed under another key or damaged.
  Result<std::string> open(std::string_view sealed);

  static bool is_sealed(std::string_view value) { return value.starts_with(kSealedPrefix); }

 private:
  const Key* key();
  std::once_flag once_;
  KeySource source_;
  std::optional<Key> key_;
};

// A new random key (for the keyring's first use and for tests).
Key random_key();

}  // namespace corvane::platform::store
