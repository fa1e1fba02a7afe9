/*
 * Seals and opens store values with a key fetched once per protector. seal() and open() both go
 * through key(), which asks the source on the first call and remembers the answer, including a
 * missing key. The sealed form carries its own nonce, so opening needs only the text and the key.
 */
#include "platform/store/protection.hpp"

#include <sodium.h>

#include <vector>

namespace corvane::platform::store {

namespace {
bool sodium_ready() {
  // The static initialiser runs once even with several threads. sodium_init() returns 1 when the
  // library was already set up, which counts as success.
  static const bool ok = sodium_init() >= 0;
  return ok;
}
}  // namespace

Key random_key() {
  Key k{};
  if (sodium_ready()) randombytes_buf(k.data(), k.size());
  return k;
}

ValueProtector::ValueProtector(KeySource source) : source_(std::move(source)) {}

ValueProtector::~ValueProtector() {
  // Wipes the protector's copy of the key, so it does not linger in freed memory.
  if (key_) sodium_memzero(key_->data(), key_->size());
}

const Key* ValueProtector::key() {
  // Later callers wait for the first one to finish and then only read key_, so the returned
  // pointer stays valid for the protector's life. A keyring that appears later is not noticed by
  // this object.
  std::call_once(once_, [this] {
    if (!sodium_ready() || !source_) return;
    key_ = source_();
  });
  return key_ ? &*key_ : nullptr;
}

bool ValueProtector::available() { return key() != nullptr; }

Result<std::string> ValueProtector::seal(std::string_view plain) {
  const Key* k = key();
  if (!k) return fail("no per-user key is available");
  // Laid out as nonce (24 bytes), authentication tag (16), then ciphertext. Ten bytes of plain
  // text make 50 bytes, or 68 base64 characters after the prefix.
  std::vector<unsigned char> buf(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
  unsigned char* nonce = buf.data();
  // Must be fresh for every value: reusing a nonce under the same key breaks the secrecy of
  // secretbox.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                        plain.size(), nonce, k->data());
  std::string out(kSealedPrefix);
  std::string b64(sodium_base64_encoded_len(buf.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(b64.data(), b64.size(), buf.data(), buf.size(), sodium_base64_VARIANT_ORIGINAL);
  // The encoded length counts a terminating zero, which is cut off here.
  b64.resize(b64.find('\0'));
  return out + b64;
}

Result<std::string> ValueProtector::open(std::string_view sealed) {
  const Key* k = key();
  if (!k) return fail("no per-user key is available");
  if (!is_sealed(sealed)) return fail("the value is not protected");
  std::string_view b64 = sealed.substr(kSealedPrefix.size());
  // Decoded data is shorter than its base64 text, so this size is enough.
  std::vector<unsigned char> buf(b64.size());
  std::size_t len = 0;
  // The length test also protects the subtraction below: 39 bytes would wrap around, while 40 is a
  // valid sealed empty text.
  if (sodium_base642bin(buf.data(), buf.size(), b64.data(), b64.size(), nullptr, &len, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      len < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
    return fail("the protected value is damaged");
  std::string plain(len - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
  // Verifies the tag before giving out any text, so a changed value and one sealed under another
  // key both fail here.
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                 buf.data() + crypto_secretbox_NONCEBYTES, len - crypto_secretbox_NONCEBYTES,
                                 buf.data(), k->data()) != 0)
    return fail("the protected value cannot be read with this user's key");
  return plain;
}

}  // namespace corvane::platform::store
