/*
 * Scans a page once from left to right for script elements and collects the text of those without
 * a src attribute, and separately turns bytes into a CSP hash source. The scan is a small
 * tokenizer, not a full HTML parser: it knows comments, start tags with quoted attributes and the
 * closing script tag. Texts are returned byte for byte, because a hash matches only the exact text
 * the browser sees.
 */
#include "embedded_ui/html_scripts.hpp"

#include <sodium.h>

#include <cctype>

namespace corvane::assets {
namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Only the page's side is lowered, so `word` must be given in lower case.
bool match_ci(std::string_view s, std::size_t at, std::string_view word) {
  if (at + word.size() > s.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (lower(s[at + i]) != word[i]) return false;
  }
  return true;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// After "<script" or "</script": the name must end here.
bool name_ends(std::string_view s, std::size_t at) {
  return at >= s.size() || is_space(s[at]) || s[at] == '>' || s[at] == '/';
}

struct Tag {
  std::size_t end;  // index just past '>'
  bool has_src;
};

// Reads the attributes of a start tag from `at` (just past its name).
Tag read_start_tag(std::string_view s, std::size_t at) {
  // A tag that is never closed ends at the end of the page and so has no text.
  Tag tag{s.size(), false};
  std::size_t i = at;
  while (i < s.size()) {
    while (i < s.size() && (is_space(s[i]) || s[i] == '/')) ++i;
    if (i >= s.size()) break;
    if (s[i] == '>') {
      tag.end = i + 1;
      return tag;
    }
    const std::size_t name_start = i;
    while (i < s.size() && !is_space(s[i]) && s[i] != '>' && s[i] != '=' && s[i] != '/') ++i;
    std::string name;
    for (std::size_t k = name_start; k < i; ++k) name += lower(s[k]);
    // Only "=" can stand here, as the other stop characters were handled above. Stepping over it
    // keeps the loop moving.
    if (name_start == i) ++i;  // a stray '=' or the like
    if (name == "src") tag.has_src = true;
    while (i < s.size() && is_space(s[i])) ++i;
    if (i < s.size() && s[i] == '=') {
      ++i;
      while (i < s.size() && is_space(s[i])) ++i;
      if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
        const char quote = s[i];
        // Jumping to the matching quote keeps a ">" inside a value, as in data-x="a>b", from
        // ending the tag early.
        const std::size_t close = s.find(quote, i + 1);
        i = close == std::string_view::npos ? s.size() : close + 1;
      } else {
        while (i < s.size() && !is_space(s[i]) && s[i] != '>') ++i;
      }
    }
  }
  return tag;
}

}  // namespace

std::vector<std::string> inline_scripts(std::string_view html) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < html.size()) {
    const std::size_t lt = html.find('<', i);
    if (lt == std::string_view::npos) break;
    if (html.compare(lt, 4, "<!--") == 0) {
      const std::size_t close = html.find("-->", lt + 4);
      i = close == std::string_view::npos ? html.size() : close + 3;
      continue;
    }
    // "<script" is 7 characters long, so the name must end at lt + 7; "<scripted>" has an "e"
    // there and is passed over.
    if (!match_ci(html, lt + 1, "script") || !name_ends(html, lt + 7)) {
      i = lt + 1;
      continue;
    }
    const Tag tag = read_start_tag(html, lt + 7);
    std::size_t end = tag.end;
    std::size_t close = end;
    // Other closing tags inside the text, such as "</b>" in a string, are stepped over until
    // "</script" with a proper name end is found.
    for (;;) {
      close = html.find("</", close);
      if (close == std::string_view::npos || (match_ci(html, close + 2, "script") && name_ends(html, close + 8))) break;
      close += 2;
    }
    // Without a closing tag the text runs to the end of the page.
    if (close == std::string_view::npos) close = html.size();
    if (!tag.has_src && close > end) out.emplace_back(html.substr(end, close - end));
    const std::size_t after = html.find('>', close);
    i = after == std::string_view::npos ? html.size() : after + 1;
  }
  return out;
}

std::string csp_sha256(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  // The encoded length includes the terminating zero: 32 digest bytes become 44 characters,
  // padding included, plus one.
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(b64) + "'";
}

}  // namespace corvane::assets
