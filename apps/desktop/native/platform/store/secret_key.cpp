/*
 * Gets the store key from the Secret Service, or makes one and stores it there. The key travels as
 * base64 text, since the password calls take strings. A key is returned only if it was read from
 * the service or the service accepted it.
 */
#include "platform/store/secret_key.hpp"

#include <libsecret/secret.h>
#include <sodium.h>

#include <string>

#include "common/log.hpp"

namespace corvane::platform::store {
namespace {

constexpr const char* kTarget = "corvane::platform::store";

// Lookup and store must use the same schema name and attribute. Changing either would hide the
// existing key, and values sealed with it could no longer be opened.
const SecretSchema* schema() {
  static const SecretSchema s = {
      "com.corvane.desktop.StoreKey",
      SECRET_SCHEMA_NONE,
      {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &s;
}

// Accepts exactly 32 bytes, which is 44 base64 characters. Longer input does not fit the buffer
// and makes the decoder fail; shorter input is caught by the length test.
std::optional<Key> decode(const char* text) {
  Key k{};
  std::size_t len = 0;
  if (sodium_base642bin(k.data(), k.size(), text, std::char_traits<char>::length(text), nullptr, &len, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      len != k.size())
    return std::nullopt;
  return k;
}

}  // namespace

std::optional<Key> fetch_keyring_key() {
  if (sodium_init() < 0) return std::nullopt;
  GError* error = nullptr;
  gchar* found = secret_password_lookup_sync(schema(), nullptr, &error, "purpose", "store-key", nullptr);
  // A failed lookup does not show that no key exists. Creating one here could replace a good key
  // and make its values unreadable, so the answer is none.
  if (error) {
    log::warn(kTarget, std::string("Secret Service lookup failed: ") + error->message);
    g_error_free(error);
    return std::nullopt;
  }
  // Null without an error means nothing is stored yet, and the code goes on to create a key.
  if (found) {
    auto k = decode(found);
    secret_password_free(found);
    if (k) return k;
    log::warn(kTarget, "The stored per-user key is damaged; a new one replaces it");
  }

  Key k = random_key();
  std::string b64(sodium_base64_encoded_len(k.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(b64.data(), b64.size(), k.data(), k.size(), sodium_base64_VARIANT_ORIGINAL);
  // An item with the same schema and attributes is replaced, which is how a damaged key gets
  // overwritten.
  gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, "Corvane store key", b64.c_str(),
                                               nullptr, &error, "purpose", "store-key", nullptr);
  // The text form is as secret as the key itself, so it is wiped whether or not storing worked.
  sodium_memzero(b64.data(), b64.size());
  // A key that was not kept must not be used: values sealed with it would be unreadable in the
  // next run.
  if (!stored || error) {
    log::warn(kTarget, std::string("Secret Service refused to keep the per-user key: ") +
                           (error ? error->message : "unknown error"));
    if (error) g_error_free(error);
    sodium_memzero(k.data(), k.size());
    return std::nullopt;
  }
  return k;
}

}  // namespace corvane::platform::store
