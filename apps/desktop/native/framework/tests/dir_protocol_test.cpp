/*
 * Serves a small folder from disk through the protocol handler and checks that files come back
 * with their type, while paths that match no file, or would leave the folder, get the index page.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "framework/dir_protocol.hpp"

namespace corvane::fw {
namespace {
namespace fs = std::filesystem;

class DirProtocolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folders.
    base_ = fs::temp_directory_path() / ("corvane-dir-" + std::to_string(getpid()));
    fs::remove_all(base_);
    fs::create_directories(base_ / "ui" / "assets");
    write(base_ / "ui" / "index.html", "<p>page</p>");
    write(base_ / "ui" / "assets" / "a.js", "js");
    write(base_ / "secret.txt", "secret");
    // A link inside the served folder to a file outside it, which a check of the path's text alone
    // would miss.
    fs::create_symlink(base_ / "secret.txt", base_ / "ui" / "link.txt");
    serve_ = serve_directory(base_ / "ui", "default-src 'self'");
  }
  void TearDown() override { fs::remove_all(base_); }
  static void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
  HttpResponse get(const std::string& uri) { return serve_({uri, "GET", {}, {}}); }
  fs::path base_;
  ProtocolHandler serve_;
};

TEST_F(DirProtocolTest, ServesFilesAndFallsBackToThePage) {
  // The query and fragment are not part of the file's name. Only the page carries the content
  // security policy.
  auto js = get("cvapp://localhost/assets/a.js?v=1#x");
  EXPECT_EQ(js.body_text(), "js");
  EXPECT_EQ(*js.header("Content-Type"), "text/javascript");
  EXPECT_EQ(js.header("Content-Security-Policy"), nullptr);
  for (auto uri : {"cvapp://localhost/", "cvapp://localhost", "cvapp://localhost/popout/s/p"}) {
    auto page = get(uri);
    EXPECT_EQ(page.body_text(), "<p>page</p>") << uri;
    EXPECT_EQ(*page.header("Content-Security-Policy"), "default-src 'self'");
  }
}

TEST_F(DirProtocolTest, NothingOutsideTheFolderIsServed) {
  // Parent steps are tried plain, percent-encoded and with a backslash, then the symlink and an
  // encoded zero byte. Each gets the page instead of an error.
  for (auto uri : {"cvapp://localhost/../secret.txt", "cvapp://localhost/%2e%2e/secret.txt",
                   "cvapp://localhost/assets/..%2f..%2fsecret.txt", "cvapp://localhost/link.txt",
                   "cvapp://localhost/..\\secret.txt", "cvapp://localhost/a%00.js"}) {
    EXPECT_EQ(get(uri).body_text(), "<p>page</p>") << uri;
  }
}

}  // namespace
}  // namespace corvane::fw
