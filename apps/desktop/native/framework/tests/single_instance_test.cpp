#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "framework/single_instance.hpp"
#include "framework/testing/fake_host.hpp"

namespace corvane::fw::instance {
namespace {
namespace fs = std::filesystem;

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep runs side by side out of each other's folders.
    base_ = fs::temp_directory_path() / ("corvane-si-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    fs::create_directories(base_);
    // Left uncreated, so that a test can check the permissions the code under test gives it.
    dir_ = base_ / "instance";
  }
  void TearDown() override { fs::remove_all(base_); }
  fs::path base_, dir_;
};

TEST_F(SingleInstanceTest, TheSecondCopyHandsOverItsArgumentsAndWorkingDirectory) {
  // There are three outcomes: an error, a listener for the first copy, or success holding null
  // when another copy already has the folder.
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
  // The predicate also covers a message that arrived before the wait began.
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
  // Writes a message by hand, a four-byte length and then the bytes, so that a test can declare a
  // length that does not match.
  auto raw = [&](const std::string& bytes, std::uint32_t declared) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    auto path = (dir_ / "instance.sock").string();
    std::strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::send(fd, &declared, sizeof declared, MSG_NOSIGNAL);
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    // Starts at a value other than 1, so a connection closed without a receipt also counts as not
    // accepted.
    char receipt = 9;
    ::recv(fd, &receipt, 1, 0);
    EXPECT_NE(receipt, 1);
    ::close(fd);
  };
  // Eight is the true length, so the content alone is at fault; the next message is valid JSON of
  // 22 bytes, but its argument is a number.
  raw("not json", 8);
  raw(R"({"args":[1],"cwd":"/"})", 22);
  raw("", 0xFFFFFFFF);  // declares more than allowed
  ASSERT_TRUE(send(dir_, {{"p"}, "/"}).ok());
  std::unique_lock lock(m);
  ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return !got.empty(); }));
  // The good message went last, so a count of one shows that none of the three before it reached
  // the handler.
  EXPECT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].args, std::vector<std::string>{"p"});
}

TEST_F(SingleInstanceTest, AFolderOthersCanEnterIsRefused) {
  fs::create_directories(dir_);
  ::chmod(dir_.c_str(), 0755);
  EXPECT_FALSE(listen_or_null(dir_).ok());
  // Removes an empty folder only, so the refused attempt must have left no file in it. The path
  // then becomes a link to a real folder, which is refused too.
  fs::remove(dir_);
  fs::create_directory_symlink(base_, dir_);
  EXPECT_FALSE(listen_or_null(dir_).ok());
}

TEST_F(SingleInstanceTest, WithoutARunningCopySendingFails) {
  // The folder is made first, so that sending fails for want of a listener and not of a folder.
  ASSERT_TRUE(ensure_private_dir(dir_).ok());
  auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(send(dir_, {{"p"}, "/"}).ok());
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

// What a copy killed in a crash leaves while the kernel tears it down: its
// lock still held and its socket still listening, with nobody to answer.
struct KilledCopy {
  explicit KilledCopy(const fs::path& dir, bool listening) {
    EXPECT_TRUE(ensure_private_dir(dir).ok());
    lock = ::open((dir / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // flock ties the lock to this opening of the file, so another opening conflicts with it even
    // within the same process.
    EXPECT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    if (!listening) return;
    sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, (dir / "instance.sock").c_str());
    EXPECT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The backlog lets a client connect although nobody ever accepts, as with a process that died.
    EXPECT_EQ(::listen(sock, 8), 0);
  }
  // The teardown ends: the kernel closes what the copy held.
  void end() {
    // The socket goes before the lock, so whoever gets the lock finds no listener left. Leaving -1
    // behind makes a second call, from the destructor, harmless.
    if (sock >= 0) ::close(std::exchange(sock, -1));
    if (lock >= 0) ::close(std::exchange(lock, -1));
  }
  ~KilledCopy() { end(); }
  int lock = -1, sock = -1;
};

// Builds an application as a real start would. Success holding null means that it handed over to a
// running copy; `patience` limits how long it tries.
Result<std::unique_ptr<AppHandle>> start_copy(const fs::path& dir, SingleInstancePlugin::Handler handler = {},
                                              std::chrono::milliseconds patience = std::chrono::seconds(30)) {
  Builder builder;
  builder.plugin(std::make_unique<SingleInstancePlugin>(std::move(handler), dir, patience));
  Context context;
  context.info = {"Corvane", "2.1.0", "com.corvane.test"};
  context.args = {"/usr/bin/corvane", "corvane://session/abc"};
  context.cwd = "/home/u";
  return builder.build(std::move(context), std::make_unique<testing::FakeHost>());
}

TEST_F(SingleInstanceTest, AStartJustAfterACrashRunsOnceTheKilledCopyLetsGoOfItsLock) {
  KilledCopy killed(dir_, true);
  // It goes once the new start has knocked and found nobody to answer.
  std::thread teardown([&] {
    // A listening socket becomes readable once a connection is waiting, so this wakes at the new
    // start's first attempt.
    pollfd knock{killed.sock, POLLIN, 0};
    ::poll(&knock, 1, 30000);
    killed.end();
  });
  auto started = start_copy(dir_);
  // Joined before the assertions: one that fails returns from the test, and destroying a thread
  // still joinable ends the process.
  teardown.join();
  ASSERT_TRUE(started.ok()) << started.error();
  ASSERT_TRUE(*started) << "the new start handed over to the killed copy and ended";
  // And it is the running copy now: a later start hands over to it.
  EXPECT_TRUE(send(dir_, {{"p"}, "/"}).ok());
}

TEST_F(SingleInstanceTest, ALockKeptWithNobodyListeningFailsTheStartInTheEnd) {
  KilledCopy stuck(dir_, false);
  // The lock is never released here, so a short patience keeps the test from waiting the default
  // 30 seconds.
  auto started = start_copy(dir_, {}, std::chrono::milliseconds(300));
  ASSERT_FALSE(started.ok());
  EXPECT_NE(started.error().find("cannot reach the running copy"), std::string::npos) << started.error();
}

TEST_F(SingleInstanceTest, ASecondStartHandsOverToTheRunningCopyAndEnds) {
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::string> got;
  auto first = start_copy(dir_, [&](AppHandle&, std::vector<std::string> args, std::string) {
    std::lock_guard lock(m);
    got = std::move(args);
    cv.notify_all();
  });
  ASSERT_TRUE(first.ok() && *first) << (first.ok() ? "" : first.error());
  auto second = start_copy(dir_);
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_FALSE(*second);
  // The cast holds because start_copy gives every application a FakeHost.
  auto& host = static_cast<testing::FakeHost&>((*first)->host());
  // The handler's call needs the host's queue to turn, so this drains it on the test's thread
  // until the arguments have arrived.
  EXPECT_TRUE(host.drain_until([&] {
    std::lock_guard lock(m);
    return !got.empty();
  }));
  EXPECT_EQ(got, (std::vector<std::string>{"/usr/bin/corvane", "corvane://session/abc"}));
}

}  // namespace
}  // namespace corvane::fw::instance
