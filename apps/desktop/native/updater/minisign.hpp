#pragma once
// Verification of minisign signatures. Keys and signatures arrive as the
// base64 text of a whole minisign file (comment line included).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "updater/error.hpp"

namespace corvane::updater::minisign {

inline constexpr std::size_t kKeyIdBytes = 8;
inline constexpr std::size_t kPublicKeyBytes = 32;
inline constexpr std::size_t kSignatureBytes = 64;

using KeyId = std::array<std::uint8_t, kKeyIdBytes>;

struct PublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, kPublicKeyBytes> key{};
};

struct Signature {
  bool prehashed = true;  // "ED": BLAKE2b-512 of the data is signed; "Ed": the data itself
  KeyId key_id{};
  std::array<std::uint8_t, kSignatureBytes> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, kSignatureBytes> global_signature{};
};

// libsodium must be initialised before use; safe to call from any thread.
bool ensure_sodium();

// Standard base64 with padding, nothing else allowed.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);
std::string base64_encode(std::span<const std::uint8_t> bytes);
bool is_utf8(std::span<const std::uint8_t> bytes);

// The text of a minisign file (already decoded from the outer base64).
Result<PublicKey, UpdaterError> parse_public_key(std::string_view file_text);
Result<Signature, UpdaterError> parse_signature(std::string_view file_text);

// Outer base64 → UTF-8 text → minisign data. Bad base64 is a Base64 error,
// the rest Signature or SignatureNotUtf8.
Result<PublicKey, UpdaterError> decode_public_key(std::string_view base64_text);
Result<Signature, UpdaterError> decode_signature(std::string_view base64_text);

// Key ids must match; both the signature over the data (prehashed or legacy)
// and the global signature over signature and trusted comment must verify.
Result<void, UpdaterError> verify(const PublicKey& key, const Signature& sig, std::span<const std::uint8_t> data);

// The whole check on a downloaded package: key and signature as configured
// and served, then verification.
Result<void, UpdaterError> verify_package(std::string_view pubkey_base64, std::string_view signature_base64,
                                          std::span<const std::uint8_t> data);

std::string key_id_hex(const KeyId& id);  // as minisign prints it: the little-endian number, upper-case hex

}  // namespace corvane::updater::minisign
