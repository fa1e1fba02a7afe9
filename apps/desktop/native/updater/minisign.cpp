/*
 * Decodes minisign keys and signatures and checks data against them with libsodium. verify_package
 * is the whole path: outer base64, UTF-8 check, split into lines, inner base64, fixed binary
 * layout, then verify. Both parsers expect two algorithm letters, the key id and then the key or
 * signature, and compare the total size before copying. Each stage returns the first error, so
 * verify gets only fully parsed values. A trusted comment is plain text from the file until verify
 * has checked the global signature.
 */
#include "updater/minisign.hpp"

#include <sodium.h>

#include <cstring>
#include <mutex>

namespace corvane::updater::minisign {
namespace {

// The space at the end belongs to the prefix; a line without it is not recognised.
constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

Err<UpdaterError> sig_error(std::string text) { return Err{make_error(ErrorKind::Signature, std::move(text))}; }

// Lines without their line ends; a final empty line after a trailing newline is dropped.
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into `text`, which must outlive them. "a\r\nb\n" gives "a" and "b", while an
  // empty line in the middle is kept and counts as a line.
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start < text.size()) {
    auto nl = text.find('\n', start);
    auto line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The pointers carry no sizes: `sig` must have 64 bytes and `pk` 32.
bool ed25519_verify(const std::uint8_t* sig, const std::uint8_t* msg, std::size_t len, const std::uint8_t* pk) {
  return crypto_sign_verify_detached(sig, msg, len, pk) == 0;
}

}  // namespace

bool ensure_sodium() {
  // sodium_init returns 0 the first time, 1 when already done and -1 on failure. The static runs
  // it once, even with several threads calling.
  static const bool ok = sodium_init() >= 0;
  return ok;
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  ensure_sodium();
  // Four characters hold three bytes; the extra 3 cover a cut-off group. The 56 characters of a
  // 42-byte public key get 45 bytes of room.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t len = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium can report success after stopping at a character that is not
  // base64, so the end must also be the end of the text.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(len);
  return out;
}

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  ensure_sodium();
  // The length macro counts a final NUL: 3 bytes need 5 characters here, and the resize below cuts
  // that to 4.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(std::strlen(out.c_str()));
  return out;
}

bool is_utf8(std::span<const std::uint8_t> s) {
  std::size_t i = 0;
  while (i < s.size()) {
    std::uint8_t c = s[i];
    std::size_t n;
    std::uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if ((c & 0xE0) == 0xC0) {
      n = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3;
      cp = c & 0x07;
    } else
      return false;
    // i + n is the index of the sequence's last byte, so a character cut off by the end of the
    // input is refused before it is read.
    if (i + n >= s.size()) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      // Each following byte adds six bits: C3 A9 starts with 3 and becomes 3 * 64 + 0x29 = 0xE9.
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // C0 80 decodes to 0, below the 0x80 that a two-byte form must reach, and is refused.
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

std::string key_id_hex(const KeyId& id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The last byte is printed first, so an id of 01 followed by seven zeros reads
  // "0000000000000001". The index is signed because the loop ends at -1.
  for (int i = static_cast<int>(id.size()) - 1; i >= 0; --i) {
    out += kHex[id[i] >> 4];
    out += kHex[id[i] & 0xF];
  }
  return out;
}

Result<PublicKey, UpdaterError> parse_public_key(std::string_view file_text) {
  auto lines = lines_of(file_text);
  std::string_view encoded;
  // A bare key line is accepted as well as a file with its comment.
  if (lines.size() == 1)
    encoded = trim(lines[0]);
  else if (lines.size() >= 2 && lines[0].starts_with(kUntrusted))
    encoded = trim(lines[1]);
  else
    return sig_error("the public key is not a minisign public key file");
  auto bin = base64_decode(encoded);
  // 2 + 8 + 32 = 42 bytes. The exact size keeps both copies below within the buffer.
  if (!bin || bin->size() != 2 + kKeyIdBytes + kPublicKeyBytes) return sig_error("invalid encoding in minisign data");
  if ((*bin)[0] != 'E' || (*bin)[1] != 'd') return sig_error("unsupported public key algorithm");
  PublicKey key;
  std::memcpy(key.key_id.data(), bin->data() + 2, kKeyIdBytes);
  std::memcpy(key.key.data(), bin->data() + 2 + kKeyIdBytes, kPublicKeyBytes);
  return key;
}

Result<Signature, UpdaterError> parse_signature(std::string_view file_text) {
  auto lines = lines_of(file_text);
  // The four lines are the untrusted comment, the signature, the trusted comment and the global
  // signature; further lines are ignored.
  if (lines.size() < 4 || !lines[0].starts_with(kUntrusted))
    return sig_error("the signature is not a minisign signature file");
  if (!lines[2].starts_with(kTrusted)) return sig_error("the signature has no trusted comment");
  auto bin = base64_decode(trim(lines[1]));
  if (!bin || bin->size() != 2 + kKeyIdBytes + kSignatureBytes) return sig_error("invalid encoding in minisign data");
  Signature sig;
  // Only the case of the second letter differs, and it decides whether verify hashes the data
  // first.
  if ((*bin)[0] == 'E' && (*bin)[1] == 'D')
    sig.prehashed = true;
  else if ((*bin)[0] == 'E' && (*bin)[1] == 'd')
    sig.prehashed = false;
  else
    return sig_error("unsupported signature algorithm");
  std::memcpy(sig.key_id.data(), bin->data() + 2, kKeyIdBytes);
  std::memcpy(sig.signature.data(), bin->data() + 2 + kKeyIdBytes, kSignatureBytes);
  // Kept exactly as it stands, without trim: the global signature covers these bytes, and a lost
  // space would make verify fail.
  sig.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  auto global = base64_decode(trim(lines[3]));
  if (!global || global->size() != kSignatureBytes) return sig_error("invalid encoding of the global signature");
  std::memcpy(sig.global_signature.data(), global->data(), kSignatureBytes);
  return sig;
}

namespace {
template <class T>
Result<T, UpdaterError> decode_outer(std::string_view base64_text, const char* what,
                                     Result<T, UpdaterError> (*parse)(std::string_view)) {
  // The parser gets a view into this local buffer, so its result must own what it keeps, as the
  // arrays and the string in PublicKey and Signature do.
  auto bytes = base64_decode(base64_text);
  if (!bytes) return Err{make_error(ErrorKind::Base64, std::string("the ") + what + " is not valid base64")};
  if (!is_utf8(*bytes))
    return Err{make_error(ErrorKind::SignatureNotUtf8, std::string("the ") + what + " is not UTF-8 text")};
  return parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}
}  // namespace

Result<PublicKey, UpdaterError> decode_public_key(std::string_view base64_text) {
  return decode_outer<PublicKey>(base64_text, "public key", &parse_public_key);
}

Result<Signature, UpdaterError> decode_signature(std::string_view base64_text) {
  return decode_outer<Signature>(base64_text, "signature", &parse_signature);
}

Result<void, UpdaterError> verify(const PublicKey& key, const Signature& sig, std::span<const std::uint8_t> data) {
  if (!ensure_sodium()) return sig_error("the signature library cannot be initialised");
  // Comparing ids first lets a wrong key be named in the error. A match proves nothing yet; the
  // two signature checks below do that.
  if (key.key_id != sig.key_id)
    return sig_error("the signature was made with key " + key_id_hex(sig.key_id) + ", not with the trusted key " +
                     key_id_hex(key.key_id));
  bool ok;
  if (sig.prehashed) {
    // The full 64 bytes are needed, since BLAKE2b gives a different digest, not a shorter one, for
    // another length.
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
    ok = ed25519_verify(sig.signature.data(), digest.data(), digest.size(), key.key.data());
  } else {
    ok = ed25519_verify(sig.signature.data(), data.data(), data.size(), key.key.data());
  }
  if (!ok) return sig_error("signature verification failed");
  // The signed message is the 64 signature bytes followed directly by the comment without its
  // prefix: a 10-byte comment makes 74 bytes. This ties the comment to this one signature.
  std::vector<std::uint8_t> global(sig.signature.begin(), sig.signature.end());
  global.insert(global.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
  if (!ed25519_verify(sig.global_signature.data(), global.data(), global.size(), key.key.data()))
    return sig_error("the trusted comment's signature does not verify");
  return {};
}

Result<void, UpdaterError> verify_package(std::string_view pubkey_base64, std::string_view signature_base64,
                                          std::span<const std::uint8_t> data) {
  // The key is decoded first, so when both inputs are bad the error is about the key.
  auto key = decode_public_key(pubkey_base64);
  if (!key) return Err{key.error()};
  auto sig = decode_signature(signature_base64);
  if (!sig) return Err{sig.error()};
  return verify(*key, *sig, data);
}

}  // namespace corvane::updater::minisign
