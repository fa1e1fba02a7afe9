/*
 * Tests checking for an update and installing it from end to end, against a local HTTPS server and
 * a throwaway executable. Server decides what the manifest and package addresses answer, and App
 * holds the update state of one application with its file on disk. A test publishes a package,
 * offers its manifest, calls check() to fill the slot and then install(), and looks at the file,
 * the flags, the events and the request counts. Tests that need something to happen during a
 * download hold the package answer at a Gate through install_behind.
 */
#include "updater/commands.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <iterator>

#include "recorders.hpp"
#include "update_fixture.hpp"
#include "updater/package.hpp"

using namespace corvane::updater;
using namespace corvane::updater::testing;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// One application's worth of update state and its surroundings.
struct App {
  // Borrowed, so the server has to be declared before the App in each test.
  UpdateServer& server;
  fs::path dir;
  fs::path exe;
  PendingUpdate pending;
  std::atomic<bool> recording{false};
  std::atomic<bool> recorder_active{false};
  RecordingEvents events;
  std::atomic<int> restarts{0};
  std::string endpoint;

  explicit App(UpdateServer& s, std::string endpoint_path = "/latest.json") : server(s) {
    std::string tmpl = (fs::temp_directory_path() / "corvane-app-XXXXXX").string();
    dir = ::mkdtemp(tmpl.data());
    exe = dir / "Corvane";
    std::ofstream(exe, std::ios::binary) << "old build";
    // A known mode, so that a test can tell whether the replaced file keeps it.
    fs::permissions(exe, fs::perms(0755));
    endpoint = endpoint_path;
  }
  ~App() { fs::remove_all(dir); }

  // The returned function captures this and reads endpoint when called, so the App must stay in
  // place for as long as the function is used.
  UpdaterBuilder builder() {
    return [this]() -> corvane::Result<Updater, UpdaterError> {
      return server.build(server.settings({server.https.url(endpoint)}), make_executable_installer(exe, 1 << 26));
    };
  }
  corvane::Result<std::optional<UpdateInfo>> check() { return check_for_update(pending, builder()); }
  corvane::Result<void> install() {
    InstallDeps deps{recording, [this] { return recorder_active.load(); }, events, [this] { ++restarts; }};
    return install_update(pending, deps);
  }
  bool slot_empty() { return !pending_update_snapshot(pending).value().has_value(); }
  // Counts what lies in the application's folder; 1 means the executable alone, with no temporary
  // file left beside it.
  std::size_t files() {
    std::size_t n = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir)) ++n;
    return n;
  }
};

// The update server of these tests: /latest.json answers whatever `manifest`
// says at the moment; packages are served by name.
struct Server {
  UpdateServer s;
  std::mutex m;
  std::function<void(httplib::Response&)> latest;
  std::map<std::string, Bytes> packages;
  std::atomic<int> manifest_requests{0};
  std::map<std::string, int> package_requests;
  // Not owned: the Gate has to outlive the requests that wait at it, and a test that downloads
  // again later sets this back to null.
  Gate* hold = nullptr;  // when set, package answers wait for it

  Server() {
    s.https.routes().Get("/latest.json", [this](const httplib::Request&, httplib::Response& res) {
      ++manifest_requests;
      std::function<void(httplib::Response&)> f;
      {
        // The answer is copied under the lock and called outside it, so a test can replace it
        // while requests are running.
        std::lock_guard lock(m);
        f = latest;
      }
      if (f)
        f(res);
      else
        res.status = 404;
    });
    s.https.routes().Get(R"(/pkg/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::string name = req.matches[1];
      Bytes body;
      Gate* gate;
      {
        std::lock_guard lock(m);
        // Counted before the lookup, so a request that ends in 404 counts too.
        ++package_requests[name];
        auto it = packages.find(name);
        if (it == packages.end()) {
          res.status = 404;
          return;
        }
        body = it->second;
        gate = hold;
      }
      // The wait must happen after the lock is released: install_behind polls package_requests
      // under the same mutex and would otherwise block until the gate opens.
      if (gate) gate->wait();
      if (!name.starts_with("chunked-")) {
        res.set_content(std::string(body.begin(), body.end()), "application/octet-stream");
        return;
      }
      // Without a Content-Length.
      res.set_chunked_content_provider("application/octet-stream", [body](std::size_t offset, httplib::DataSink& sink) {
        // A body of 20,000 bytes goes out as 8,000, 8,000 and 4,000, and done() follows once the
        // offset reaches the end. The provider runs after the handler has returned, which is why
        // body is captured by value.
        std::size_t n = std::min<std::size_t>(8'000, body.size() - offset);
        sink.write(reinterpret_cast<const char*>(body.data() + offset), n);
        if (offset + n == body.size()) sink.done();
        return true;
      });
    });
    s.https.start();
  }
  void offer(const json& manifest) {
    std::lock_guard lock(m);
    latest = [manifest](httplib::Response& res) { serve_json(res, manifest); };
  }
  void answer(int status) {
    std::lock_guard lock(m);
    latest = [status](httplib::Response& res) { res.status = status; };
  }
  // A manifest offering `version` with the package stored under `name`.
  json publish(const std::string& version, const std::string& name, const Bytes& pkg,
               const Bytes* signed_bytes = nullptr, const minisign::KeyPair* key = nullptr) {
    {
      std::lock_guard lock(m);
      packages[name] = pkg;
    }
    // Storing the package does not offer it; the manifest still has to go through offer().
    // signed_bytes makes the signature cover other bytes than those served, and key signs with a
    // key other than the server's own.
    return json{{"version", version},
                {"platforms",
                 {{"linux-x86_64",
                   {{"url", s.https.url("/pkg/" + name)},
                    {"signature", signature_for(key ? *key : s.key, signed_bytes ? *signed_bytes : pkg)}}}}}};
  }
};

// An installation in the background whose package download waits at `gate`;
// answered once the package has been asked for.
std::future<corvane::Result<void>> install_behind(App& app, Server& srv, Gate& gate, const std::string& name) {
  auto requests = [&] {
    std::lock_guard lock(srv.m);
    return srv.package_requests[name];
  };
  // Counted from the present value, so the helper also works when the same package was requested
  // earlier.
  const int before = requests();
  srv.hold = &gate;
  // std::launch::async puts the installation on its own thread at once. The future's destructor
  // waits for that thread, so the gate has to be opened before the future goes away.
  auto install = std::async(std::launch::async, [&app] { return app.install(); });
  // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
  // void.
  EXPECT_TRUE(poll_until([&] { return requests() == before + 1; }));
  return install;
}

}  // namespace

TEST(CheckForUpdate, AnswersAndTheSlot) {
  Server srv;
  App app(srv.s);
  LogCapture logs;

  // "v2.2.0" without notes: 2.2.0 with notes null, kept in the slot.
  auto newer = srv.publish("v2.2.0", "a", fake_executable("a"));
  srv.offer(newer);
  auto r = app.check();
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_TRUE(r->has_value());
  EXPECT_EQ((*r)->version, "2.2.0");
  EXPECT_EQ((*r)->notes, std::nullopt);
  EXPECT_FALSE(app.slot_empty());

  // A failed check keeps the update found earlier.
  srv.answer(404);
  r = app.check();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "unsupported");
  EXPECT_FALSE(app.slot_empty());

  // The running version: null, and the slot is emptied.
  srv.offer(srv.publish("2.1.0", "same", fake_executable()));
  r = app.check();
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r->has_value());
  EXPECT_TRUE(app.slot_empty());
  // With the slot emptied by the last check there is nothing to install, and the refusal must
  // leave the installing flag down.
  auto install = app.install();
  ASSERT_FALSE(install.ok());
  EXPECT_EQ(install.error(), "No update to install. Check for one first.");
  EXPECT_FALSE(app.pending.installing.load());

  // Notes are handed over as sent.
  newer["notes"] = "Faster uploads.\nFewer crashes.";
  srv.offer(newer);
  r = app.check();
  ASSERT_TRUE(r.ok() && r->has_value());
  EXPECT_EQ((*r)->notes, "Faster uploads.\nFewer crashes.");
}

TEST(CheckForUpdate, FailuresAreCodedAndLoggedOnce) {
  Server srv;
  json darwin = {{"version", "2.2.0"},
                 {"platforms", {{"darwin-x86_64", {{"url", srv.s.https.url("/pkg/x")}, {"signature", "x"}}}}}};
  // Both are pre-releases, on either side of the running 2.1.0: 2.1.0-beta ranks below it and
  // gives no update, while 2.1.1-beta ranks above it by its patch number.
  json beta_same = srv.publish("2.1.0-beta", "b", fake_executable());
  json beta_next = srv.publish("2.1.1-beta", "c", fake_executable());
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::optional<std::string> version;  // answer when it succeeds
    std::optional<std::string> error;
  };
  // Set by the last case and not cleared afterwards, so a case added after that one would use the
  // dead address as well.
  std::string unreachable;
  const Case cases[] = {
      {"204", [&] { srv.answer(204); }, std::nullopt, std::nullopt},
      {"404", [&] { srv.answer(404); }, std::nullopt, "unsupported"},
      {"darwin only", [&] { srv.offer(darwin); }, std::nullopt, "unsupported"},
      {"2.1.0-beta", [&] { srv.offer(beta_same); }, std::nullopt, std::nullopt},
      {"2.1.1-beta", [&] { srv.offer(beta_next); }, "2.1.1-beta", std::nullopt},
      {"unreachable", [&] { unreachable = "https://127.0.0.1:" + std::to_string(closed_port()) + "/latest.json"; },
       std::nullopt, "network"},
  };
  for (const auto& c : cases) {
    App app(srv.s);
    c.arrange();
    // Started after arrange(), so that the lines counted below come from the check.
    LogCapture logs;
    auto builder = app.builder();
    if (!unreachable.empty()) {
      builder = [&] { return srv.s.build(srv.s.settings({unreachable}), make_executable_installer(app.exe, 1 << 20)); };
    }
    auto r = check_for_update(app.pending, builder);
    auto lines = logs.lines();
    if (c.error) {
      ASSERT_FALSE(r.ok()) << c.name;
      EXPECT_EQ(r.error(), *c.error) << c.name;
      // The caller gets the bare code; the log gets exactly one warning, with the code and some
      // detail behind the prefix.
      ASSERT_EQ(lines.size(), 1u) << c.name;
      EXPECT_EQ(lines[0].level, corvane::log::Level::Warn);
      EXPECT_EQ(lines[0].target, "app_lib::updater");
      EXPECT_TRUE(lines[0].message.starts_with("Updater failed (" + *c.error + "): ")) << lines[0].message;
      EXPECT_GT(lines[0].message.size(), std::string("Updater failed (" + *c.error + "): ").size());
    } else {
      ASSERT_TRUE(r.ok()) << c.name << ": " << r.error();
      EXPECT_EQ(r->has_value() ? std::optional<std::string>((*r)->version) : std::nullopt, c.version) << c.name;
      // gtest evaluates the streamed message only when the expectation fails, so lines[0] is not
      // touched while lines is empty.
      EXPECT_TRUE(lines.empty()) << c.name << ": " << lines[0].message;
    }
  }
}

TEST(CheckForUpdate, WhileInstallingAnswersNullWithoutARequest) {
  Server srv;
  App app(srv.s);
  srv.offer(srv.publish("2.2.0", "a", fake_executable()));
  ASSERT_TRUE(app.check().ok());
  // Raised by hand to stand in for a running installation. The check must then answer null without
  // asking the server, and must leave the slot as it was.
  app.pending.installing = true;
  int before = srv.manifest_requests;
  auto r = app.check();
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r->has_value());
  EXPECT_EQ(srv.manifest_requests, before);
  EXPECT_FALSE(app.slot_empty());
}

TEST(InstallUpdate, ReplacesTheExecutableAndRequestsARestart) {
  Server srv;
  App app(srv.s);
  auto pkg = fake_executable(std::string(250'000, 'n'));
  srv.offer(srv.publish("2.2.0", "new", pkg));
  ASSERT_TRUE(app.check().ok());
  LogCapture logs;
  auto r = app.install();
  ASSERT_TRUE(r.ok()) << r.error();
  // The file must match the package byte for byte, and the mode set by App must survive the
  // replacement.
  EXPECT_EQ(slurp(app.exe), std::string(pkg.begin(), pkg.end()));
  EXPECT_EQ(fs::status(app.exe).permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_EQ(app.restarts, 1);
  EXPECT_FALSE(app.pending.installing.load());
  EXPECT_FALSE(app.slot_empty());  // installation works on a copy
  EXPECT_TRUE(logs.lines().empty());
  auto events = app.events.events();
  ASSERT_FALSE(events.empty());
  EXPECT_LE(events.size(), 101u);
  // Starting from 0 with a strict comparison, the first event must already report some bytes, and
  // no two events may report the same count. The last one has to arrive at the full size.
  std::uint64_t last = 0;
  for (const auto& e : events) {
    EXPECT_EQ(e.label, "main");
    EXPECT_EQ(e.event, "cv:update-progress");
    EXPECT_EQ(e.payload["total"], pkg.size());
    EXPECT_GT(e.payload["downloaded"].get<std::uint64_t>(), last);
    last = e.payload["downloaded"].get<std::uint64_t>();
  }
  EXPECT_EQ(last, pkg.size());
}

TEST(InstallUpdate, Refusals) {
  Server srv;
  srv.offer(srv.publish("2.2.0", "a", fake_executable()));
  {
    App app(srv.s);
    auto r = app.install();
    EXPECT_EQ(r.error(), "No update to install. Check for one first.");
    EXPECT_FALSE(app.pending.installing.load());
  }
  // The first round raises the recording flag, the second the recorder's own state; either one
  // alone must stop the installation.
  for (int which = 0; which < 2; ++which) {
    App app(srv.s);
    ASSERT_TRUE(app.check().ok());
    (which == 0 ? app.recording : app.recorder_active) = true;
    auto r = app.install();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "A recording is in progress. Finish it before updating.");
    EXPECT_FALSE(app.pending.installing.load());
    EXPECT_EQ(slurp(app.exe), "old build");
  }
}

TEST(InstallUpdate, AnInstalledPackageIsLeftToThePackageManager) {
  Server srv;
  srv.offer(srv.publish("2.2.0", "notes", fake_executable("newer")));
  App app(srv.s);
  auto found = check_for_update(app.pending, app.builder(), /*package_managed=*/true);
  ASSERT_TRUE(found.ok()) << found.error();
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ((*found)->version, "2.2.0");
  EXPECT_TRUE((*found)->package_managed);
  // Without the argument the same update is reported as not package managed.
  EXPECT_FALSE(app.check().value()->package_managed);

  // The final true marks the copy as package managed, which must refuse the installation before
  // anything is downloaded.
  InstallDeps deps{app.recording, [] { return false; }, app.events, [&app] { ++app.restarts; }, true};
  auto r = install_update(app.pending, deps);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "This copy was installed as a package. Update it with the system's package manager.");
  EXPECT_EQ(slurp(app.exe), "old build");
  // The handler adds a key for each package request, so an empty map shows that none came. Reading
  // a count with [] before this line would add a key too and break the test.
  EXPECT_TRUE(srv.package_requests.empty());
  EXPECT_TRUE(app.events.events().empty());
  EXPECT_EQ(app.restarts, 0);
  EXPECT_FALSE(app.pending.installing.load());
}

TEST(InstallUpdate, ARecordingStartedDuringTheDownloadPutsTheInstallationOff) {
  Server srv;
  auto pkg = fake_executable("newer");
  srv.offer(srv.publish("2.2.0", "held", pkg));
  struct Case {
    const char* name;
    std::function<void(App&, bool)> set;
  };
  const Case cases[] = {
      {"the page's flag", [](App& a, bool on) { a.recording = on; }},
      {"the native recorder", [](App& a, bool on) { a.recorder_active = on; }},
  };
  for (const auto& c : cases) {
    App app(srv.s);
    ASSERT_TRUE(app.check().ok());
    // The server is shared by both cases, so the second one starts from a count above zero.
    int before = 0;
    {
      std::lock_guard lock(srv.m);
      before = srv.package_requests["held"];
    }
    Gate gate;
    auto first = install_behind(app, srv, gate, "held");
    c.set(app, true);  // the user starts recording while the package downloads
    gate.open();
    auto r = first.get();
    // The gate ends with this round of the loop, and the second installation below must not find
    // it.
    srv.hold = nullptr;
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error(), "A recording is in progress. Finish it before updating.") << c.name;
    EXPECT_EQ(slurp(app.exe), "old build") << c.name;
    EXPECT_EQ(app.restarts, 0) << c.name;
    EXPECT_FALSE(app.pending.installing.load()) << c.name;

    // Once the recording ends, the kept package is installed without a
    // second download.
    c.set(app, false);
    auto again = app.install();
    ASSERT_TRUE(again.ok()) << c.name << ": " << again.error();
    EXPECT_EQ(slurp(app.exe), std::string(pkg.begin(), pkg.end())) << c.name;
    EXPECT_EQ(app.restarts, 1) << c.name;
    std::lock_guard lock(srv.m);
    // The held download is the one request added in this case; a second one would mean that the
    // kept package was not used.
    EXPECT_EQ(srv.package_requests["held"], before + 1) << c.name;
  }
}

TEST(InstallUpdate, AKeptPackageOfAnotherUpdateIsNotInstalled) {
  Server srv;
  App app(srv.s);
  auto old_pkg = fake_executable("2.2.0");
  auto new_pkg = fake_executable("2.3.0");
  srv.offer(srv.publish("2.2.0", "a", old_pkg));
  ASSERT_TRUE(app.check().ok());
  Gate gate;
  auto first = install_behind(app, srv, gate, "a");
  // Raised while the download waits at the gate, so the installation gets its package, is refused
  // because of the recording, and keeps the package of 2.2.0.
  app.recording = true;
  gate.open();
  ASSERT_FALSE(first.get().ok());
  srv.hold = nullptr;
  app.recording = false;
  // A newer check replaces the offer: its own package is downloaded.
  srv.offer(srv.publish("2.3.0", "b", new_pkg));
  ASSERT_TRUE(app.check().ok());
  ASSERT_TRUE(app.install().ok());
  // The contents tell the two packages apart: installing the kept one would leave the text of
  // 2.2.0 here.
  EXPECT_EQ(slurp(app.exe), std::string(new_pkg.begin(), new_pkg.end()));
}

TEST(InstallUpdate, ASecondInstallationAtOnceIsRefused) {
  Server srv;
  App app(srv.s);
  auto pkg = fake_executable("one");
  srv.offer(srv.publish("2.2.0", "slow", pkg));
  ASSERT_TRUE(app.check().ok());
  Gate gate;
  auto first = install_behind(app, srv, gate, "slow");
  // Runs on the test's own thread while the first installation is certain to be waiting at the
  // gate.
  auto second = app.install();
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error(), "An update is already installing.");
  // The refused call must not lower the flag, which belongs to the first installation.
  EXPECT_TRUE(app.pending.installing.load());
  gate.open();
  auto r = first.get();
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_FALSE(app.pending.installing.load());
  EXPECT_EQ(app.restarts, 1);
}

TEST(InstallUpdate, FailedInstallationsKeepTheSlotAndWriteNothing) {
  Server srv;
  auto pkg = fake_executable("genuine");
  auto other_key = minisign::generate_keypair();
  // The name climbs out of the folder with "..", so opening the archive must fail although its
  // contents are a proper executable and its signature is valid.
  auto zip_slip = make_zip({{"../../Corvane", pkg}});
  auto script = bytes("#!/bin/sh\necho not a package\n");

  // Published first, so that the manifest has a valid address and signature, and then removed, so
  // that the download gets a 404.
  json missing = srv.publish("2.2.0", "gone", pkg);
  {
    std::lock_guard lock(srv.m);
    srv.packages.erase("gone");
  }
  json wrong_key = srv.publish("2.2.0", "wk", pkg, nullptr, &other_key);
  json not_base64 = srv.publish("2.2.0", "nb", pkg);
  not_base64["platforms"]["linux-x86_64"]["signature"] = "not base64 at all";
  // The signature is made over pkg, but other bytes are served.
  json tampered = srv.publish("2.2.0", "tp", fake_executable("evil"), &pkg);
  // Correctly signed, so it gets past the signature and fails on its format.
  json neither = srv.publish("2.2.0", "sh", script);
  json slip = srv.publish("2.2.0", "zs", zip_slip);

  struct Case {
    const char* name;
    json manifest;
    const char* code;
  };
  const Case cases[] = {
      {"package 404", missing, "network"},
      {"another key", wrong_key, "signature"},
      {"signature not base64", not_base64, "unsupported"},
      {"tampered package", tampered, "signature"},
      {"neither executable nor zip", neither, "unsupported"},
      {"zip slip", slip, "unsupported"},
  };
  for (const auto& c : cases) {
    App app(srv.s);
    srv.offer(c.manifest);
    // The check succeeds in all these cases, even with a malformed signature; the faults come to
    // light during installation.
    ASSERT_TRUE(app.check().ok()) << c.name;
    LogCapture logs;
    auto r = app.install();
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error(), c.code) << c.name;
    EXPECT_EQ(logs.lines().size(), 1u) << c.name;
    EXPECT_FALSE(app.pending.installing.load()) << c.name;
    EXPECT_FALSE(app.slot_empty()) << c.name;
    EXPECT_EQ(app.restarts, 0) << c.name;
    EXPECT_EQ(slurp(app.exe), "old build") << c.name;
    EXPECT_EQ(app.files(), 1u) << c.name;  // no file written beside it
    EXPECT_FALSE(fs::exists(app.dir.parent_path() / "Corvane")) << c.name;
  }

  // After a refused download the same update installs on the next try.
  App app(srv.s);
  srv.offer(missing);
  ASSERT_TRUE(app.check().ok());
  int before;
  {
    std::lock_guard lock(srv.m);
    before = srv.package_requests["gone"];
  }
  // The failed attempt must leave the offer in the slot, because the retry below runs without
  // another check.
  ASSERT_EQ(app.install().error(), "network");
  {
    std::lock_guard lock(srv.m);
    srv.packages["gone"] = pkg;
  }
  auto again = app.install();
  ASSERT_TRUE(again.ok()) << again.error();
  {
    std::lock_guard lock(srv.m);
    // One request for the failed attempt and one for the retry, counted on top of the request made
    // by the first case of the loop.
    EXPECT_EQ(srv.package_requests["gone"], before + 2);
  }
  EXPECT_EQ(slurp(app.exe), std::string(pkg.begin(), pkg.end()));
}

TEST(InstallUpdate, NoContentLengthGivesTotalNull) {
  Server srv;
  App app(srv.s);
  auto pkg = fake_executable(std::string(40'000, 'c'));
  // The "chunked-" prefix makes the server answer without a Content-Length, so the total stays
  // unknown while the downloaded count must still end at the package size.
  srv.offer(srv.publish("2.2.0", "chunked-a", pkg));
  ASSERT_TRUE(app.check().ok());
  ASSERT_TRUE(app.install().ok());
  auto events = app.events.events();
  ASSERT_FALSE(events.empty());
  for (const auto& e : events) EXPECT_TRUE(e.payload["total"].is_null());
  EXPECT_EQ(events.back().payload["downloaded"], pkg.size());
}
