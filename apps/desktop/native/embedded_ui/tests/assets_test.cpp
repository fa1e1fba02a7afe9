/*
 * Tests the embedded table, the resolver, page policies, content types, path handling and whole
 * app responses. Most tests query the built-in table and compare its answers with the files in the
 * fixture folder, so the table must have been built from that same folder. Damaged streams are
 * covered by small tables assembled at run time, which go through the same lookup and resolver
 * code.
 */
#include <brotli/encode.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "embedded_ui/assets.hpp"
#include "embedded_ui/html_scripts.hpp"

namespace corvane::assets {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Has twelve directives, and its script-src has two sources. The resolver tests below count on
// both numbers, so a change here must be carried over to them.
constexpr std::string_view kRelease =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob: https:; media-src 'self' blob: data: https:; font-src 'self' data:; "
    "connect-src 'self' ipc: http://ipc.localhost https: wss:; frame-src 'self'; worker-src 'self' blob:; "
    "object-src 'none'; base-uri 'self'; frame-ancestors 'none'";

const fs::path kFixture = CORVANE_FIXTURE_UI;

std::string read(const fs::path& p) {
  // Binary mode keeps line endings as they are on disk, which the byte-for-byte comparisons need.
  // A file that cannot be opened gives an empty string, not an error.
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Splits a policy at ';' and each part at whitespace, with the first word as the name. The order
// of sources within a directive is kept, but the order of the directives is lost in the map.
std::map<std::string, std::vector<std::string>> directives(std::string_view policy) {
  std::map<std::string, std::vector<std::string>> out;
  std::istringstream in{std::string(policy)};
  std::string part;
  while (std::getline(in, part, ';')) {
    std::istringstream words(part);
    std::string name, source;
    words >> name;
    if (name.empty()) continue;
    auto& list = out[name];
    while (words >> source) list.push_back(source);
  }
  return out;
}

// A constant source makes the nonce text predictable, so tests can look for "42" in the page and
// the policy.
std::uint64_t fixed_nonce() { return 42; }

const AssetTable& table() { return embedded_asset_table(); }

TEST(EmbeddedTable, EveryFileOfTheFolderIsStoredAndFoundByItsPath) {
  std::size_t count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kFixture)) {
    if (!entry.is_regular_file()) continue;
    ++count;
    // generic_string writes forward slashes on every platform, which is the form the table's keys
    // have.
    const std::string key = "/" + entry.path().lexically_relative(kFixture).generic_string();
    auto bytes = lookup_asset(table(), key);
    ASSERT_TRUE(bytes) << key;
    EXPECT_EQ(text(*bytes), read(entry.path())) << key;
  }
  // The loop shows that no file is missing, and the equal count shows that the table holds nothing
  // extra.
  EXPECT_EQ(table().files.size(), count);
  // One displacement serves up to five files, rounded up: 20 files need (20 + 4) / 5 = 4, and 21
  // need 5.
  EXPECT_EQ(table().displacements.size(), (count + 4) / 5);
}

TEST(EmbeddedTable, LookupIsExact) {
  // Lookup takes finished keys only. The missing leading slash, the other case, the trailing
  // slash, the shortened name and the bare folder all miss, because normalizing and falling back
  // belong to resolve_asset.
  for (const char* miss : {"index.html", "/INDEX.html", "/index.html/", "/index.htm", "", "/", "/assets"}) {
    EXPECT_FALSE(lookup_asset(table(), miss)) << miss;
  }
  EXPECT_FALSE(lookup_asset(AssetTable{}, "/index.html"));
}

TEST(EmbeddedTable, CarriesOneHashPerScriptFileAndTheInlineScriptsOfEachPage) {
  // Global hashes cover the complete text of each script file, .js and .mjs alike. They are
  // compared without regard to order.
  std::vector<std::string> expected{csp_sha256(read(kFixture / "assets/index-Ab12Cd34.js")),
                                    csp_sha256(read(kFixture / "assets/pdf.worker-Zz99.mjs"))};
  std::vector<std::string> global;
  for (const auto& h : table().global_hashes) {
    EXPECT_EQ(h.kind, CspKind::Script);
    global.emplace_back(h.source);
  }
  EXPECT_THAT(global, ::testing::UnorderedElementsAreArray(expected));

  const auto index = page_hashes(table(), "/index.html");
  ASSERT_EQ(index.size(), 1u);
  EXPECT_EQ(index[0].source,
            csp_sha256("document.documentElement.dataset.theme = localStorage.getItem(\"cv-theme\") || \"light\";"));
  // Two inline scripts give two hashes. The about page and a script file both give an empty list,
  // so an empty result does not show whether the path is a page.
  EXPECT_EQ(page_hashes(table(), "/help.html").size(), 2u);
  EXPECT_TRUE(page_hashes(table(), "/about/index.html").empty());
  EXPECT_TRUE(page_hashes(table(), "/assets/index-Ab12Cd34.js").empty());
}

TEST(Resolver, PathRulesAndFallbacks) {
  struct Case {
    std::string path;
    std::string key;
    std::string type;
  };
  // The key column shows which candidate answered. "/about/" loses its slash, misses as /about and
  // /about.html, and hits /about/index.html. "/%zz" stays literal because zz is not hex, and "%00"
  // becomes a NUL byte inside the key, so neither equals a stored path and the index page answers.
  const Case cases[] = {
      {"", "/index.html", "text/html"},
      {"/", "/index.html", "text/html"},
      {"/index.html", "/index.html", "text/html"},
      {"/assets/index-Ab12Cd34.js", "/assets/index-Ab12Cd34.js", "text/javascript"},
      {"/assets/pdf.worker-Zz99.mjs", "/assets/pdf.worker-Zz99.mjs", "text/javascript"},
      {"/assets/index-Ef56Gh78.css", "/assets/index-Ef56Gh78.css", "text/css"},
      {"/favicon.svg", "/favicon.svg", "image/svg+xml"},
      {"/fonts/Manrope-Regular.woff2", "/fonts/Manrope-Regular.woff2", "application/font-woff"},
      {"/fonts/Manrope-Regular.woff", "/fonts/Manrope-Regular.woff", "application/font-woff"},
      {"/fonts/Manrope-Regular.ttf", "/fonts/Manrope-Regular.ttf", "application/font-sfnt"},
      {"/fonts/Woodland-Bold.otf", "/fonts/Woodland-Bold.otf", "application/font-sfnt"},
      {"/noise.png", "/noise.png", "image/png"},
      {"/assets/module.wasm", "/assets/module.wasm", "application/wasm"},
      {"/assets/blob.bin", "/assets/blob.bin", "application/octet-stream"},
      {"/data/config.json", "/data/config.json", "application/json"},
      {"/docs/read%20me.txt", "/docs/read me.txt", "text/plain"},
      {"/docs/read me.txt", "/docs/read me.txt", "text/plain"},
      {"/help", "/help.html", "text/html"},
      {"/about", "/about/index.html", "text/html"},
      {"/about/", "/about/index.html", "text/html"},
      {"//assets//index-Ab12Cd34.js", "/assets/index-Ab12Cd34.js", "text/javascript"},
      {"/./assets/./index-Ab12Cd34.js", "/assets/index-Ab12Cd34.js", "text/javascript"},
      {"/assets\\index-Ab12Cd34.js", "/assets/index-Ab12Cd34.js", "text/javascript"},
      // Routes of the interface fall back to the page.
      {"/popout/session-1/transcript", "/index.html", "text/html"},
      {"/session/abc", "/index.html", "text/html"},
      {"/session/abc.js", "/index.html", "text/html"},
      // Case, "..", escapes and bad UTF-8 never reach another file.
      {"/Assets/index-Ab12Cd34.js", "/index.html", "text/html"},
      {"/fonts/../assets/index-Ab12Cd34.js", "/index.html", "text/html"},
      {"/%2e%2e/assets/index-Ab12Cd34.js", "/index.html", "text/html"},
      {"/assets/%2e%2e/favicon.svg", "/index.html", "text/html"},
      {"/../../etc/passwd", "/index.html", "text/html"},
      {"/%ff%fe.js", "/index.html", "text/html"},
      {"/%zz", "/index.html", "text/html"},
      {"/assets/index-Ab12Cd34.js%00", "/index.html", "text/html"},
  };
  for (const auto& c : cases) {
    auto served = resolve_asset(table(), c.path, kRelease, fixed_nonce);
    ASSERT_TRUE(served) << c.path;
    EXPECT_EQ(served->key, c.key) << c.path;
    EXPECT_EQ(served->content_type, c.type) << c.path;
    // A policy belongs to pages alone, and it follows the key that answered: "/session/abc.js"
    // gets one because /index.html was served.
    EXPECT_EQ(served->csp.has_value(), c.key.ends_with(".html")) << c.path;
    if (!c.key.ends_with(".html")) {
      // Pages are left out because nonce replacement may change their text. substr(1) drops the
      // leading slash, since joining a rooted path would discard the fixture folder.
      EXPECT_EQ(text(served->bytes), read(kFixture / c.key.substr(1))) << c.path;
    }
  }
}

TEST(Resolver, PagesCarryTheReleasePolicyWithEveryScriptHashAndSelfOnce) {
  for (const char* path : {"/", "/popout/session-1/transcript", "/index.html"}) {
    auto served = resolve_asset(table(), path, kRelease);
    ASSERT_TRUE(served && served->csp) << path;
    const auto d = directives(*served->csp);
    // Extending the policy must neither add nor lose a directive.
    EXPECT_EQ(d.size(), 12u);
    const auto& script = d.at("script-src");
    EXPECT_EQ(std::count(script.begin(), script.end(), "'self'"), 1) << path;
    // Two sources from the release policy, one hash per script file and one for the page's inline
    // script; with two script files that makes five.
    ASSERT_EQ(script.size(), 2u + table().global_hashes.size() + 1u);
    EXPECT_EQ(script[0], "'self'");
    EXPECT_EQ(script[1], "'wasm-unsafe-eval'");
    for (const auto& h : table().global_hashes) EXPECT_THAT(script, ::testing::Contains(std::string(h.source)));
    // Page hashes are appended after the global ones, so the inline script's hash comes last.
    EXPECT_EQ(script.back(), page_hashes(table(), "/index.html")[0].source);
    // Inline styles stay allowed: nothing is added that would switch off 'unsafe-inline'.
    EXPECT_EQ(d.at("style-src"), (std::vector<std::string>{"'self'", "'unsafe-inline'"}));
    EXPECT_EQ(d.at("frame-ancestors"), std::vector<std::string>{"'none'"});
    // The index page has no nonce markers, so applying the policy must leave its bytes as they
    // were.
    EXPECT_EQ(text(served->bytes), read(kFixture / "index.html"));
  }
  // Without nonce markers two answers carry the same policy.
  EXPECT_EQ(resolve_asset(table(), "/", kRelease)->csp, resolve_asset(table(), "/", kRelease)->csp);
  // Without a release policy the page is served as stored.
  auto bare = resolve_asset(table(), "/", std::nullopt);
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->csp);
}

TEST(Resolver, NonceMarkersBecomeFreshNoncesThatThePolicyAllows) {
  // "/help" is answered by the second candidate, /help.html, a page that contains nonce markers.
  auto served = resolve_asset(table(), "/help", kRelease, fixed_nonce);
  ASSERT_TRUE(served && served->csp);
  EXPECT_THAT(text(served->bytes), HasSubstr("nonce=\"42\""));
  EXPECT_THAT(text(served->bytes), Not(HasSubstr(std::string(kScriptNonceMarker))));
  // The check mark is a three-byte UTF-8 character, so this shows that the passage through
  // utf8_lossy and the marker replacement leaves valid text intact.
  EXPECT_THAT(text(served->bytes), HasSubstr("Help \xE2\x9C\x93"));
  const auto script = directives(*served->csp).at("script-src");
  EXPECT_THAT(script, ::testing::Contains("'nonce-42'"));
  EXPECT_EQ(std::count(script.begin(), script.end(), "'self'"), 1);

  // With no source passed, the default one is used. Two answers must differ in both policy and
  // page, since each nonce in the text has to match the policy sent along with it.
  auto a = resolve_asset(table(), "/help", kRelease);
  auto b = resolve_asset(table(), "/help", kRelease);
  EXPECT_NE(a->csp, b->csp);
  EXPECT_NE(text(a->bytes), text(b->bytes));
}

TEST(PagePolicy, ExtendsOnlyWhatItMust) {
  const std::vector<CspHashEntry> scripts{{CspKind::Script, "'sha256-AAAA'"}};
  const std::vector<CspHashEntry> styles{{CspKind::Style, "'sha256-SSSS'"}};
  const std::vector<CspHashEntry> none;
  // The cases point at the hash lists above, so those lists have to stay alive until the loop is
  // done.
  struct Case {
    std::string policy;
    std::string html;
    const std::vector<CspHashEntry>* global;
    const std::vector<CspHashEntry>* page;
    std::string expected_policy;
    std::string expected_html;
  };
  const Case cases[] = {
      // Nothing to add: the policy is only rewritten in its canonical form.
      {"default-src 'self' ;  img-src  data: ;", "<p>", &none, &none, "default-src 'self'; img-src data:", "<p>"},
      // A missing script-src is created with 'self'.
      {"default-src 'none'", "", &scripts, &none, "default-src 'none'; script-src 'self' 'sha256-AAAA'", ""},
      // 'self' and a hash already there are not repeated.
      {"script-src 'sha256-AAAA' 'self'", "", &scripts, &scripts, "script-src 'sha256-AAAA' 'self'", ""},
      // Style hashes and style nonces go to style-src.
      {"style-src 'self'", "<style nonce=\"__CORVANE_STYLE_NONCE__\">", &none, &styles,
       "style-src 'self' 'nonce-1' 'sha256-SSSS'", "<style nonce=\"1\">"},
      // One nonce per marker.
      {"script-src 'self'", "__CORVANE_SCRIPT_NONCE__ __CORVANE_SCRIPT_NONCE__", &none, &none,
       "script-src 'self' 'nonce-1' 'nonce-2'", "1 2"},
  };
  for (const auto& c : cases) {
    // Restarting the counter for each case makes its first nonce 1. Two markers then read "1 2",
    // which shows that each marker draws its own number, in the order of the text.
    std::uint64_t counter = 0;
    auto out = apply_page_policy(c.policy, c.html, *c.global, *c.page, [&] { return ++counter; });
    EXPECT_EQ(out.policy, c.expected_policy) << c.policy;
    EXPECT_EQ(out.html, c.expected_html) << c.policy;
  }
}

TEST(ContentType, SignatureFirstExceptForSvgThenExtension) {
  // These are the eight bytes of the PNG signature. The "hi" content matches no signature, so
  // those cases are decided by the extension alone.
  const std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  const std::vector<std::uint8_t> plain{'h', 'i'};
  struct Case {
    const char* path;
    const std::vector<std::uint8_t>* bytes;
    const char* type;
  };
  // PNG bytes win over .js but not over .svg. Extensions match in either case, as .JS shows, and a
  // missing or unknown extension counts as text/html, which suits interface routes without a file
  // name.
  const Case cases[] = {
      {"/x.svg", &png, "image/svg+xml"},
      {"/x.js", &png, "image/png"},
      {"/x.JS", &plain, "text/javascript"},
      {"/x.less", &plain, "text/css"},
      {"/x.csv", &plain, "text/csv"},
      {"/x.ico", &plain, "image/vnd.microsoft.icon"},
      {"/x.jsonld", &plain, "application/ld+json"},
      {"/x.mp4", &plain, "video/mp4"},
      {"/x.rtf", &plain, "application/rtf"},
      {"/x.woff2", &plain, "font/woff2"},
      {"/x.jpg", &plain, "image/jpeg"},
      {"/x.webp", &plain, "image/webp"},
      {"/route", &plain, "text/html"},
      {"/x.unknown", &plain, "text/html"},
      {"/x.txt", &plain, "text/plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(content_type_for(c.path, *c.bytes), c.type) << c.path;
}

TEST(PathText, PercentDecodingAndNormalisation) {
  // "%4" and "%" lack two digits and stay literal. In "%c3(" the lead byte finds no continuation,
  // so it turns into U+FFFD while the '(' is kept. The encoded surrogate "%ed%a0%80" gives three
  // replacements, but the cut-off "%f0%9f%98" gives one, as its bytes form a valid prefix.
  const std::pair<const char*, const char*> decoded[] = {
      {"%41%42", "AB"},
      {"%4", "%4"},
      {"%", "%"},
      {"a%2Fb", "a/b"},
      {"%e2%9c%93", "\xE2\x9C\x93"},
      {"%c3", "\xEF\xBF\xBD"},
      {"%c3(", "\xEF\xBF\xBD("},
      {"%ed%a0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"%f0%9f%98%80", "\xF0\x9F\x98\x80"},
      {"%f0%9f%98", "\xEF\xBF\xBD"},
  };
  for (const auto& [in, out] : decoded) EXPECT_EQ(percent_decode_lossy(in), out) << in;

  // Empty and "." segments vanish and backslashes separate like slashes, yet ".." is kept, so
  // "a/../b" never turns into "/b".
  const std::pair<const char*, const char*> keys[] = {
      {"a/b", "/a/b"},  {"/a//b/", "/a/b"}, {"./a/./b", "/a/b"}, {"a/../b", "/a/../b"},
      {"a\\b", "/a/b"}, {"", "/"},          {".", "/"},
  };
  for (const auto& [in, out] : keys) EXPECT_EQ(normalize_key(in), out) << in;
}

TEST(ServeAppRequest, AnswersTheOriginFromTheTable) {
  auto page = serve_app_request(table(), kRelease, {"cvapp://localhost/"});
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.header("Content-Type"), "text/html");
  EXPECT_EQ(page.header("Access-Control-Allow-Origin"), "cvapp://localhost");
  ASSERT_TRUE(page.header("Content-Security-Policy"));
  EXPECT_THAT(std::string(*page.header("Content-Security-Policy")), HasSubstr("script-src 'self' 'wasm-unsafe-eval'"));
  EXPECT_EQ(text(page.body), read(kFixture / "index.html"));

  // Each of these ends at the index page: the bare origin, a query or fragment on the root, an
  // interface route, a foreign origin and an empty URI. "localhostother" shares the prefix but has
  // no '/' after it, so its asset path is ignored.
  for (const char* uri :
       {"cvapp://localhost", "cvapp://localhost/?x=1", "cvapp://localhost/#top", "cvapp://localhost/popout/s-1/notes",
        "https://elsewhere.example/assets/index-Ab12Cd34.js", "cvapp://localhostother/assets/index-Ab12Cd34.js", ""}) {
    auto r = serve_app_request(table(), kRelease, {uri});
    EXPECT_EQ(r.status, 200) << uri;
    EXPECT_EQ(text(r.body), text(page.body)) << uri;
    EXPECT_TRUE(r.header("Content-Security-Policy")) << uri;
  }

  auto js = serve_app_request(table(), kRelease, {"cvapp://localhost/assets/index-Ab12Cd34.js"});
  // The query and fragment are cut off before the lookup, so this must return the same bytes as
  // the plain URI.
  auto js_query = serve_app_request(table(), kRelease, {"cvapp://localhost/assets/index-Ab12Cd34.js?v=2#f"});
  EXPECT_EQ(js.status, 200);
  EXPECT_EQ(js.header("Content-Type"), "text/javascript");
  EXPECT_FALSE(js.header("Content-Security-Policy"));
  EXPECT_EQ(text(js.body), read(kFixture / "assets/index-Ab12Cd34.js"));
  EXPECT_EQ(js_query.body, js.body);

  auto head = serve_app_request(table(), kRelease, {"cvapp://localhost/favicon.svg", "HEAD"});
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.header("Content-Type"), "image/svg+xml");
  // A HEAD request still runs the full lookup, so status and type match those of a GET, and only
  // the body is dropped.
  EXPECT_TRUE(head.body.empty());
}

// A hand-made table whose streams can be damaged.
struct TestTable {
  std::vector<std::string> paths;
  std::vector<std::string> streams;
  std::vector<AssetEntry> entries;
  std::vector<Displacement> displacements;
  AssetTable table;

  // Compresses each file, generates a perfect hash over the paths and lays the entries out in slot
  // order. The stream of the path named in damaged is cut in half; an empty name matches none of
  // the paths used here.
  explicit TestTable(const std::map<std::string, std::string>& files, const std::string& damaged = "") {
    for (const auto& [path, content] : files) {
      paths.push_back(path);
      std::string out(BrotliEncoderMaxCompressedSize(content.size()) + 16, '\0');
      // The encoder reads this as the room available and overwrites it with the length written, to
      // which the buffer is then trimmed.
      std::size_t size = out.size();
      BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, content.size(),
                            reinterpret_cast<const std::uint8_t*>(content.data()), &size,
                            reinterpret_cast<std::uint8_t*>(out.data()));
      out.resize(size);
      // Half a stream makes the decoder ask for input that never comes, so decompress returns
      // none.
      if (path == damaged) out.resize(out.size() / 2);
      streams.push_back(out);
    }
    // phf_generate takes several key sets at once; with a single set, the map needed is the first
    // result.
    const std::vector<std::vector<std::string>> sets{paths};
    auto maps = phf_generate(sets);
    if (!maps) throw std::runtime_error("no map");
    auto* map = &(*maps)[0];
    for (std::size_t slot = 0; slot < map->order.size(); ++slot) {
      // order[slot] is the index of the path that belongs in that slot, and paths and streams
      // share their indexes. find_asset reads files by slot, so entries in any other order would
      // fail its path comparison.
      entries.push_back({paths[map->order[slot]], streams[map->order[slot]]});
    }
    displacements = map->displacements;
    table.key = map->key;
    table.displacements = displacements;
    table.files = entries;
  }
};

TEST(DamagedStreams, AreTreatedAsAbsentAndABrokenPageAnswers500) {
  // Larger than the 4,096-byte output buffer, so decoding 20,000 bytes takes at least five steps
  // and covers the draining loop.
  const std::string big(20000, 'x');
  TestTable ok({{"/index.html", "<p>ok</p>"}, {"/big.txt", big}, {"/a.js", "a()"}});
  EXPECT_EQ(text(*lookup_asset(ok.table, "/big.txt")), big);

  TestTable broken_file({{"/index.html", "<p>ok</p>"}, {"/a.js", "a()"}}, "/a.js");
  EXPECT_FALSE(lookup_asset(broken_file.table, "/a.js"));
  // The damaged /a.js counts as a miss, /a.js.html and /a.js/index.html do not exist, and so the
  // index page answers.
  auto fallback = resolve_asset(broken_file.table, "/a.js", kRelease);
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback->key, "/index.html");

  TestTable broken_page({{"/index.html", std::string(5000, 'p')}, {"/a.js", "a()"}}, "/index.html");
  // The damaged page is itself the last candidate, so nothing is left to serve and the response
  // becomes a 500 in plain text.
  EXPECT_FALSE(resolve_asset(broken_page.table, "/", kRelease));
  auto r = serve_app_request(broken_page.table, kRelease, {"cvapp://localhost/"});
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.header("Content-Type"), "text/plain");
  EXPECT_FALSE(r.body.empty());
  // Damage stays limited to its own entry, so the script in the same table is still served.
  EXPECT_EQ(serve_app_request(broken_page.table, kRelease, {"cvapp://localhost/a.js"}).status, 200);
}

}  // namespace
}  // namespace corvane::assets
