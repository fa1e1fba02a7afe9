#pragma once
// Finds the inline script elements of an HTML page, whose texts the page's
// content security policy must allow by hash.
#include <string>
#include <string_view>
#include <vector>

namespace corvane::assets {

// The text between the tags of every script element without a src attribute
// whose text is not empty, in document order. Comments are skipped.
std::vector<std::string> inline_scripts(std::string_view html);

// "'sha256-<base64 of the SHA-256 digest>'"
std::string csp_sha256(std::string_view bytes);

}  // namespace corvane::assets
