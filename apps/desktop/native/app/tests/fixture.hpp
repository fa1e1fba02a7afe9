/*
 * Lets tests drive the application without a display or real windows. start() builds it with the
 * shipped build's settings on a fake host, and call() then sends one command through the
 * dispatcher and waits for the answer, so start() must come first. Each test works in a directory
 * of its own, which goes away after the application does. The free functions hold the expected
 * guard text and valid arguments, and SilentXServer stands in for a display that hangs.
 */
#pragma once
// An application on the fake host, set up as `run` sets it up.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/run.hpp"
#include "app/state.hpp"
#include "framework/testing/calls.hpp"
#include "framework/testing/fake_host.hpp"

namespace corvane::testing {

// Written out here and not fetched from the application, so a change of wording there makes the
// tests fail.
inline std::string guard_text(const std::string& label) {
  return "This command may only be invoked from the 'main' window, not '" + label + "'.";
}

// Well-typed arguments for every command of the table.
inline nlohmann::ordered_json good_args(std::string_view name) {
  if (name == "set_recording_active") return {{"active", true}};
  if (name == "popout_emit") return {{"event", "cv:seek-request"}, {"payload", nlohmann::ordered_json::object()}};
  if (name == "start_screen_recording")
    return {{"options", {{"recordingId", "rec-1"}, {"sourceId", "monitor-1"}, {"systemAudio", true}}},
            {"preview", "__CHANNEL__:7"}};
  if (name == "set_screen_recording_preview_enabled") return {{"enabled", true}};
  if (name == "read_recording_chunk") return {{"recordingId", "rec-1"}, {"offset", 0}, {"length", 16}};
  if (name == "probe_recording") return {{"recordingId", "rec-1"}, {"skipDuration", true}};
  if (name == "delete_recording_file") return {{"recordingId", "rec-1"}};
  if (name == "sweep_stale_recordings") return {{"keepRecordingIds", nlohmann::ordered_json::array({"a"})}};
  if (name == "screen_capture_start")
    return {{"sourceId", "window-1"}, {"videoBitsPerSecond", 1500000}, {"timesliceMs", 1000}, {"audio", nullptr}};
  if (name == "screen_capture_push_audio") return {{"handle", 1}, {"sequence", 0}};
  if (name == "screen_capture_take_slice") return {{"handle", 1}, {"index", 0}};
  // Has to stay below the named screen_capture_ lines; above them it would give
  // screen_capture_start a handle and no sourceId. The sound_capture_ pair follows the same order.
  if (name.starts_with("screen_capture_")) return {{"handle", 1}};
  if (name == "sound_capture_start") return {{"recordingId", "rec-1"}, {"sourceId", nullptr}, {"timesliceMs", 1000}};
  if (name.starts_with("sound_capture_")) return {{"handle", 1}};
  // A command that takes arguments needs a line above. With this empty object it would fail in
  // decoding and never reach the guard.
  return nlohmann::ordered_json::object();
}

// An X server on the loopback that takes connections and never answers, so
// a capture listing waits on it for as long as the test wants.
class SilentXServer {
 public:
  SilentXServer() {
    // X display n listens on TCP port 6000 + n, so this tries ports 6200 to 6399 and keeps the
    // first free one. If none is free, display_ stays empty and ok() is false.
    for (int n = 200; n < 400 && display_.empty(); ++n) {
      fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<std::uint16_t>(6000 + n));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      // The backlog lets the kernel complete up to about 64 connections that nobody accepts:
      // clients connect and then wait for a reply.
      if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 64) == 0) {
        display_ = "127.0.0.1:" + std::to_string(n);
      } else {
        ::close(fd_);
        fd_ = -1;
      }
    }
    // Copied even if no port was found, because the destructor restores DISPLAY in either case.
    const char* old = std::getenv("DISPLAY");
    if (old) saved_ = old;
    if (!display_.empty()) ::setenv("DISPLAY", display_.c_str(), 1);
  }
  ~SilentXServer() {
    hang_up();
    if (saved_)
      ::setenv("DISPLAY", saved_->c_str(), 1);
    else
      ::unsetenv("DISPLAY");
  }
  // Closing the listener resets the waiting connections: the listings end.
  void hang_up() {
    // Can be called twice: the descriptor is set to -1, so the destructor does not close it again
    // after a test has hung up.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Looks at the display name and not at the descriptor, so it stays true after hang_up().
  bool ok() const { return !display_.empty(); }
  // Whether a client has connected since the start (nothing is taken).
  bool connected() const {
    // A listening socket polls as readable while a connection waits to be accepted. The timeout of
    // 0 makes this a look without waiting.
    pollfd p{fd_, POLLIN, 0};
    return fd_ >= 0 && ::poll(&p, 1, 0) == 1;
  }

 private:
  int fd_ = -1;
  std::string display_;
  std::optional<std::string> saved_;
};

class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running side by side apart, and the counter keeps apart
    // the tests within one process.
    dir_ = std::filesystem::temp_directory_path() /
           ("corvane-lib-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::create_directories(dir_);
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
  }
  void TearDown() override {
    // The application goes before the directory it was given. It also owns the host, so host_ must
    // not be used from here on.
    app_.reset();
    // With an error code, a removal that fails does not throw out of the teardown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  fw::AppHandle& start(std::vector<std::string> args = {"corvane"}) {
    auto context = config::build_app_context({});
    auto host = std::make_unique<fw::testing::FakeHost>();
    // Taken before the host is moved into the application, and valid for as long as app_ lives.
    host_ = host.get();
    auto built = make_builder(dir_ / "instance")
                     .build(make_context(context, std::move(args), "/", Build::Shipped), std::move(host));
    EXPECT_TRUE(built.ok()) << (built.ok() ? "" : built.error());
    app_ = std::move(*built);
    return *app_;
  }

  fw::Answer call(const std::string& command, nlohmann::ordered_json args, const std::string& label = "main") {
    return fw::testing::call_and_wait(*app_, *host_, command, std::move(args), label);
  }

  std::unique_ptr<fw::AppHandle> app_;
  fw::testing::FakeHost* host_ = nullptr;
  std::filesystem::path dir_;
  static inline int counter_ = 0;
};

}  // namespace corvane::testing
