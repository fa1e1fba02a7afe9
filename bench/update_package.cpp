// One update package of 128 MiB through the whole road: download from a local
// HTTPS server, progress events, signature check (prehashed and legacy), and
// the memory the process peaked at.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "recorders.hpp"
#include "update_fixture.hpp"
#include "updater/commands.hpp"
#include "updater/minisign.hpp"

using namespace corvane::updater;
using namespace corvane::updater::testing;

namespace {

// The kernel's high-water mark of resident memory, in KiB. std::stol skips the blanks after the
// key and stops at the unit. The mark does not fall when memory is freed, so a later reading
// covers all that came before. Returns -1 if the line is missing.
long peak_rss_kib() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

int main() {
  constexpr std::size_t kSize = 128u << 20;
  Bytes package = fake_executable(std::string(kSize, '\x5a'));
  UpdateServer server;
  // The manifest handler reads this on each request, so routes registered once serve both passes;
  // it has to be set before check() fetches the manifest.
  bool legacy = false;
  server.https.routes().Get("/latest.json", [&](const httplib::Request&, httplib::Response& res) {
    auto m = server.manifest("2.2.0", "/pkg", package);
    if (legacy) m["platforms"]["linux-x86_64"]["signature"] = signature_for(server.key, package, false);
    res.set_content(m.dump(), "application/json");
  });
  server.https.routes().Get("/pkg", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(reinterpret_cast<const char*>(package.data()), package.size(), "application/octet-stream");
  });
  server.https.start();
  // The package is already built here, so this figure includes it.
  long rss_before = peak_rss_kib();

  // In minisign a prehashed signature covers a BLAKE2b hash of the file, a legacy one the file
  // itself, so the two are timed apart.
  for (bool use_legacy : {false, true}) {
    legacy = use_legacy;
    auto installer = std::make_shared<RecordingInstaller>();
    auto settings = server.settings({server.https.url("/latest.json")});
    settings.http.stall_timeout = std::chrono::seconds(60);
    auto updater = server.build(settings, installer);
    auto found = updater->check();
    // Two layers: the outer one is empty when the check failed, the inner one when it found no
    // update. Either ends the run.
    if (!found || !*found) {
      std::fprintf(stderr, "no update found\n");
      return 1;
    }
    RecordingEvents events;
    ProgressReporter progress(events);
    std::size_t pieces = 0;
    auto start = std::chrono::steady_clock::now();
    auto r = download_and_install(
        **found,
        [&](std::uint64_t n, std::optional<std::uint64_t> total) {
          // Counts every callback, while the recorded events are what the reporter made of them;
          // both totals are printed together.
          ++pieces;
          progress.on_chunk(n, total);
        },
        [] {});
    double total_s = seconds_since(start);
    if (!r) {
      std::fprintf(stderr, "install failed: %s\n", r.error().text.c_str());
      return 1;
    }
    // Repeats the check on the copy in memory, without network or installer. A failure here only
    // adds a mark to the printed line and leaves the exit code alone.
    auto verify_start = std::chrono::steady_clock::now();
    auto v = minisign::verify_package(pubkey_for(server.key), (*found)->signature, package);
    double verify_s = seconds_since(verify_start);
    double mib = static_cast<double>(package.size()) / (1 << 20);
    std::printf("%s signature: %.0f MiB in %.2f s (%.0f MiB/s) download+verify; verify alone %.3f s (%.0f MiB/s)%s\n",
                use_legacy ? "legacy   " : "prehashed", mib, total_s, mib / total_s, verify_s, mib / verify_s,
                v ? "" : " FAILED");
    std::printf("  %zu pieces, %zu progress events\n", pieces, events.events().size());
  }
  // One peak for both passes, since the mark is never reset between them.
  std::printf("peak resident memory: %.0f MiB (%.0f MiB before the downloads; package %zu MiB, held once by the test server)\n",
              peak_rss_kib() / 1024.0, rss_before / 1024.0, kSize >> 20);
  return 0;
}
