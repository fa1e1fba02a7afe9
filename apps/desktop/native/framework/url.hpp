#pragma once
// Small address helpers shared by the scheme handlers and the deep-link rule.
#include <optional>
#include <string>
#include <string_view>

namespace corvane::fw::url {

// "%41" -> "A". Invalid escapes are kept as written. Does not touch '+'.
std::string percent_decode(std::string_view text);
// Escapes everything outside the unreserved set.
std::string percent_encode(std::string_view text);

// The scheme of an absolute address, lower-cased ("corvane" for
// "Corvane://x"); none when the text is not scheme ":" rest with a non-empty
// rest free of blanks and control characters.
std::optional<std::string> scheme_of(std::string_view text);

// "cvapp://localhost/a/b?c" -> "cvapp://localhost"; none for addresses
// without an authority.
std::optional<std::string> origin_of(std::string_view text);

// Path part of an absolute address: after the authority, before '?' or '#'.
std::string path_of(std::string_view text);

}  // namespace corvane::fw::url
