// Prints the cost of answering the application origin from the embedded
// table: the perfect-hash lookup alone, and whole requests with decompression
// and the page policy. Run with the table of a built UI folder.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "embedded_ui/assets.hpp"

using namespace corvane::assets;
using Clock = std::chrono::steady_clock;

int main() {
  const AssetTable& table = embedded_asset_table();
  std::vector<std::string> paths;
  std::size_t stored = 0;
  for (const auto& f : table.files) {
    paths.emplace_back(f.path);
    stored += f.compressed.size();
  }
  std::printf("table: %zu files, %zu bytes stored, %zu displacement pairs\n", paths.size(), stored,
              table.displacements.size());

  constexpr int kRounds = 20000;
  std::size_t hits = 0;
  auto start = Clock::now();
  for (int r = 0; r < kRounds; ++r) {
    for (const auto& p : paths) hits += find_asset(table, p).has_value();
  }
  double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  std::printf("lookup: %.1f ns per path (%zu hits)\n", ns / (kRounds * paths.size()), hits);

  const std::string policy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'";
  std::size_t served = 0;
  const int requests = 50;
  start = Clock::now();
  for (int r = 0; r < requests; ++r) {
    for (const auto& p : paths) {
      auto answer = serve_app_request(table, policy, {std::string(kAppOrigin) + p});
      served += answer.body.size();
    }
  }
  const double s = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("requests: %.1f us per file, %.1f MB/s served\n", s * 1e6 / (requests * paths.size()),
              served / s / 1e6);
  return 0;
}
