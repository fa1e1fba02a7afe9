/*
 * Rewrites a page and its content security policy together, so that the inline code the page
 * carries is allowed. The policy text is parsed into directives, nonce markers in the page are
 * replaced by fresh numbers, and those numbers and the known hashes are added to script-src and
 * style-src before the policy is joined again. The returned page and policy belong together: the
 * nonces of one answer do not fit another.
 */
#include <sodium.h>

#include <algorithm>

#include "embedded_ui/assets.hpp"

namespace corvane::assets {
namespace {

struct Directive {
  std::string name;
  std::vector<std::string> sources;
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::vector<Directive> parse_policy(std::string_view policy) {
  std::vector<Directive> out;
  std::size_t start = 0;
  while (start <= policy.size()) {
    std::size_t end = policy.find(';', start);
    if (end == std::string_view::npos) end = policy.size();
    std::string_view part = policy.substr(start, end - start);
    Directive d;
    std::size_t i = 0;
    while (i < part.size()) {
      while (i < part.size() && is_blank(part[i])) ++i;
      std::size_t j = i;
      while (j < part.size() && !is_blank(part[j])) ++j;
      if (j > i) {
        std::string token(part.substr(i, j - i));
        // The first word of a part is the directive's name and the rest are its sources. Parts
        // without a word, as after a trailing ";", are dropped.
        if (d.name.empty()) {
          d.name = std::move(token);
        } else {
          d.sources.push_back(std::move(token));
        }
      }
      i = j;
    }
    if (!d.name.empty()) out.push_back(std::move(d));
    start = end + 1;
  }
  return out;
}

std::vector<std::string> replace_markers(std::string& html, std::string_view marker, const NonceSource& nonce) {
  std::vector<std::string> made;
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t hit = html.find(marker, pos);
    if (hit == std::string::npos) break;
    out.append(html, pos, hit - pos);
    // Each occurrence draws its own number, so two markers give two nonces and both go into the
    // policy.
    std::string value = std::to_string(nonce());
    out += value;
    made.push_back(std::move(value));
    pos = hit + marker.size();
  }
  // Without a marker `out` was never filled, and the page stays as it was.
  if (!made.empty()) {
    out.append(html, pos, std::string::npos);
    html = std::move(out);
  }
  return made;
}

void add_source(Directive& d, std::string source) {
  if (std::find(d.sources.begin(), d.sources.end(), source) == d.sources.end()) d.sources.push_back(std::move(source));
}

void extend(std::vector<Directive>& directives, std::string_view name, const std::vector<std::string>& nonces,
            const std::vector<std::string_view>& hashes) {
  // Leaving early matters for 'unsafe-inline': browsers ignore it once a directive lists a nonce
  // or hash, so style-src must stay untouched when there is nothing to add.
  if (nonces.empty() && hashes.empty()) return;
  auto it = std::find_if(directives.begin(), directives.end(), [&](const Directive& d) { return d.name == name; });
  if (it == directives.end()) {
    directives.push_back(Directive{std::string(name), {}});
    // push_back may move the elements, so the iterator is taken anew.
    it = directives.end() - 1;
  }
  // Sources already present are not repeated: "script-src 'self' 'wasm-unsafe-eval'" with nonce 5
  // only gains 'nonce-5' at its end.
  add_source(*it, "'self'");
  for (const auto& n : nonces) add_source(*it, "'nonce-" + n + "'");
  for (auto h : hashes) add_source(*it, std::string(h));
}

}  // namespace

std::uint64_t random_nonce() {
  // A static local is initialised once, even when several threads make the first call together.
  static const bool ready = sodium_init() >= 0;
  (void)ready;
  std::uint64_t value = 0;
  randombytes_buf(&value, sizeof value);
  return value;
}

PagePolicy apply_page_policy(std::string_view release_policy, std::string html,
                             std::span<const CspHashEntry> global_hashes, std::span<const CspHashEntry> page_hashes,
                             const NonceSource& nonce) {
  auto directives = parse_policy(release_policy);
  std::vector<std::string_view> script_hashes, style_hashes;
  for (const auto* list : {&global_hashes, &page_hashes}) {
    for (const auto& h : *list) (h.kind == CspKind::Script ? script_hashes : style_hashes).push_back(h.source);
  }
  // Script markers are replaced before style markers, so a counting source starting at 1 gives 1
  // and 2 to two script markers and 3 to a style marker.
  const auto script_nonces = replace_markers(html, kScriptNonceMarker, nonce);
  const auto style_nonces = replace_markers(html, kStyleNonceMarker, nonce);
  extend(directives, "script-src", script_nonces, script_hashes);
  extend(directives, "style-src", style_nonces, style_hashes);

  std::string policy;
  // Joining normalises blanks and separators but keeps the order of directives, with newly created
  // ones last.
  for (const auto& d : directives) {
    if (!policy.empty()) policy += "; ";
    policy += d.name;
    for (const auto& s : d.sources) {
      policy += ' ';
      policy += s;
    }
  }
  return {std::move(html), std::move(policy)};
}

}  // namespace corvane::assets
