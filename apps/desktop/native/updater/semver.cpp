/*
 * Parses, prints and orders semantic versions. parse_version cuts the build metadata and the
 * pre-release off the text, checks both identifier by identifier, and reads the remaining three
 * numbers. compare goes through the same fields in order of weight and leaves the dotted parts to
 * compare_identifiers, which relies on them having been checked for empty identifiers and foreign
 * characters.
 */
#include "updater/semver.hpp"

#include <algorithm>
#include <vector>

namespace corvane::updater {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ident_char(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; }
bool all_digits(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_digit); }

Result<std::uint64_t> parse_number(std::string_view s, const char* what) {
  if (s.empty()) return fail(std::string("empty ") + what + " number");
  if (!all_digits(s)) return fail(std::string("unexpected character in ") + what + " number");
  if (s.size() > 1 && s[0] == '0') return fail(std::string("leading zero in ") + what + " number");
  std::uint64_t v = 0;
  for (char c : s) {
    auto d = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so v cannot wrap. The largest value, 18446744073709551615, passes:
    // at its last digit v equals the bound 1844674407370955161. With a final 6 the bound drops to
    // 1844674407370955160 and the number is refused.
    if (v > (UINT64_MAX - d) / 10) return fail(std::string(what) + " number too large");
    v = v * 10 + d;
  }
  return v;
}

// Empty parts are kept so that callers can refuse them: "1..2" gives "1", "", "2", and an empty
// text gives one empty part. The views point into s, which must outlive them.
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    auto dot = s.find('.', start);
    out.push_back(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return out;
}

Result<void> check_identifiers(std::string_view s, bool pre) {
  const char* what = pre ? "pre-release" : "build metadata";
  for (auto id : split_dots(s)) {
    if (id.empty()) return fail(std::string("empty identifier in ") + what);
    if (!std::all_of(id.begin(), id.end(), is_ident_char)) return fail(std::string("unexpected character in ") + what);
    // "0" and "0a" pass but "01" does not. Build metadata may have leading zeros.
    if (pre && all_digits(id) && id.size() > 1 && id[0] == '0')
      return fail("leading zero in numeric pre-release identifier");
  }
  return {};
}

// Numeric identifiers compare by value (longer digit runs without leading
// zeros are larger), rank below alphanumeric ones; fewer identifiers rank lower.
std::strong_ordering compare_identifiers(std::string_view a, std::string_view b) {
  auto as = split_dots(a), bs = split_dots(b);
  for (std::size_t i = 0; i < std::min(as.size(), bs.size()); ++i) {
    auto x = as[i], y = bs[i];
    bool xn = all_digits(x), yn = all_digits(y);
    if (xn && yn) {
      // Digit runs are compared as text, so their length cannot overflow a number: "9" is below
      // "10" because it is shorter. A run of zeros becomes empty here, the smallest value.
      auto xs = x.substr(std::min(x.find_first_not_of('0'), x.size()));
      auto ys = y.substr(std::min(y.find_first_not_of('0'), y.size()));
      if (xs.size() != ys.size()) return xs.size() <=> ys.size();
      if (auto c = xs.compare(ys); c != 0) return c <=> 0;
      // Equal values with different zeros, possible in build metadata, still need an order: "007"
      // ranks above "7".
      if (x.size() != y.size()) return x.size() <=> y.size();
    } else if (xn != yn) {
      return xn ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto c = x.compare(y); c != 0) {
      return c <=> 0;
    }
  }
  return as.size() <=> bs.size();
}

}  // namespace

std::string Version::to_string() const {
  std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) s += "-" + pre;
  if (!build.empty()) s += "+" + build;
  return s;
}

Result<Version> parse_version(std::string_view text) {
  if (text.empty()) return fail("empty version");
  Version v;
  std::string_view core = text;
  // The plus goes first because build metadata may contain a dash: "1.2.3+a-b" has no pre-release.
  // The cut at the first dash then lets "1.2.3-x-y" keep "x-y" whole.
  if (auto plus = core.find('+'); plus != std::string_view::npos) {
    v.build = std::string(core.substr(plus + 1));
    core = core.substr(0, plus);
    if (v.build.empty()) return fail("empty build metadata");
    if (auto r = check_identifiers(v.build, false); !r) return fail(r.error());
  }
  if (auto dash = core.find('-'); dash != std::string_view::npos) {
    v.pre = std::string(core.substr(dash + 1));
    core = core.substr(0, dash);
    if (v.pre.empty()) return fail("empty pre-release");
    if (auto r = check_identifiers(v.pre, true); !r) return fail(r.error());
  }
  auto parts = split_dots(core);
  if (parts.size() != 3) return fail("expected MAJOR.MINOR.PATCH in \"" + std::string(text) + "\"");
  const char* names[] = {"major", "minor", "patch"};
  std::uint64_t* fields[] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    auto n = parse_number(parts[i], names[i]);
    if (!n) return fail(n.error() + " in \"" + std::string(text) + "\"");
    *fields[i] = *n;
  }
  return v;
}

std::strong_ordering compare(const Version& a, const Version& b) {
  if (auto c = a.major <=> b.major; std::is_neq(c)) return c;
  if (auto c = a.minor <=> b.minor; std::is_neq(c)) return c;
  if (auto c = a.patch <=> b.patch; std::is_neq(c)) return c;
  // 2.1.0-beta ranks below 2.1.0.
  if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  if (auto c = compare_identifiers(a.pre, b.pre); std::is_neq(c) && !a.pre.empty()) return c;
  // SemVer itself ignores build metadata in precedence; here 1.0.0 ranks below 1.0.0+1, and only
  // versions with the same build text compare equal.
  if (a.build.empty() != b.build.empty())
    return a.build.empty() ? std::strong_ordering::less : std::strong_ordering::greater;
  if (a.build.empty()) return std::strong_ordering::equal;
  return compare_identifiers(a.build, b.build);
}

}  // namespace corvane::updater
