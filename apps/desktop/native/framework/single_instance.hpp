#pragma once
// One running copy per user and application identifier. The first copy
// holds a lock file and listens on a Unix socket in a folder only its user
// can enter; a later copy hands over its arguments and working directory.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/result.hpp"
#include "framework/app.hpp"

namespace corvane::fw::instance {

struct Message {
  std::vector<std::string> args;
  std::string cwd;
};

// $XDG_RUNTIME_DIR/<identifier>, or /tmp/<identifier>-<uid> without one.
std::filesystem::path default_dir(const std::string& identifier);

// Creates the folder with mode 0700 when missing; refuses one that is a
// symbolic link, belongs to another user or lets others in.
Result<void> ensure_private_dir(const std::filesystem::path& dir);

class Listener {
 public:
  using Handler = std::function<void(Message)>;
  ~Listener();
  // Called on the listener's own thread for every message of the same user.
  void start(Handler handler);

 private:
  friend Result<std::unique_ptr<Listener>> listen_or_null(const std::filesystem::path&);
  Listener(int lock_fd, int listen_fd, int stop_fd) : lock_fd_(lock_fd), listen_fd_(listen_fd), stop_fd_(stop_fd) {}
  void serve(const Handler& handler);
  int lock_fd_, listen_fd_, stop_fd_;
  std::thread thread_;
};

// The first copy gets a listener; a later copy gets null.
Result<std::unique_ptr<Listener>> listen_or_null(const std::filesystem::path& dir);

// Hands a message to the running copy and waits for its receipt.
Result<void> send(const std::filesystem::path& dir, const Message& message);

// What a start found in the folder.
struct Claim {
  std::unique_ptr<Listener> listener;  // this is the first copy
  bool handed_over = false;            // the running copy has the message
  std::string unusable;                // neither: why the folder or its lock cannot be used
};

// Becomes the first copy, or hands `message` to the running one. A holder of
// the lock that takes no message may be a copy still ending after a crash:
// the lock is tried again until it goes or `patience` runs out (a failure).
Result<Claim> claim(const std::filesystem::path& dir, const Message& message, std::chrono::milliseconds patience);

// The largest message accepted.
inline constexpr std::size_t kMaxMessage = 1u << 20;

}  // namespace corvane::fw::instance

namespace corvane::fw {

class SingleInstancePlugin : public Plugin {
 public:
  using Handler = std::function<void(AppHandle& app, std::vector<std::string> args, std::string cwd)>;
  // `dir` empty: the default folder for the application identifier.
  // `patience`: how long a copy holding the lock may go without taking the
  // arguments (it may be ending) before this start fails.
  explicit SingleInstancePlugin(Handler on_second_instance, std::filesystem::path dir = {},
                                std::chrono::milliseconds patience = std::chrono::seconds(30));
  std::string name() const override { return "single-instance"; }
  Result<PluginInit> initialize(AppHandle& app, const nlohmann::json& config) override;

 private:
  Handler handler_;
  std::filesystem::path dir_;
  std::chrono::milliseconds patience_;
  std::unique_ptr<instance::Listener> listener_;
};

}  // namespace corvane::fw
