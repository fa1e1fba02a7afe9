#pragma once
// Semantic versions: MAJOR.MINOR.PATCH[-PRE][+BUILD].
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace corvane::updater {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;    // without the "-"; empty when none
  std::string build;  // without the "+"; empty when none

  std::string to_string() const;
};

// Strict parse of the whole text; the message says what is wrong.
Result<Version> parse_version(std::string_view text);

// Precedence: numbers, then pre-release (none ranks above any), then build
// metadata (none ranks below any), so that the order is total.
std::strong_ordering compare(const Version& a, const Version& b);
inline bool operator<(const Version& a, const Version& b) { return std::is_lt(compare(a, b)); }
inline bool operator>(const Version& a, const Version& b) { return std::is_gt(compare(a, b)); }
inline bool operator==(const Version& a, const Version& b) { return std::is_eq(compare(a, b)); }

}  // namespace corvane::updater
