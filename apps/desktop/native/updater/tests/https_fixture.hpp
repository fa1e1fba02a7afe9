#pragma once
// A local HTTPS server for the updater's tests: a certificate authority made
// for the run, a server certificate for 127.0.0.1 only, cpp-httplib on a free
// port of the loopback address.
#include <httplib.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace corvane::updater::testing {

struct TestPki {
  std::string ca_pem;  // trust this
  X509* server_cert = nullptr;
  EVP_PKEY* server_key = nullptr;
  ~TestPki();
};

// One per test binary; generated on first use.
const TestPki& test_pki();

class HttpsServer {
 public:
  HttpsServer();
  ~HttpsServer();
  httplib::Server& routes() { return *server_; }
  void start();  // after the routes are set; the port is bound already
  int port() const { return port_; }
  std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace corvane::updater::testing
