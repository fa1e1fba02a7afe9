/*
 * Runs an application on a fake host so that tests can call its commands. SetUp makes a folder of
 * its own for the test, start builds the application with its instance directory inside it, and
 * call sends a command under a label and waits for the answer. Call start before call, which
 * dereferences app_ and host_.
 */
#pragma once
// An application on the fake host, set up as `run` sets it up.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "framework/testing/calls.hpp"
#include "framework/testing/fake_host.hpp"
#include "lib/run.hpp"

namespace corvane::testing {

class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("corvane-lib-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::create_directories(dir_);
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
  }
  void TearDown() override {
    // The application goes first, since its instance directory lies in the folder deleted next.
    app_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  fw::AppHandle& start(std::vector<std::string> args = {"corvane"}) {
    auto context = config::build_app_context({});
    auto host = std::make_unique<fw::testing::FakeHost>();
    // Taken before the move empties the pointer; it does not own the host.
    host_ = host.get();
    auto built = make_builder(dir_ / "instance").build(make_context(context, std::move(args), "/"), std::move(host));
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
