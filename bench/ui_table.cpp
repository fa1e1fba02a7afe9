// The embedded interface of the program: how much of it is stored, and the
// cost of answering one request for the main script bundle (it is decoded on
// every request) against decoding its Brotli stream alone. Prints one JSON
// line; with --dump PATH also writes the decoded bundle there.
#include <brotli/decode.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "embedded_ui/assets.hpp"

using namespace corvane::assets;
using Clock = std::chrono::steady_clock;

namespace {
template <class F>
nlohmann::json time_each(int rounds, F&& f) {
  std::vector<double> us;
  for (int i = 0; i < rounds; ++i) {
    auto s = Clock::now();
    f();
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - s).count());
  }
  std::sort(us.begin(), us.end());
  return {{"medianUs", us[us.size() / 2]}, {"p99Us", us[std::min(us.size() - 1, us.size() * 99 / 100)]}};
}
}  // namespace

// A benchmark that throws ends with terminate's report of the exception.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
  const AssetTable& table = embedded_asset_table();
  std::size_t stored = 0, plain = 0;
  for (const auto& f : table.files) {
    stored += f.compressed.size();
    auto bytes = lookup_asset(table, f.path);
    plain += bytes ? bytes->size() : 0;
  }
  nlohmann::json out{{"files", table.files.size()}, {"storedBytes", stored}, {"uncompressedBytes", plain}};

  auto page = lookup_asset(table, "/index.html");
  std::smatch m;
  std::string html = page ? std::string(page->begin(), page->end()) : "";
  if (!std::regex_search(html, m, std::regex(R"re(<script type="module"[^>]*src="([^"]+)")re"))) {
    std::fprintf(stderr, "no module script in /index.html\n");
    return 1;
  }
  const std::string bundle = m[1];
  auto index = find_asset(table, bundle);
  if (!index) {
    std::fprintf(stderr, "%s is not in the table\n", bundle.c_str());
    return 1;
  }
  const std::string_view stream = table.files[*index].compressed;
  const auto decoded = *lookup_asset(table, bundle);
  out["bundle"] = {{"path", bundle}, {"storedBytes", stream.size()}, {"bytes", decoded.size()}};

  const std::string policy = "default-src 'self'; script-src 'self'";
  const std::string uri = std::string(kAppOrigin) + bundle;
  const int rounds = 300;
  std::size_t sink = 0;
  out["request"] = time_each(rounds, [&] { sink += serve_app_request(table, policy, {uri}).body.size(); });
  std::vector<std::uint8_t> buffer(decoded.size());
  out["decodeOnly"] = time_each(rounds, [&] {
    std::size_t size = buffer.size();
    BrotliDecoderDecompress(stream.size(), reinterpret_cast<const std::uint8_t*>(stream.data()), &size, buffer.data());
    sink += size;
  });
  std::vector<std::uint8_t> copy;
  out["copyOnly"] = time_each(rounds, [&] {
    copy.assign(decoded.begin(), decoded.end());
    sink += copy.size();
  });
  out["checksum"] = sink % 7;

  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--dump") == 0) {
      std::ofstream file(argv[i + 1], std::ios::binary);
      file.write(reinterpret_cast<const char*>(decoded.data()), static_cast<std::streamsize>(decoded.size()));
    }
  }
  std::printf("%s\n", out.dump().c_str());
  return 0;
}
