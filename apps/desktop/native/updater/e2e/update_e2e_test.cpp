// The built program updates itself: a copy of the 2.1.0 test build checks a
// local update server, downloads the signed 2.2.0 build, replaces its own
// file and restarts into it.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "update_fixture.hpp"

// Starts a real program file as a child process against a local HTTPS server and judges the update
// from outside: by the report the child appends to, the executable's bytes and mode, /proc and an
// answer file. The routes, the files and the environment must be ready before the spawn, since the
// child takes its endpoint, key and CA from variables. The process id ties the steps together:
// both report lines must carry the id posix_spawn returned, which a restart in a second process
// would not do.
extern char** environ;

using namespace corvane::updater;
using namespace corvane::updater::testing;
namespace fs = std::filesystem;

namespace {

// The program under test, ended on every path out of the test.
struct Child {
  pid_t pid = -1;
  ~Child() { stop(); }
  void stop() {
    // kill() with 0 or -1 addresses a group of processes, so an unset pid must not reach it.
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    // A match also reaps the child. After ten seconds without one, SIGKILL follows and the
    // blocking waitpid collects it.
    bool gone = poll_until([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(10));
    if (!gone) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    // Makes a later call, such as the destructor's after an explicit stop, do nothing instead of
    // signalling an id the system may have reused.
    pid = -1;
  }
};

std::vector<std::string> report_lines(const fs::path& report) {
  std::vector<std::string> lines;
  std::istringstream in(slurp(report));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

TEST(UpdateEndToEnd, TheRunningCopyIsReplacedAndRestartsAsTheNewBuild) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under scripts/with-services.sh)";
  TempDir tmp;
  auto app_dir = tmp.path() / "app";
  auto home = tmp.path() / "home";
  auto runtime = tmp.path() / "run";
  fs::create_directories(app_dir);
  fs::create_directories(home);
  fs::create_directories(runtime);
  // The XDG rules ask for a runtime directory that only its owner can enter, mode 0700.
  fs::permissions(runtime, fs::perms::owner_all);
  auto exe = app_dir / "Corvane";
  fs::copy_file(CORVANE_E2E_CURRENT_BUILD, exe);
  fs::permissions(exe, fs::perms(0755));
  Bytes next = bytes(slurp(CORVANE_E2E_NEXT_BUILD));
  ASSERT_GT(next.size(), 1000u);
  // With two equal builds, the later comparison of the file with `next` would pass without an
  // update.
  ASSERT_NE(slurp(exe), std::string(next.begin(), next.end()));

  UpdateServer server;
  // Atomic because httplib runs the handlers on its own threads while the test reads the count.
  std::atomic<int> package_requests{0};
  auto manifest = server.manifest("2.2.0", "/packages/Corvane-2.2.0", next);
  manifest["notes"] = "A newer build.";
  server.https.routes().Get("/latest.json", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(manifest.dump(), "application/json");
  });
  server.https.routes().Get("/packages/Corvane-2.2.0", [&](const httplib::Request&, httplib::Response& res) {
    ++package_requests;
    res.set_content(std::string(next.begin(), next.end()), "application/octet-stream");
  });
  server.https.start();

  auto ca = tmp.path() / "ca.pem";
  std::ofstream(ca) << test_pki().ca_pem;
  auto report = tmp.path() / "report.txt";

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view kv(*e);
    // Inherited values are dropped, not just overridden: with a name listed twice, getenv commonly
    // finds the first. DISPLAY passes through.
    if (kv.starts_with("HOME=") || kv.starts_with("XDG_") || kv.starts_with("CORVANE_")) continue;
    env.emplace_back(kv);
  }
  env.push_back("HOME=" + home.string());
  env.push_back("XDG_DATA_HOME=" + (home / "data").string());
  env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
  env.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
  env.push_back("XDG_RUNTIME_DIR=" + runtime.string());
  env.push_back("CORVANE_TEST_UPDATE_ENDPOINT=" + server.https.url("/latest.json"));
  env.push_back("CORVANE_TEST_UPDATE_PUBKEY=" + pubkey_for(server.key));
  env.push_back("CORVANE_TEST_UPDATE_CA=" + ca.string());
  env.push_back("CORVANE_TEST_REPORT=" + report.string());
  std::vector<char*> envp;
  // These pointers lead into the strings of `env`, which must not change from here until the
  // spawn.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string exe_arg = exe.string();
  char* argv[] = {exe_arg.data(), nullptr};

  // Declared after the server and the temporary directory, so it is destroyed first and the child
  // ends while both still exist.
  Child child;
  ASSERT_EQ(::posix_spawn(&child.pid, exe.c_str(), nullptr, nullptr, argv, envp.data()), 0);

  // The first start, then the start of the new build in the same process.
  std::string first = "started 2.1.0 " + std::to_string(child.pid);
  std::string second = "started 2.2.0 " + std::to_string(child.pid);
  bool restarted = poll_until(
      [&] {
        auto lines = report_lines(report);
        // Whole lines are compared, so a line caught half written just fails this round and is
        // read again.
        return lines.size() >= 2 && lines[0] == first && lines[1] == second;
      },
      std::chrono::seconds(90));
  auto lines = report_lines(report);
  std::string seen;
  for (const auto& l : lines) seen += l + "; ";
  ASSERT_TRUE(restarted) << "report: " << seen;
  EXPECT_EQ(package_requests, 1);
  EXPECT_EQ(slurp(exe), std::string(next.begin(), next.end()));
  struct stat st;
  ASSERT_EQ(::stat(exe.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  // The process now runs the file at the copy's path, not the replaced one.
  std::error_code ec;
  // Linux adds " (deleted)" to this link once the running file has been unlinked or replaced, so
  // equality needs the new file.
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(child.pid) + "/exe", ec), exe);
  // Nothing was left beside it.
  std::size_t entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(app_dir)) ++entries;
  EXPECT_EQ(entries, 1u);
  // install_update answered the page before the restart.
  auto answer_file = home / "data" / "com.corvane.desktop" / "update-answer.json";
  ASSERT_TRUE(fs::exists(answer_file)) << "the page never got the answer of install_update";
  auto answer = nlohmann::json::parse(slurp(answer_file), nullptr, false);
  EXPECT_EQ(answer["install"], (nlohmann::json{{"ok", true}, {"value", nullptr}})) << slurp(answer_file);
  // The new build finds nothing newer and stays up.
  EXPECT_FALSE(poll_until([&] { return report_lines(report).size() > 2; }, std::chrono::seconds(3)));
  // waitpid with WNOHANG returns 0 only while the child exists and has not ended.
  EXPECT_EQ(::waitpid(child.pid, nullptr, WNOHANG), 0);
}
