/*
 * Creates Ed25519 keys and writes keys and signatures in minisign's text format. A KeyPair comes
 * from generate_keypair or parse_secret_key_file and goes into sign; the two file writers turn its
 * halves into text. The binary records share a layout of a two-byte algorithm mark, the eight-byte
 * key ID and then the key or signature, all in base64.
 */
#include "updater/signing.hpp"

#include <sodium.h>

#include <cstring>
#include <vector>

namespace corvane::updater::minisign {

KeyPair generate_keypair() {
  ensure_sodium();
  KeyPair pair;
  crypto_sign_keypair(pair.public_key.key.data(), pair.secret.data());
  // The ID is random and not derived from the key, so it has to be stored along with it.
  randombytes_buf(pair.public_key.key_id.data(), pair.public_key.key_id.size());
  return pair;
}

std::string public_key_file(const PublicKey& key) {
  std::vector<std::uint8_t> bin = {'E', 'd'};
  bin.insert(bin.end(), key.key_id.begin(), key.key_id.end());
  bin.insert(bin.end(), key.key.begin(), key.key.end());
  return "untrusted comment: minisign public key " + key_id_hex(key.key_id) + "\n" + base64_encode(bin) + "\n";
}

std::string secret_key_file(const KeyPair& pair) {
  std::vector<std::uint8_t> bin = {'E', 'd'};
  bin.insert(bin.end(), pair.public_key.key_id.begin(), pair.public_key.key_id.end());
  bin.insert(bin.end(), pair.secret.begin(), pair.secret.end());
  auto text = "untrusted comment: corvane update secret key " + key_id_hex(pair.public_key.key_id) + "\n" +
              base64_encode(bin) + "\n";
  // Wipes the binary copy only; the returned text still carries the secret. sodium_memzero is used
  // because a plain memset before destruction may be optimized away.
  sodium_memzero(bin.data(), bin.size());
  return text;
}

Result<KeyPair> parse_secret_key_file(std::string_view text) {
  auto nl = text.find('\n');
  if (nl == std::string_view::npos || !text.starts_with("untrusted comment: ")) return fail("not a secret key file");
  auto line = text.substr(nl + 1);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  auto bin = base64_decode(line);
  // The exact length of 74 bytes is what makes the fixed offsets 2 and 10 below valid.
  if (!bin || bin->size() != 2 + 8 + 64 || (*bin)[0] != 'E' || (*bin)[1] != 'd') return fail("not a secret key file");
  KeyPair pair;
  std::memcpy(pair.public_key.key_id.data(), bin->data() + 2, 8);
  std::memcpy(pair.secret.data(), bin->data() + 10, 64);
  // An Ed25519 secret key holds its public key in its second half.
  std::memcpy(pair.public_key.key.data(), pair.secret.data() + 32, 32);
  sodium_memzero(bin->data(), bin->size());
  return pair;
}

std::string sign(const KeyPair& pair, std::span<const std::uint8_t> data, std::string_view trusted_comment,
                 bool prehashed) {
  ensure_sodium();
  std::array<std::uint8_t, 64> sig{};
  if (prehashed) {
    // The mark in the signature line must match this choice: "ED" for the digest, "Ed" for the
    // data itself.
    std::array<std::uint8_t, 64> digest{};
    crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
    crypto_sign_detached(sig.data(), nullptr, digest.data(), digest.size(), pair.secret.data());
  } else {
    crypto_sign_detached(sig.data(), nullptr, data.data(), data.size(), pair.secret.data());
  }
  std::vector<std::uint8_t> line = {'E', static_cast<std::uint8_t>(prehashed ? 'D' : 'd')};
  line.insert(line.end(), pair.public_key.key_id.begin(), pair.public_key.key_id.end());
  line.insert(line.end(), sig.begin(), sig.end());
  // The second signature covers the first one followed by the trusted comment, so neither can be
  // exchanged alone. The comment must stay on one line, since the format is read by lines.
  std::vector<std::uint8_t> global_msg(sig.begin(), sig.end());
  global_msg.insert(global_msg.end(), trusted_comment.begin(), trusted_comment.end());
  std::array<std::uint8_t, 64> global{};
  crypto_sign_detached(global.data(), nullptr, global_msg.data(), global_msg.size(), pair.secret.data());
  return "untrusted comment: signature from corvane secret key\n" + base64_encode(line) +
         "\ntrusted comment: " + std::string(trusted_comment) + "\n" + base64_encode(global) + "\n";
}

}  // namespace corvane::updater::minisign
