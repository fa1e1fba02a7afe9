#pragma once
// Making keys and minisign signatures, for the release tool and the tests.
// Never linked into the program.
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "updater/minisign.hpp"

namespace corvane::updater::minisign {

struct KeyPair {
  PublicKey public_key;
  std::array<std::uint8_t, 64> secret{};
};

KeyPair generate_keypair();

// "untrusted comment: minisign public key <ID>\n<base64>\n"
std::string public_key_file(const PublicKey& key);
// The same shape with the secret key, unencrypted: keep it out of any
// repository, readable by its owner only.
std::string secret_key_file(const KeyPair& pair);
Result<KeyPair> parse_secret_key_file(std::string_view text);

// A whole signature file. `prehashed` signs BLAKE2b-512 of the data ("ED"),
// otherwise the data itself ("Ed").
std::string sign(const KeyPair& pair, std::span<const std::uint8_t> data, std::string_view trusted_comment,
                 bool prehashed = true);

// The base64 text of a file, the form the configuration and manifests hold.
inline std::string encode_file(std::string_view file_text) {
  return base64_encode({reinterpret_cast<const std::uint8_t*>(file_text.data()), file_text.size()});
}

}  // namespace corvane::updater::minisign
