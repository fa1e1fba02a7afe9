/*
 * Checks which script texts are taken from a page and how a text is turned into a policy hash.
 */
#include "embedded_ui/html_scripts.hpp"

#include <gtest/gtest.h>

namespace corvane::assets {
namespace {

TEST(InlineScripts, FindsTheTextOfInlineScriptsOnly) {
  struct Case {
    const char* html;
    std::vector<std::string> scripts;
  };
  // Scripts with src are skipped even if they have text, and an empty script gives nothing while a
  // single space counts. Whitespace is kept exactly, since the hash covers each byte. "</scripts>"
  // does not close a script, and an unterminated one runs to the end.
  const Case cases[] = {
      {"<script>a()</script>", {"a()"}},
      {"<SCRIPT type=\"module\">b()</Script >", {"b()"}},
      {"<script src=\"/x.js\"></script>", {}},
      {"<script src=/x.js>ignored()</script>", {}},
      {"<script></script><script> </script>", {" "}},
      {"<!-- <script>c()</script> --><script>d()</script>", {"d()"}},
      {"<script data-x=\"a>b\">e()</script>", {"e()"}},
      {"<script>if (a </b) f('</scripts>')</script>", {"if (a </b) f('</scripts>')"}},
      {"<scripts>no</scripts><noscript>x</noscript>", {}},
      {"<script>unterminated", {"unterminated"}},
      {"<script nonce=\"n\">\n  g();\n</script>", {"\n  g();\n"}},
  };
  for (const auto& c : cases) EXPECT_EQ(inline_scripts(c.html), c.scripts) << c.html;
}

TEST(InlineScripts, HashesAreSha256InPolicyForm) {
  EXPECT_EQ(csp_sha256(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  EXPECT_EQ(csp_sha256("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
  // The quotes take 2, "sha256-" takes 7 and the Base64 of 32 bytes takes 44, which makes 53.
  EXPECT_EQ(csp_sha256("abc").size(), 53u);
}

}  // namespace
}  // namespace corvane::assets
