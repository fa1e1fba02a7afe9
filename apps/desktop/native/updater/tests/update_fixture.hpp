/*
 * Sets up a complete update exchange on the local machine for the updater tests. UpdateServer
 * pairs an HTTPS server with a fresh signing key, and its settings, manifest and build methods all
 * draw on that pair, so an updater built from them trusts both the server and its packages.
 * RecordingInstaller stands at the far end and keeps what would have been installed. Gate and
 * poll_until let tests wait on other threads for a bounded time.
 */
#pragma once
// A local update server with a signing key, and updaters pointed at it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "https_fixture.hpp"
#include "packages.hpp"
#include "updater/updater.hpp"

namespace corvane::updater::testing {

// Records installs instead of touching the disk.
class RecordingInstaller : public Installer {
 public:
  Result<void, UpdaterError> install(std::span<const std::uint8_t> package) override {
    std::lock_guard lock(mutex_);
    installs_.emplace_back(package.begin(), package.end());
    return {};
  }
  // Returns a copy taken under the lock, so a test can inspect it while installs still arrive.
  std::vector<Bytes> installs() {
    std::lock_guard lock(mutex_);
    return installs_;
  }

 private:
  std::mutex mutex_;
  std::vector<Bytes> installs_;
};

// A latch the server's handlers wait on, never longer than a bound.
class Gate {
 public:
  void open() {
    std::lock_guard lock(m_);
    open_ = true;
    cv_.notify_all();
  }
  bool wait(std::chrono::seconds bound = std::chrono::seconds(20)) {
    std::unique_lock lock(m_);
    // The predicate covers spurious wake-ups and a gate opened before the wait began. The result
    // is false only when the bound passes with the gate still closed.
    return cv_.wait_for(lock, bound, [&] { return open_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

template <class F>
bool poll_until(F&& done, std::chrono::milliseconds bound = std::chrono::seconds(20)) {
  auto deadline = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // One last look after the deadline, so a condition that came true during the final sleep still
  // counts.
  return done();
}

struct UpdateServer {
  HttpsServer https;
  minisign::KeyPair key = minisign::generate_keypair();

  UpdaterSettings settings(std::vector<std::string> endpoints) const {
    UpdaterSettings s;
    s.endpoints = std::move(endpoints);
    s.pubkey = pubkey_for(key);
    // Without the test authority here, the server's certificate would fail verification.
    s.http.extra_ca_pem = test_pki().ca_pem;
    s.http.connect_timeout = std::chrono::seconds(2);
    s.http.stall_timeout = std::chrono::seconds(2);
    return s;
  }

  static AppIdentity identity(const char* version = "2.1.0") {
    // The version is dereferenced unchecked, so callers must pass text that parse_version accepts.
    return AppIdentity{"Corvane", *parse_version(version), {"/opt/corvane/Corvane"}, [] {}};
  }

  static Platform linux_platform() { return Platform{"linux", "x86_64", "bin"}; }

  Result<Updater, UpdaterError> build(UpdaterSettings s, std::shared_ptr<Installer> installer,
                                      const char* version = "2.1.0") const {
    // The client has to be made first, because the next line moves s away.
    std::shared_ptr<HttpClient> http = make_curl_client(s.http);
    return Updater::build(std::move(s), identity(version), linux_platform(), std::move(http), std::move(installer));
  }

  // A manifest for one package served at `path`.
  nlohmann::json manifest(const std::string& version, const std::string& path, const Bytes& package) const {
    // The version goes in as given, so "v2.2.0" keeps its v. The signature is made over the
    // package bytes passed in, so the route at `path` must serve exactly those bytes.
    return {{"version", version},
            {"pub_date", "2025-03-04T09:05:07Z"},
            {"platforms", {{"linux-x86_64", {{"url", https.url(path)}, {"signature", signature_for(key, package)}}}}}};
  }
};

// Answers a request with BODY as JSON.
inline void serve_json(httplib::Response& res, const nlohmann::json& body) {
  res.set_content(body.dump(), "application/json");
}

// A port on 127.0.0.1 that nothing listens on.
int closed_port();

}  // namespace corvane::updater::testing
