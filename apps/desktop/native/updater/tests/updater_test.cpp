/*
 * Exercises the updater from manifest lookup to installation, mostly against a local HTTPS server.
 * The check helper reduces a lookup to a version or an error kind, and the download helper carries
 * on through download_and_install and records the callbacks and installs. Tests register their
 * routes, start the server, then build an updater whose settings point at those routes. The last
 * test swaps the server for a fake HTTP client and runs in a child process with limited memory.
 */
#include "updater/updater.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include "update_fixture.hpp"

using namespace corvane::updater;
using namespace corvane::updater::testing;
using corvane::Err;
using corvane::Result;
using nlohmann::json;

namespace {

// Three states fit in here: ok with a version is an update, ok without one means nothing newer,
// and not ok carries the error kind.
struct CheckOutcome {
  bool ok;
  std::optional<std::string> version;
  std::optional<ErrorKind> error;
};

// Failures of build and of the check itself fold into the same outcome, so a table row need not
// say at which stage its endpoints are rejected.
CheckOutcome check(const UpdateServer& s, std::vector<std::string> endpoints, const char* running = "2.1.0") {
  auto updater = s.build(s.settings(std::move(endpoints)), std::make_shared<RecordingInstaller>(), running);
  if (!updater) return {false, std::nullopt, updater.error().kind};
  auto r = updater->check();
  if (!r) return {false, std::nullopt, r.error().kind};
  // Two layers are unwrapped: r says whether the check succeeded, and *r is empty when there is no
  // update to offer.
  return {true, *r ? std::optional<std::string>((*r)->version) : std::nullopt, std::nullopt};
}

}  // namespace

TEST(UpdaterCheck, AnswersOfOneEndpoint) {
  UpdateServer s;
  auto pkg = fake_executable();
  auto m = [&](const char* v) { return s.manifest(v, "/pkg", pkg); };
  json darwin = {{"version", "2.2.0"},
                 {"platforms", {{"darwin-x86_64", {{"url", s.https.url("/pkg")}, {"signature", "x"}}}}}};
  // The flat manifest form, with url at the top level and no platforms; it lacks only the
  // signature.
  json no_sig = {{"version", "2.2.0"}, {"url", s.https.url("/pkg")}};
  std::map<std::string, std::function<void(httplib::Response&)>> routes = {
      {"/equal", [&](auto& r) { serve_json(r, m("2.1.0")); }},
      {"/newer", [&](auto& r) { serve_json(r, m("v2.2.0")); }},
      {"/older", [&](auto& r) { serve_json(r, m("2.0.9")); }},
      {"/beta-same", [&](auto& r) { serve_json(r, m("2.1.0-beta")); }},
      {"/beta-next", [&](auto& r) { serve_json(r, m("2.1.1-beta")); }},
      {"/nothing", [&](auto& r) { r.status = 204; }},
      {"/missing", [&](auto& r) { r.status = 404; }},
      {"/error", [&](auto& r) { r.status = 500; }},
      {"/darwin", [&](auto& r) { serve_json(r, darwin); }},
      {"/no-signature", [&](auto& r) { serve_json(r, no_sig); }},
      {"/not-json", [&](auto& r) { r.set_content("<html>", "text/html"); }},
      {"/redirect", [&](auto& r) { r.set_redirect(s.https.url("/newer")); }},
  };
  for (auto& [path, handler] : routes) {
    // The copy gives the route its own handler. What the handler captured by reference, such as s,
    // m and the JSON values, still has to outlive the server's requests.
    auto h = handler;
    s.https.routes().Get(path, [h](const httplib::Request&, httplib::Response& res) { h(res); });
  }
  s.https.start();
  std::string unreachable = "https://127.0.0.1:" + std::to_string(closed_port()) + "/latest.json";

  struct Case {
    const char* name;
    std::vector<std::string> endpoints;
    CheckOutcome expect;
  };
  // Expectations assume the default running version 2.1.0. So 2.1.0-beta is no update, since a
  // pre-release ranks below its release, while 2.1.1-beta is one. A leading v is dropped: v2.2.0
  // is reported as 2.2.0.
  auto u = [&](const char* p) { return s.https.url(p); };
  const Case cases[] = {
      {"equal version", {u("/equal")}, {true, std::nullopt, std::nullopt}},
      {"leading v", {u("/newer")}, {true, "2.2.0", std::nullopt}},
      {"older", {u("/older")}, {true, std::nullopt, std::nullopt}},
      {"pre-release of the running version", {u("/beta-same")}, {true, std::nullopt, std::nullopt}},
      {"pre-release of the next", {u("/beta-next")}, {true, "2.1.1-beta", std::nullopt}},
      {"204", {u("/nothing")}, {true, std::nullopt, std::nullopt}},
      {"404", {u("/missing")}, {false, std::nullopt, ErrorKind::ReleaseNotFound}},
      {"unreachable", {unreachable}, {false, std::nullopt, ErrorKind::Request}},
      {"darwin only", {u("/darwin")}, {false, std::nullopt, ErrorKind::TargetNotFound}},
      {"no signature", {u("/no-signature")}, {false, std::nullopt, ErrorKind::InvalidManifest}},
      {"not JSON", {u("/not-json")}, {false, std::nullopt, ErrorKind::Request}},
      {"redirect", {u("/redirect")}, {true, "2.2.0", std::nullopt}},
      // Several endpoints: the first manifest wins, errors are remembered,
      // unsuccessful statuses leave the remembered error alone, 204 ends at once.
      {"unreachable, then manifest", {unreachable, u("/newer")}, {true, "2.2.0", std::nullopt}},
      {"bad manifest, then 404",
       {u("/no-signature"), u("/missing")},
       {false, std::nullopt, ErrorKind::InvalidManifest}},
      {"unreachable, then 500", {unreachable, u("/error")}, {false, std::nullopt, ErrorKind::Request}},
      {"404, then 204", {u("/missing"), u("/nothing")}, {true, std::nullopt, std::nullopt}},
      {"204, then manifest", {u("/nothing"), u("/newer")}, {true, std::nullopt, std::nullopt}},
      {"not JSON fails the whole check", {u("/not-json"), u("/newer")}, {false, std::nullopt, ErrorKind::Request}},
      {"no endpoints", {}, {false, std::nullopt, ErrorKind::EmptyEndpoints}},
      {"plain http", {"http://127.0.0.1:1/latest.json"}, {false, std::nullopt, ErrorKind::InsecureTransport}},
  };
  for (const auto& c : cases) {
    // A new updater is built for each row, so an error remembered in one row cannot leak into the
    // next.
    auto got = check(s, c.endpoints);
    EXPECT_EQ(got.ok, c.expect.ok) << c.name;
    EXPECT_EQ(got.version, c.expect.version) << c.name;
    EXPECT_EQ(got.error, c.expect.error) << c.name;
  }
}

TEST(UpdaterCheck, RequestCarriesVersionPlatformAndHeaders) {
  UpdateServer s;
  // The handler runs on a server thread, so the list of requests is shared and needs the lock on
  // both sides.
  std::mutex m;
  std::vector<httplib::Request> seen;
  s.https.routes().Get(R"(/u/.*)", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(m);
    seen.push_back(req);
    // 204 ends a check at once, so only the first endpoint is asked and two checks leave exactly
    // two requests.
    res.status = 204;
  });
  s.https.start();
  auto settings = s.settings({s.https.url("/u/{{target}}/{{arch}}/{{current_version}}/{{bundle_type}}"),
                              s.https.url("/u/%7B%7Btarget%7D%7D-%7B%7Bcurrent_version%7D%7D")});
  // A null installer is enough here, because the test only checks and never installs.
  auto updater = s.build(settings, nullptr, "2.1.0-rc.1+build.5");
  ASSERT_TRUE(updater.ok());
  ASSERT_TRUE(updater->check().ok());

  // The name is lower case on purpose of the test: it must replace the default Accept header, not
  // sit beside it.
  settings.headers = {{"accept", "application/vnd.custom+json"}};
  auto custom = s.build(settings, nullptr);
  ASSERT_TRUE(custom->check().ok());

  std::lock_guard lock(m);
  ASSERT_EQ(seen.size(), 2u);
  // The plus sign of the version is escaped as %2B, while dots and hyphens stay as they are. The
  // other parts, linux, x86_64 and bin, come from linux_platform().
  EXPECT_EQ(seen[0].target, "/u/linux/x86_64/2.1.0-rc.1%2Bbuild.5/bin");
  EXPECT_EQ(seen[0].get_header_value("Accept"), "application/json");
  EXPECT_EQ(seen[0].get_header_value("User-Agent"), "corvane-updater/1.0.0");
  EXPECT_EQ(seen[1].get_header_value("Accept"), "application/vnd.custom+json");
  EXPECT_EQ(seen[1].headers.count("Accept"), 1u);
}

TEST(UpdaterCheck, PlatformKeysAreTriedBundleFirst) {
  UpdateServer s;
  // Both keys match this platform. The signatures "a" and "b" are mere markers that show which
  // entry was taken; a check does not verify them.
  json both = {{"version", "2.2.0"},
               {"platforms",
                {{"linux-x86_64", {{"url", s.https.url("/plain")}, {"signature", "a"}}},
                 {"linux-x86_64-bin", {{"url", s.https.url("/bin")}, {"signature", "b"}}}}}};
  s.https.routes().Get("/both", [&](const httplib::Request&, httplib::Response& res) { serve_json(res, both); });
  s.https.start();
  auto updater = s.build(s.settings({s.https.url("/both")}), nullptr);
  auto found = updater->check();
  ASSERT_TRUE(found.ok() && *found);
  EXPECT_EQ((*found)->download_url, s.https.url("/bin"));
  EXPECT_EQ((*found)->signature, "b");
  EXPECT_EQ((*found)->pub_date, std::nullopt);
}

TEST(UpdaterCheck, UntrustedCertificateIsANetworkFailure) {
  UpdateServer s;
  // With a trusted certificate this 204 would make the check succeed, so the failure below can
  // come only from the certificate.
  s.https.routes().Get("/x", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
  s.https.start();
  auto settings = s.settings({s.https.url("/x")});
  settings.http.extra_ca_pem.reset();  // the system store alone does not know the test authority
  auto updater = s.build(settings, nullptr);
  auto r = updater->check();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, ErrorKind::Request);
}

TEST(UpdaterCheck, HungServersFailWithinTheBoundedWaits) {
  // Accepts the connection but never answers the TLS handshake.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed port asks the kernel to pick a free one, which getsockname reads back below.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // The kernel completes TCP connections into the backlog without an accept call, so the client
  // does connect and then waits for a TLS reply that never comes.
  ASSERT_EQ(::listen(fd, 8), 0);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);

  UpdateServer s;
  Gate release;
  s.https.routes().Get("/stall", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/json", [&](std::size_t, httplib::DataSink& sink) {
      // One byte gets the response under way before it stops. The client is then past connecting,
      // and what has to end the wait is the limit on a stalled transfer.
      sink.write("{", 1);
      release.wait();
      return false;
    });
  });
  s.https.start();
  for (const auto& url :
       {"https://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/latest.json", s.https.url("/stall")}) {
    auto settings = s.settings({url});
    // Both limits are set because the two URLs hang at different stages: the first during the
    // handshake, the second in the middle of the body.
    settings.http.connect_timeout = std::chrono::seconds(1);
    settings.http.stall_timeout = std::chrono::seconds(1);
    auto r = s.build(settings, nullptr)->check();
    ASSERT_FALSE(r.ok()) << url;
    EXPECT_EQ(r.error().kind, ErrorKind::Request) << url;
  }
  // Lets the /stall handler return now; otherwise it could sit in wait() until the 20-second
  // bound.
  release.open();
  ::close(fd);
}

TEST(UpdaterCheck, EndpointsMustBeHttps) {
  EXPECT_TRUE(validate_endpoints({"https://updates.corvane.app/latest.json"}).ok());
  // The scheme is compared without regard to case.
  EXPECT_TRUE(validate_endpoints({"HTTPS://updates.corvane.app/latest.json"}).ok());
  // An empty list passes validation; a check with no endpoints is what reports EmptyEndpoints.
  EXPECT_TRUE(validate_endpoints({}).ok());
  const std::pair<const char*, ErrorKind> bad[] = {
      {"http://updates.corvane.app/latest.json", ErrorKind::InsecureTransport},
      {"ftp://updates.corvane.app/latest.json", ErrorKind::InsecureTransport},
      {"file:///etc/passwd", ErrorKind::UrlParse},
      {"updates.corvane.app/latest.json", ErrorKind::UrlParse},
  };
  for (const auto& [url, kind] : bad) {
    // The bad URL comes second, so validation that stopped after the first entry would be caught.
    auto r = validate_endpoints({"https://ok.example/latest.json", url});
    ASSERT_FALSE(r.ok()) << url;
    EXPECT_EQ(r.error().kind, kind) << url;
  }
}

TEST(UpdaterCheck, SettingsFromTheConfigurationBlock) {
  auto s = settings_from_json(
      {{"endpoints", {"https://u.example/latest.json"}}, {"pubkey", "cHVi"}, {"windows", {{"installMode", "quiet"}}}});
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_EQ(s->endpoints.size(), 1u);
  EXPECT_EQ(s->install_mode, windows::InstallMode::Quiet);
  // Leaving out the windows block selects Passive.
  EXPECT_EQ(settings_from_json({{"endpoints", {"x"}}, {"pubkey", "k"}})->install_mode, windows::InstallMode::Passive);
  // The refusals from here on are: endpoints given as a string, an endpoint that is not a string,
  // a missing pubkey, and an unknown install mode.
  EXPECT_FALSE(settings_from_json({{"endpoints", "x"}, {"pubkey", "k"}}).ok());
  EXPECT_FALSE(settings_from_json({{"endpoints", {1}}, {"pubkey", "k"}}).ok());
  EXPECT_FALSE(settings_from_json({{"endpoints", json::array()}}).ok());
  EXPECT_FALSE(
      settings_from_json({{"endpoints", json::array()}, {"pubkey", "k"}, {"windows", {{"installMode", "loud"}}}}).ok());
}

namespace {

struct DownloadRun {
  // Starts as an error, so a run that ends before the download cannot pass for a success.
  Result<void, UpdaterError> result = Err{make_error(ErrorKind::Framework, "not run")};
  std::vector<std::pair<std::uint64_t, std::optional<std::uint64_t>>> chunks;
  int finished = 0;
  std::vector<Bytes> installs;
};

// Runs check and then download_and_install against one manifest route. The tweak is applied before
// the updater is built, which is how a test lowers a limit such as max_package_bytes. The build
// result is used unchecked, so the settings must be valid.
DownloadRun download(const UpdateServer& s, const std::string& manifest_path,
                     std::function<void(UpdaterSettings&)> tweak = {}) {
  auto settings = s.settings({s.https.url(manifest_path)});
  if (tweak) tweak(settings);
  auto installer = std::make_shared<RecordingInstaller>();
  auto updater = s.build(settings, installer);
  DownloadRun run;
  auto found = updater->check();
  if (!found) {
    run.result = Err{found.error()};
    return run;
  }
  // No update on offer leaves the result at "not run", which fails a test that expected a
  // download.
  if (!*found) return run;
  run.result = download_and_install(
      **found, [&](std::uint64_t n, std::optional<std::uint64_t> total) { run.chunks.emplace_back(n, total); },
      [&] { ++run.finished; });
  // Copied on failure too, so tests can assert that a rejected package never reached the
  // installer.
  run.installs = installer->installs();
  return run;
}

}  // namespace

TEST(UpdaterDownload, VerifiesThenInstalls) {
  UpdateServer s;
  Bytes pkg = fake_executable(std::string(300'000, 'x'));
  auto other_key = minisign::generate_keypair();
  // Takes the signature as text, so a case can pair the real package with a wrong, malformed or
  // legacy one.
  auto manifest_with = [&](const std::string& path, const std::string& signature) {
    return json{{"version", "2.2.0"}, {"url", s.https.url(path)}, {"signature", signature}};
  };
  std::map<std::string, json> manifests = {
      {"/m/good", s.manifest("2.2.0", "/pkg", pkg)},
      {"/m/chunked", s.manifest("2.2.0", "/pkg-chunked", pkg)},
      {"/m/missing", s.manifest("2.2.0", "/gone", pkg)},
      {"/m/other-key", manifest_with("/pkg", signature_for(other_key, pkg))},
      {"/m/not-base64", manifest_with("/pkg", "%%% not base64 %%%")},
      {"/m/legacy", manifest_with("/pkg", signature_for(s.key, pkg, false))},
      {"/m/http", manifest_with("/pkg", signature_for(s.key, pkg))},
  };
  // The signature stays valid here, so the plain http address is the one thing left to refuse.
  manifests["/m/http"]["url"] = "http://127.0.0.1:1/pkg";
  for (const auto& [path, body] : manifests) {
    auto b = body;
    s.https.routes().Get(path, [b](const httplib::Request&, httplib::Response& res) { serve_json(res, b); });
  }
  s.https.routes().Get("/pkg", [&](const httplib::Request& req, httplib::Response& res) {
    // Package requests ask for raw bytes, unlike manifest requests, which ask for JSON by default.
    EXPECT_EQ(req.get_header_value("Accept"), "application/octet-stream");
    res.set_content(std::string(pkg.begin(), pkg.end()), "application/octet-stream");
  });
  s.https.routes().Get("/pkg-chunked", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/octet-stream", [&](std::size_t offset, httplib::DataSink& sink) {
      // The package is 300,064 bytes, a 64-byte ELF header plus the tail, so it goes out as six
      // pieces of 50,000 and a last one of 64.
      std::size_t n = std::min<std::size_t>(50'000, pkg.size() - offset);
      sink.write(reinterpret_cast<const char*>(pkg.data() + offset), n);
      // done() ends the chunked body; without it the client would keep waiting for more data.
      if (offset + n == pkg.size()) sink.done();
      return true;
    });
  });
  s.https.routes().Get("/gone", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  s.https.start();

  auto good = download(s, "/m/good");
  ASSERT_TRUE(good.result.ok()) << good.result.error().text;
  ASSERT_EQ(good.installs.size(), 1u);
  EXPECT_EQ(good.installs[0], pkg);
  EXPECT_EQ(good.finished, 1);
  // The callback gets the size of each piece, not a running total, so the pieces must add up to
  // the package. The total beside them comes from Content-Length.
  std::uint64_t sum = 0;
  for (auto& [n, total] : good.chunks) {
    sum += n;
    EXPECT_EQ(total, pkg.size());
  }
  EXPECT_EQ(sum, pkg.size());

  auto chunked = download(s, "/m/chunked");
  ASSERT_TRUE(chunked.result.ok()) << chunked.result.error().text;
  ASSERT_FALSE(chunked.chunks.empty());
  // A chunked response has no Content-Length, so the total stays empty throughout.
  for (auto& [n, total] : chunked.chunks) EXPECT_EQ(total, std::nullopt);

  // Signed with prehashed set to false: signatures over the raw data are accepted as well as
  // prehashed ones.
  EXPECT_TRUE(download(s, "/m/legacy").result.ok());

  struct Case {
    const char* path;
    ErrorKind kind;
    const char* code;
  };
  const Case failures[] = {
      {"/m/missing", ErrorKind::DownloadRefused, "network"},
      {"/m/other-key", ErrorKind::Signature, "signature"},
      {"/m/not-base64", ErrorKind::Base64, "unsupported"},
      {"/m/http", ErrorKind::InsecureTransport, "unsupported"},
  };
  for (const auto& c : failures) {
    auto run = download(s, c.path);
    ASSERT_FALSE(run.result.ok()) << c.path;
    EXPECT_EQ(run.result.error().kind, c.kind) << c.path << ": " << run.result.error().text;
    // Several kinds share one outward code: both a bad Base64 text and a plain http address map to
    // "unsupported".
    EXPECT_EQ(code_of(run.result.error().kind), c.code);
    EXPECT_TRUE(run.installs.empty()) << c.path;
  }
  auto refused = download(s, "/m/missing");
  // The HTTP status has to show up in the error text, since the code itself says only "network".
  EXPECT_NE(refused.result.error().text.find("404 Not Found"), std::string::npos) << refused.result.error().text;
}

TEST(UpdaterDownload, PackagesOverTheCapAreRefusedAsNetwork) {
  UpdateServer s;
  Bytes pkg = fake_executable(std::string(10'000, 'x'));
  s.https.routes().Get("/m/sized", [&](const httplib::Request&, httplib::Response& res) {
    serve_json(res, s.manifest("2.2.0", "/sized", pkg));
  });
  s.https.routes().Get("/m/chunked", [&](const httplib::Request&, httplib::Response& res) {
    serve_json(res, s.manifest("2.2.0", "/chunked", pkg));
  });
  s.https.routes().Get("/sized", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(pkg.begin(), pkg.end()), "application/octet-stream");
  });
  s.https.routes().Get("/chunked", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/octet-stream", [&](std::size_t offset, httplib::DataSink& sink) {
      // The package has 10,064 bytes, so the pieces would run to ten of 1000 and one of 64 if the
      // client read them all.
      std::size_t n = std::min<std::size_t>(1000, pkg.size() - offset);
      sink.write(reinterpret_cast<const char*>(pkg.data() + offset), n);
      if (offset + n == pkg.size()) sink.done();
      return true;
    });
  });
  s.https.start();
  for (const char* path : {"/m/sized", "/m/chunked"}) {
    // The cap is under half the package size. /sized announces 10,064 bytes up front, while
    // /chunked announces nothing, so there the excess shows only by counting what arrives.
    auto run = download(s, path, [](UpdaterSettings& st) { st.max_package_bytes = 5000; });
    ASSERT_FALSE(run.result.ok()) << path;
    EXPECT_EQ(code_of(run.result.error().kind), "network") << path << ": " << run.result.error().text;
    EXPECT_TRUE(run.installs.empty());
    std::uint64_t got = 0;
    for (auto& [n, t] : run.chunks) got += n;
    // Bytes past the cap must not reach the chunk callback, even when the limit is hit in the
    // middle of the transfer.
    EXPECT_LE(got, 5000u) << path;
  }
}

TEST(UpdaterDownload, ContentLengthRule) {
  // One leading plus is allowed, but no minus, inner space or exponent. 2^64-1 still fits, and
  // 2^64 gives no value instead of wrapping to 0.
  const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
      {"1000", 1000},
      {"+1000", 1000},
      {"0", 0},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"10 00", std::nullopt},
      {"1e3", std::nullopt},
      {"18446744073709551615", 18446744073709551615ull},
      {"18446744073709551616", std::nullopt},
      {"12\x80", std::nullopt},
      {"++1", std::nullopt},
  };
  for (const auto& [raw, value] : cases) EXPECT_EQ(parse_content_length(raw), value) << raw;
}

namespace {

// A server that serves the manifest, then a package whose Content-Length
// announces `announced` bytes but sends only a few.
class AnnouncingClient : public HttpClient {
 public:
  AnnouncingClient(json manifest, std::string announced)
      : manifest_(std::move(manifest)), announced_(std::move(announced)) {}
  // Follows the order of a real transfer: the head first, then the body in a single piece. An
  // error from either handler stops the call and becomes its result, which is how the updater can
  // abort a response.
  Result<ResponseHead, UpdaterError> get(const HttpRequest& request, const HeadHandler& on_head,
                                         const BodyHandler& on_body) override {
    const bool is_manifest = request.url.ends_with("/latest.json");
    const std::string body = is_manifest ? manifest_.dump() : std::string(64, 'p');
    // The manifest gets its true length, so the check passes normally; only the package, 64 bytes
    // of 'p', carries the announced one.
    ResponseHead head{200, "OK", is_manifest ? std::to_string(body.size()) : announced_};
    if (auto h = on_head(head); !h) return Err{h.error()};
    const auto* data = reinterpret_cast<const std::uint8_t*>(body.data());
    if (auto b = on_body({data, body.size()}); !b) return Err{b.error()};
    return head;
  }

 private:
  json manifest_;
  std::string announced_;
};

// This process's address space now, in bytes.
std::uint64_t address_space() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  // The first field of statm is the total program size in pages: with 4096-byte pages, 1000 pages
  // make 4,096,000 bytes.
  statm >> pages;
  return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace

TEST(UpdaterDownloadDeathTest, TheAnnouncedLengthReservesNothing) {
  // This style runs the test binary again for the child instead of continuing after a bare fork,
  // which is unreliable once other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In a child whose address space cannot grow by the announced length: a
  // buffer sized on the server's word fails there; one that grows with the
  // bytes received gets through to the signature check.
  auto child = [] {
    auto key = minisign::generate_keypair();
    UpdaterSettings settings;
    settings.endpoints = {"https://updates.corvane.test/latest.json"};
    settings.pubkey = pubkey_for(key);
    // A genuine signature, but over other bytes. The 64 bytes served cannot match it, so a
    // Signature error proves that the download ran to its end.
    const json manifest = {{"version", "2.2.0"},
                           {"url", "https://updates.corvane.test/Corvane"},
                           {"signature", signature_for(key, bytes("another package"))}};
    // Announces exactly the largest permitted size, so the size cap does not refuse the response
    // before a buffer comes into play.
    auto http = std::make_shared<AnnouncingClient>(manifest, std::to_string(settings.max_package_bytes));
    auto updater = Updater::build(settings, UpdateServer::identity(), UpdateServer::linux_platform(), http,
                                  std::make_shared<RecordingInstaller>());
    // Each exit code names the step that failed: 10 build, 11 check, 12 setting the limit, 13 a
    // wrong download result, 14 out of memory.
    if (!updater) _exit(10);
    auto found = updater->check();
    if (!found || !*found) _exit(11);
    // Allows 256 MiB (256 << 20 bytes) beyond present use. It is set only after the check, so that
    // building the updater and reading the manifest run without the limit.
    const rlim_t limit = address_space() + (256u << 20);
    const rlimit rl{limit, limit};
    if (::setrlimit(RLIMIT_AS, &rl) != 0) _exit(12);
    try {
      // Stops after verification, so no installer is involved; the empty callbacks show that
      // progress reporting is optional.
      auto r = download_verified(**found, {}, {});
      _exit(!r && r.error().kind == ErrorKind::Signature ? 0 : 13);
    } catch (const std::bad_alloc&) {
      _exit(14);
    }
  };
  // Code 0 is reached only through the Signature error; the empty pattern puts no demand on what
  // the child prints.
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}
