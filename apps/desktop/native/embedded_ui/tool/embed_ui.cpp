// Build tool: turns the built UI folder into the source of an asset table.
//
//   corvane_embed_ui_tool <ui_dir> <out.cpp> [--quality <0-11>]
//
// Every file is compressed with Brotli; script files and the inline scripts
// of each HTML page get SHA-256 policy hashes; a perfect-hash key and its
// displacements are searched for the set of paths. The build runs the tool
// every time; it leaves the output untouched when the folder has not changed,
// so nothing is recompressed or recompiled then.
#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "embedded_ui/html_scripts.hpp"
#include "embedded_ui/phf.hpp"

namespace fs = std::filesystem;
using namespace corvane::assets;

namespace {

struct File {
  std::string key;  // "/assets/x.js"
  fs::path source;
  std::string bytes;
  std::string compressed;
};

int usage() {
  std::cerr << "usage: corvane_embed_ui_tool <ui_dir> <out.cpp> [--quality <0-11>]\n";
  return 2;
}

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

bool read_file(const fs::path& p, std::string& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = std::move(ss).str();
  return !in.bad();
}

std::string compress(const std::string& bytes, int quality) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16, '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(quality, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    return {};
  }
  out.resize(size);
  return out;
}

// A C++ string literal; three-digit octal escapes never run into the next byte.
void write_literal(std::ostream& out, std::string_view bytes) {
  out << '"';
  std::size_t column = 0;
  char buf[8];
  for (unsigned char c : bytes) {
    if (column >= 100) {
      out << "\"\n    \"";
      column = 0;
    }
    if (c == '\\' || c == '"') {
      out << '\\' << static_cast<char>(c);
      column += 2;
    } else if (c >= 0x20 && c < 0x7f && c != '?') {
      out << static_cast<char>(c);
      column += 1;
    } else {
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out << buf;
      column += 4;
    }
  }
  out << "\"sv";
}

// Identifies the input: every path and content, the quality and the format.
std::string fingerprint(const std::vector<File>& files, int quality) {
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  const auto add = [&](std::string_view s) {
    const std::uint64_t n = s.size();
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(&n), sizeof n);
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(s.data()), s.size());
  };
  // The generated source's own form: a new one rewrites every table.
  add("corvane-asset-table-2");
  add(std::to_string(quality));
  for (const auto& f : files) {
    add(f.key);
    add(f.bytes);
  }
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  char hex[2 * sizeof digest + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

std::string first_line(const fs::path& p) {
  std::ifstream in(p);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const fs::path ui_dir = argv[1];
  const fs::path out_path = argv[2];
  int quality = BROTLI_MAX_QUALITY;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--quality" && i + 1 < argc) {
      quality = std::clamp(std::atoi(argv[++i]), BROTLI_MIN_QUALITY, BROTLI_MAX_QUALITY);
    } else {
      return usage();
    }
  }
  if (sodium_init() < 0) {
    std::cerr << "corvane_embed_ui: libsodium failed to initialise\n";
    return 1;
  }

  std::error_code ec;
  if (!fs::is_directory(ui_dir, ec)) {
    std::cerr << "corvane_embed_ui: the UI folder " << ui_dir
              << " does not exist. Build the user interface first: scripts/build.sh, or `npm run build` in "
                 "apps/desktop/web.\n";
    return 1;
  }

  std::vector<File> files;
  for (auto it = fs::recursive_directory_iterator(ui_dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_directory(ec)) continue;
    if (!it->is_regular_file(ec)) continue;
    const std::string rel = it->path().lexically_relative(ui_dir).generic_string();
    if (!valid_utf8(rel) || rel.find('\\') != std::string::npos) {
      std::cerr << "corvane_embed_ui: " << it->path() << ": file names must be UTF-8 without backslashes\n";
      return 1;
    }
    files.push_back(File{"/" + rel, it->path(), {}, {}});
  }
  if (ec) {
    std::cerr << "corvane_embed_ui: cannot list " << ui_dir << ": " << ec.message() << "\n";
    return 1;
  }
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.key < b.key; });
  if (std::none_of(files.begin(), files.end(), [](const File& f) { return f.key == "/index.html"; })) {
    std::cerr << "corvane_embed_ui: " << ui_dir << " has no index.html; is it a built UI folder?\n";
    return 1;
  }

  for (auto& f : files) {
    if (!read_file(f.source, f.bytes)) {
      std::cerr << "corvane_embed_ui: cannot read " << f.source << "\n";
      return 1;
    }
  }

  const std::string stamp = "// fingerprint " + fingerprint(files, quality);
  if (first_line(out_path) == stamp) return 0;

  // Compression dominates the build step; spread it over a few threads.
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  const unsigned workers = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (unsigned w = 0; w < workers; ++w) {
    pool.emplace_back([&] {
      for (std::size_t i = next++; i < files.size(); i = next++) {
        files[i].compressed = compress(files[i].bytes, quality);
        if (files[i].compressed.empty()) failed = true;
      }
    });
  }
  for (auto& t : pool) t.join();
  if (failed) {
    std::cerr << "corvane_embed_ui: Brotli compression failed\n";
    return 1;
  }

  std::vector<std::string> global_hashes;
  std::vector<std::pair<std::string, std::vector<std::string>>> pages;
  for (const auto& f : files) {
    const auto ext = fs::path(f.key).extension().string();
    if (ext == ".js" || ext == ".mjs") global_hashes.push_back(csp_sha256(f.bytes));
    if (ext == ".html") {
      std::vector<std::string> hashes;
      for (const auto& script : inline_scripts(f.bytes)) hashes.push_back(csp_sha256(script));
      if (!hashes.empty()) pages.emplace_back(f.key, std::move(hashes));
    }
  }

  std::vector<std::vector<std::string>> sets(2);
  for (const auto& f : files) sets[0].push_back(f.key);
  for (const auto& p : pages) sets[1].push_back(p.first);
  const auto maps = phf_generate(sets);
  if (!maps) {
    std::cerr << "corvane_embed_ui: no perfect-hash key found for " << files.size() << " files\n";
    return 1;
  }
  const PhfMap& file_map = (*maps)[0];
  const PhfMap& page_map = (*maps)[1];

  std::ostringstream out;
  out << stamp << "\n";
  out << "// Generated by corvane_embed_ui_tool from the built UI folder. Do not edit.\n"
         "#include \"embedded_ui/assets.hpp\"\n\n"
         "namespace corvane::assets {\nnamespace {\nusing namespace std::string_view_literals;\n\n";
  std::size_t stored = 0, served = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    out << "// " << files[i].key << ": " << files[i].bytes.size() << " bytes\n";
    out << "constexpr std::string_view kData" << i << " = ";
    write_literal(out, files[i].compressed);
    out << ";\n";
    stored += files[i].compressed.size();
    served += files[i].bytes.size();
  }
  out << "\nconstexpr AssetEntry kFiles[] = {\n";
  for (const std::size_t i : file_map.order) {
    out << "    {";
    write_literal(out, files[i].key);
    out << ", kData" << i << "},\n";
  }
  out << "};\n\nconstexpr Displacement kDisplacements[] = {\n";
  for (const auto& d : file_map.displacements) out << "    {" << d.d1 << "u, " << d.d2 << "u},\n";
  out << "};\n\n";
  if (!global_hashes.empty()) {
    out << "constexpr CspHashEntry kGlobalHashes[] = {\n";
    for (const auto& h : global_hashes) out << "    {CspKind::Script, \"" << h << "\"sv},\n";
    out << "};\n\n";
  }
  for (std::size_t p = 0; p < pages.size(); ++p) {
    out << "constexpr CspHashEntry kPage" << p << "[] = {\n";
    for (const auto& h : pages[p].second) out << "    {CspKind::Script, \"" << h << "\"sv},\n";
    out << "};\n";
  }
  if (!pages.empty()) {
    out << "\nconstexpr PageHashes kPages[] = {\n";
    for (const std::size_t p : page_map.order) {
      out << "    {";
      write_literal(out, pages[p].first);
      out << ", kPage" << p << "},\n";
    }
    out << "};\n\nconstexpr Displacement kPageDisplacements[] = {\n";
    for (const auto& d : page_map.displacements) out << "    {" << d.d1 << "u, " << d.d2 << "u},\n";
    out << "};\n";
  }
  out << "\n// " << files.size() << " files, " << stored << " bytes stored for " << served << " bytes served.\n";
  out << "constexpr AssetTable kTable{\n    " << file_map.key << "ull,\n    kDisplacements,\n    kFiles,\n    "
      << (global_hashes.empty() ? "{}" : "kGlobalHashes") << ",\n    " << (pages.empty() ? "{}" : "kPageDisplacements")
      << ",\n    " << (pages.empty() ? "{}" : "kPages")
      << ",\n};\n\n}  // namespace\n\nconst AssetTable& embedded_asset_table() { return kTable; }\n\n"
         "}  // namespace corvane::assets\n";

  // Written aside and renamed, so an interrupted build leaves no half table.
  const fs::path tmp = out_path.string() + ".tmp";
  {
    std::ofstream file(tmp, std::ios::binary | std::ios::trunc);
    file << out.str();
    file.close();
    if (!file) {
      std::cerr << "corvane_embed_ui: cannot write " << tmp << "\n";
      return 1;
    }
  }
  fs::rename(tmp, out_path, ec);
  if (ec) {
    std::cerr << "corvane_embed_ui: cannot write " << out_path << ": " << ec.message() << "\n";
    return 1;
  }
  return 0;
}
