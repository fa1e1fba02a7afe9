#pragma once
// The per-user store key kept in the Secret Service (libsecret), created on
// first use. None when no Secret Service answers or it refuses to keep it.
#include "platform/store/protection.hpp"

namespace corvane::platform::store {

std::optional<Key> fetch_keyring_key();

}  // namespace corvane::platform::store
