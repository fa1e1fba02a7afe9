#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "framework/single_instance.hpp"

namespace corvane::fw::instance {
namespace {
namespace fs = std::filesystem;

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("corvane-si-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    fs::create_directories(base_);
    dir_ = base_ / "instance";
  }
  void TearDown() override { fs::remove_all(base_); }
  fs::path base_, dir_;
};

TEST_F(SingleInstanceTest, TheSecondCopyHandsOverItsArgumentsAndWorkingDirectory) {
  auto first = listen_or_null(dir_);
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(*first);
  std::mutex m;
  std::condition_variable cv;
  std::vector<Message> got;
  (*first)->start([&](Message msg) {
    std::lock_guard lock(m);
    got.push_back(std::move(msg));
    cv.notify_all();
  });

  auto second = listen_or_null(dir_);
  ASSERT_TRUE(second.ok());
  EXPECT_FALSE(*second);  // not the first copy

  ASSERT_TRUE(send(dir_, {{"/usr/bin/corvane", "corvane://session/abc"}, "/home/u"}).ok());
  std::unique_lock lock(m);
  ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return !got.empty(); }));
  EXPECT_EQ(got[0].args, (std::vector<std::string>{"/usr/bin/corvane", "corvane://session/abc"}));
  EXPECT_EQ(got[0].cwd, "/home/u");

  struct stat st {};
  ASSERT_EQ(::stat(dir_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SingleInstanceTest, MalformedMessagesAreIgnoredAndTheListenerCarriesOn) {
  auto first = listen_or_null(dir_);
  ASSERT_TRUE(first.ok() && *first);
  std::mutex m;
  std::condition_variable cv;
  std::vector<Message> got;
  (*first)->start([&](Message msg) {
    std::lock_guard lock(m);
    got.push_back(std::move(msg));
    cv.notify_all();
  });
  auto raw = [&](const std::string& bytes, std::uint32_t declared) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    auto path = (dir_ / "instance.sock").string();
    std::strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::send(fd, &declared, sizeof declared, MSG_NOSIGNAL);
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    char receipt = 9;
    ::recv(fd, &receipt, 1, 0);
    EXPECT_NE(receipt, 1);
    ::close(fd);
  };
  raw("not json", 8);
  raw(R"({"args":[1],"cwd":"/"})", 22);
  raw("", 0xFFFFFFFF);  // declares more than allowed
  ASSERT_TRUE(send(dir_, {{"p"}, "/"}).ok());
  std::unique_lock lock(m);
  ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return !got.empty(); }));
  EXPECT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].args, std::vector<std::string>{"p"});
}

TEST_F(SingleInstanceTest, AFolderOthersCanEnterIsRefused) {
  fs::create_directories(dir_);
  ::chmod(dir_.c_str(), 0755);
  EXPECT_FALSE(listen_or_null(dir_).ok());
  fs::remove(dir_);
  fs::create_directory_symlink(base_, dir_);
  EXPECT_FALSE(listen_or_null(dir_).ok());
}

TEST_F(SingleInstanceTest, WithoutARunningCopySendingFails) {
  ASSERT_TRUE(ensure_private_dir(dir_).ok());
  auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(send(dir_, {{"p"}, "/"}).ok());
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

}  // namespace
}  // namespace corvane::fw::instance
