/*
 * Tests the minisign keys and signatures that guard update packages. Fresh key pairs sign small
 * byte strings, the key and signature files are wrapped in base64 as the verifier expects, and
 * verification must succeed or fail with a given error kind. The failure cases start from one good
 * signature and damage a single part of it, so each shows a separate check at work. The remaining
 * tests cover line endings, UTF-8 checking and the secret key file.
 */
#include "updater/minisign.hpp"

#include <gtest/gtest.h>

#include "packages.hpp"
#include "updater/signing.hpp"

namespace mm = corvane::updater::minisign;
using corvane::updater::ErrorKind;
using corvane::updater::testing::bytes;

namespace {

std::string b64(const std::string& s) { return mm::encode_file(s); }

// Each Keys object generates two new, unrelated pairs, so no test depends on a fixed key.
struct Keys {
  mm::KeyPair a = mm::generate_keypair();
  mm::KeyPair b = mm::generate_keypair();
};

// Lines of a signature file, to tamper with one.
std::vector<std::string> split_lines(const std::string& s) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < s.size()) {
    auto nl = s.find('\n', start);
    out.push_back(s.substr(start, nl - start));
    start = nl + 1;
  }
  return out;
}
// Puts a newline after each line, which undoes split_lines, so a rebuilt file differs from the
// good one only in the line that was changed.
std::string join_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

}  // namespace

TEST(Minisign, PublicKeyHasTheConfiguredForm) {
  Keys k;
  auto configured = mm::encode_file(mm::public_key_file(k.a.public_key));
  // 152 base64 characters are 38 groups of four, so the key file has 112 to 114 bytes. Rewording
  // its comment line can change this number.
  EXPECT_EQ(configured.size(), 152u);
  auto parsed = mm::decode_public_key(configured);
  ASSERT_TRUE(parsed.ok()) << parsed.error().text;
  EXPECT_EQ(parsed->key_id, k.a.public_key.key_id);
  EXPECT_EQ(parsed->key, k.a.public_key.key);
}

TEST(Minisign, VerifiesPrehashedAndLegacySignatures) {
  Keys k;
  auto data = bytes("package contents");
  // Minisign has two forms: the newer signs a BLAKE2b hash of the data, the legacy one signs the
  // data itself. The verifier has to take both.
  for (bool prehashed : {true, false}) {
    auto sig = mm::sign(k.a, data, "timestamp:1\tfile:x", prehashed);
    auto r = mm::verify_package(b64(mm::public_key_file(k.a.public_key)), b64(sig), data);
    EXPECT_TRUE(r.ok()) << (prehashed ? "prehashed: " : "legacy: ") << r.error().text;
  }
}

TEST(Minisign, EveryMismatchIsASignatureFailure) {
  Keys k;
  auto data = bytes("package contents");
  auto key_a = b64(mm::public_key_file(k.a.public_key));
  auto good = mm::sign(k.a, data, "timestamp:1\tfile:x");
  // By index: 0 is the untrusted comment, 1 the signature with its algorithm and key id, 2 the
  // trusted comment, 3 the global signature.
  auto lines = split_lines(good);

  // The same key id with another key's signature: the Ed25519 check fails.
  mm::KeyPair impostor = k.b;
  impostor.public_key.key_id = k.a.public_key.key_id;
  auto forged_same_id = mm::sign(impostor, data, "timestamp:1\tfile:x");

  auto tampered_comment = lines;
  // The package signature still matches here. Only the global signature covers the trusted
  // comment, so that check has to catch the change.
  tampered_comment[2] = "trusted comment: timestamp:2\tfile:x";
  auto tampered_global = lines;
  // Picks a replacement that is sure to differ. Four base64 characters stand for three bytes, so
  // the line still decodes to the same length and fails as a signature, not as bad encoding.
  tampered_global[3] = lines[3].substr(0, 4) == "AAAA" ? "BBBB" + lines[3].substr(4) : "AAAA" + lines[3].substr(4);
  auto no_trusted = lines;
  no_trusted[2] = "untrusted comment: nothing";
  auto bad_alg = lines;
  {
    auto raw = mm::base64_decode(lines[1]).value();
    // The first two bytes name the algorithm, "Ed" or "ED"; this makes it "EX", which is neither.
    raw[1] = 'X';
    bad_alg[1] = mm::base64_encode(raw);
  }

  struct Case {
    const char* name;
    std::string key;
    std::string sig;
    corvane::updater::testing::Bytes data;
    ErrorKind kind;
  };
  // Base64 errors concern only the outer wrapping. Bad base64 inside a file that was unwrapped
  // correctly, as in "key not minisign", counts as a signature failure.
  const Case cases[] = {
      {"another key", b64(mm::public_key_file(k.b.public_key)), b64(good), data, ErrorKind::Signature},
      {"same key id, other key", key_a, b64(forged_same_id), data, ErrorKind::Signature},
      {"changed data", key_a, b64(good), bytes("package contentz"), ErrorKind::Signature},
      {"changed trusted comment", key_a, b64(join_lines(tampered_comment)), data, ErrorKind::Signature},
      {"changed global signature", key_a, b64(join_lines(tampered_global)), data, ErrorKind::Signature},
      {"no trusted comment", key_a, b64(join_lines(no_trusted)), data, ErrorKind::Signature},
      {"unknown algorithm", key_a, b64(join_lines(bad_alg)), data, ErrorKind::Signature},
      {"signature not minisign", key_a, b64("hello\nworld\n"), data, ErrorKind::Signature},
      {"key not minisign", b64("untrusted comment: x\nnot base64!\n"), b64(good), data, ErrorKind::Signature},
      {"signature not UTF-8", key_a, mm::base64_encode(bytes("\xff\xfe\xfd")), data, ErrorKind::SignatureNotUtf8},
      {"signature not base64", key_a, "this is not base64", data, ErrorKind::Base64},
      {"key not base64", "@@@@", b64(good), data, ErrorKind::Base64},
      {"raw signature file, not base64", key_a, good, data, ErrorKind::Base64},
  };
  for (const auto& c : cases) {
    auto r = mm::verify_package(c.key, c.sig, c.data);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().kind, c.kind) << c.name << ": " << r.error().text;
  }
}

TEST(Minisign, AcceptsWindowsLineEndingsAndABareKeyLine) {
  Keys k;
  auto data = bytes("x");
  auto sig = mm::sign(k.a, data, "c");
  std::string crlf;
  // Turns each newline into a carriage return and newline, and copies other characters as they
  // are.
  for (char c : sig) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  auto key_file = mm::public_key_file(k.a.public_key);
  // Drops the comment line and keeps the key line alone, which has to be accepted as a public key
  // too.
  auto bare = key_file.substr(key_file.find('\n') + 1);
  EXPECT_TRUE(mm::verify_package(b64(bare), b64(crlf), data).ok());
}

TEST(Minisign, Utf8Validation) {
  struct Case {
    std::string text;
    bool ok;
  };
  // The refused rows are a cut-off sequence, an overlong form of "/", a surrogate (U+D800), a
  // value past the last code point (U+110000) and a stray continuation byte.
  const Case cases[] = {
      {"plain", true}, {"caf\xc3\xa9", true}, {"\xe2\x82\xac", true},  {"\xf0\x9f\x98\x80", true},
      {"\xc3", false}, {"\xc0\xaf", false},   {"\xed\xa0\x80", false}, {"\xf4\x90\x80\x80", false},
      {"\x80", false},
  };
  for (const auto& c : cases) EXPECT_EQ(mm::is_utf8(bytes(c.text)), c.ok) << c.text;
}

TEST(Minisign, SecretKeyFileRoundTrips) {
  auto pair = mm::generate_keypair();
  auto parsed = mm::parse_secret_key_file(mm::secret_key_file(pair));
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed->public_key.key, pair.public_key.key);
  EXPECT_EQ(parsed->public_key.key_id, pair.public_key.key_id);
  // "AAAA" is valid base64 but gives only three bytes, far too few for a secret key.
  EXPECT_FALSE(mm::parse_secret_key_file("untrusted comment: x\nAAAA\n").ok());
}
