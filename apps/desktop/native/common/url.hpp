#pragma once
// The scheme of an address, for every part that decides by it: the deep-link
// rule, navigation, the opener's scope and the updater's https rule.
#include <optional>
#include <string>
#include <string_view>

namespace corvane::url {

// The scheme of an absolute address, lower-cased ("corvane" for
// "Corvane://x"); none when the text is not scheme ":" rest with a non-empty
// rest free of blanks and control characters.
std::optional<std::string> scheme_of(std::string_view text);

}  // namespace corvane::url
