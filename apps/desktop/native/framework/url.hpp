#pragma once
// Small address helpers shared by the scheme handlers and the deep-link rule.
#include <optional>
#include <string>
#include <string_view>

#include "common/url.hpp"

namespace corvane::fw::url {

// "%41" -> "A". Invalid escapes are kept as written. Does not touch '+'.
std::string percent_decode(std::string_view text);
// Escapes everything outside the unreserved set.
std::string percent_encode(std::string_view text);

using corvane::url::scheme_of;

// "cvapp://localhost/a/b?c" -> "cvapp://localhost"; none for addresses
// without an authority.
std::optional<std::string> origin_of(std::string_view text);

// Path part of an absolute address: after the authority, before '?' or '#'.
std::string path_of(std::string_view text);

}  // namespace corvane::fw::url
