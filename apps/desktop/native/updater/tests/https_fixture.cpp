/*
 * Builds what the updater's tests need to speak HTTPS to themselves: a throwaway certificate
 * authority, a server certificate signed by it, and a server on loopback. The certificates are
 * made once, on the first call for them, and each server takes the same pair while clients trust
 * the authority's PEM text. A server binds its port when constructed, gets its routes next, and
 * answers only after it is started on its own thread. A separate helper finds a port where nothing
 * listens, for connections that have to fail.
 */
#include "https_fixture.hpp"
#include "update_fixture.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <stdexcept>

namespace corvane::updater::testing {
namespace {

EVP_PKEY* make_key() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (!key) throw std::runtime_error("cannot make a test key");
  return key;
}

// The value uses OpenSSL's configuration syntax. The context carries both certificates because
// "hash" reads the subject's public key and "keyid" reads the issuer's key identifier.
// X509_add_ext stores a copy, so the extension made here is freed afterwards.
void add_ext(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) throw std::runtime_error("cannot make a certificate extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A null issuer makes the certificate self-signed: its own subject becomes the issuer name and its
// own key signs. The caller owns the result.
X509* make_cert(EVP_PKEY* key, const char* cn, X509* issuer, EVP_PKEY* issuer_key, long serial, bool ca) {
  X509* cert = X509_new();
  // The field counts from zero, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  // Starting an hour in the past keeps small clock differences from making the certificate not yet
  // valid.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 7 * 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
  X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
  X509* issuer_cert = issuer ? issuer : cert;
  if (ca) {
    add_ext(cert, issuer_cert, NID_basic_constraints, "critical,CA:TRUE");
    add_ext(cert, issuer_cert, NID_key_usage, "critical,keyCertSign,cRLSign");
    add_ext(cert, issuer_cert, NID_subject_key_identifier, "hash");
  } else {
    add_ext(cert, issuer_cert, NID_basic_constraints, "critical,CA:FALSE");
    add_ext(cert, issuer_cert, NID_key_usage, "critical,digitalSignature");
    add_ext(cert, issuer_cert, NID_ext_key_usage, "serverAuth");
    // The tests connect by address, and an address is matched against an IP entry, not a DNS name.
    add_ext(cert, issuer_cert, NID_subject_alt_name, "IP:127.0.0.1");
    add_ext(cert, issuer_cert, NID_authority_key_identifier, "keyid");
  }
  // Signing comes last because the signature covers every field and extension set above.
  if (!X509_sign(cert, issuer_key ? issuer_key : key, EVP_sha256()))
    throw std::runtime_error("cannot sign a test certificate");
  return cert;
}

std::string to_pem(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  long len = BIO_get_mem_data(bio, &data);
  // The bytes belong to the BIO, so they are copied before it is freed.
  std::string pem(data, static_cast<std::size_t>(len));
  BIO_free(bio);
  return pem;
}

}  // namespace

TestPki::~TestPki() {
  X509_free(server_cert);
  EVP_PKEY_free(server_key);
}

const TestPki& test_pki() {
  // Never deleted, so the certificate and key outlive any server, even one destroyed during exit.
  static const TestPki* pki = [] {
    auto* p = new TestPki;
    EVP_PKEY* ca_key = make_key();
    X509* ca = make_cert(ca_key, "Corvane updater test CA", nullptr, nullptr, 1, true);
    p->ca_pem = to_pem(ca);
    p->server_key = make_key();
    p->server_cert = make_cert(p->server_key, "127.0.0.1", ca, ca_key, 2, false);
    X509_free(ca);
    EVP_PKEY_free(ca_key);
    return p;
  }();
  return *pki;
}

HttpsServer::HttpsServer() {
  const auto& pki = test_pki();
  server_ = std::make_unique<httplib::SSLServer>(pki.server_cert, pki.server_key);
  if (!server_->is_valid()) throw std::runtime_error("the test HTTPS server cannot be set up");
  // Bound at once so that addresses are known while routes are set.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("cannot bind the test HTTPS server");
}

void HttpsServer::start() {
  // listen_after_bind blocks until the server stops, hence the thread. Call start once per server:
  // assigning over a running thread ends the process.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server_->is_running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (!server_->is_running()) throw std::runtime_error("the test HTTPS server did not start");
}

HttpsServer::~HttpsServer() {
  // Stopping first lets the listening call return; joining before that would wait forever. A
  // server never started has no thread to join.
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

}  // namespace corvane::updater::testing

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvane::updater::testing {
// Binding to port 0 makes the kernel choose a free port, and getsockname reads back which one.
// Closing the socket leaves nobody listening there.
int closed_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}
}  // namespace corvane::updater::testing
