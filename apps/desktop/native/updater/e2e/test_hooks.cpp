// Linked only into the end-to-end test builds of the program: the updater
// talks to a local test server, given in the environment, and the build
// reports its start to the test.
#include <curl/curl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "common/log.hpp"
#include "updater/build_hooks.hpp"

#ifndef CORVANE_TEST_BUILD_VERSION
#error "CORVANE_TEST_BUILD_VERSION must name the version of this test build"
#endif

namespace corvane::updater::hooks {
namespace {

constexpr std::string_view kTarget = "corvane::updater::test_build";

// Even a test build talks only to a server on this machine.
bool is_loopback_https(const char* url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), &curl_url_cleanup);
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url, 0) != CURLUE_OK) return false;
  char* scheme = nullptr;
  char* host = nullptr;
  bool ok = curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(u.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK && std::string_view(scheme) == "https" &&
            (std::string_view(host) == "127.0.0.1" || std::string_view(host) == "[::1]");
  curl_free(scheme);
  curl_free(host);
  return ok;
}

}  // namespace

void adjust_settings(UpdaterSettings& settings) {
  const char* endpoint = std::getenv("CORVANE_TEST_UPDATE_ENDPOINT");
  if (!endpoint) return;
  if (!is_loopback_https(endpoint)) {
    log::warn(kTarget, "ignoring a test update endpoint that is not https on the loopback address");
    return;
  }
  settings.endpoints = {endpoint};
  if (const char* key = std::getenv("CORVANE_TEST_UPDATE_PUBKEY")) settings.pubkey = key;
  if (const char* ca = std::getenv("CORVANE_TEST_UPDATE_CA")) {
    std::ifstream in(ca, std::ios::binary);
    settings.http.extra_ca_pem = std::string(std::istreambuf_iterator<char>(in), {});
  }
}

std::optional<std::string> version_override() { return std::string(CORVANE_TEST_BUILD_VERSION); }

void on_started(std::string_view version) {
  const char* report = std::getenv("CORVANE_TEST_REPORT");
  if (!report) return;
  std::ofstream out(report, std::ios::app);
  out << "started " << version << " " << ::getpid() << "\n";
}

}  // namespace corvane::updater::hooks
