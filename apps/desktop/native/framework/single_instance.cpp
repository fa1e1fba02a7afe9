/*
 * Settles which process is the first copy for a folder: a lock file decides, and a Unix socket
 * carries the message. The plugin's initialize() calls claim(), which tries listen_or_null() and,
 * when the lock is taken, connects through hand_over(). On the wire a message is a 32-bit length
 * in the machine's byte order, that many bytes of JSON, then one receipt byte back, 1 for taken.
 * The first copy reads this in serve() on the listener's thread, and the plugin passes it on with
 * app.post(). The lock is held for as long as the Listener lives.
 */
#include "framework/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <nlohmann/json.hpp>

#include "common/log.hpp"

namespace corvane::fw::instance {
namespace {
constexpr const char* kTarget = "corvane::framework::single_instance";
namespace fs = std::filesystem;

// Reads errno when called, so nothing that can change errno may run between the failed call and
// this one.
std::string err(const std::string& what) { return what + ": " + std::strerror(errno); }

Result<sockaddr_un> address(const fs::path& dir) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  auto path = (dir / "instance.sock").string();
  // sun_path is a fixed array, 108 bytes on Linux: a path of 107 characters fits with its closing
  // zero, one of 108 is refused instead of being cut short.
  if (path.size() >= sizeof addr.sun_path) return fail("socket path too long: " + path);
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return addr;
}

bool write_all(int fd, const void* data, std::size_t size) {
  auto p = static_cast<const char*>(data);
  while (size) {
    // Without MSG_NOSIGNAL, a peer that has closed its end would raise SIGPIPE, which by default
    // ends the process; with it the call fails and the caller gets false.
    ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool read_all(int fd, void* data, std::size_t size) {
  auto p = static_cast<char*>(data);
  while (size) {
    ssize_t n = ::recv(fd, p, size, 0);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the peer closed before sending everything; a timeout from set_timeouts() arrives
    // as -1 with EAGAIN. Both give up on the message.
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void set_timeouts(int fd, int seconds) {
  timeval tv{seconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

std::optional<Message> decode(const std::string& text) {
  // With exceptions off, bad JSON yields a discarded value that is not an object, so it ends as
  // nullopt and nothing is thrown on the listener's thread.
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  auto args = j.find("args");
  auto cwd = j.find("cwd");
  if (args == j.end() || !args->is_array() || cwd == j.end() || !cwd->is_string()) return std::nullopt;
  Message m;
  for (const auto& a : *args) {
    if (!a.is_string()) return std::nullopt;
    m.args.push_back(a.get<std::string>());
  }
  m.cwd = cwd->get<std::string>();
  return m;
}
}  // namespace

fs::path default_dir(const std::string& identifier) {
  // An unset, empty or relative value falls through to /tmp, which all users share, hence the uid
  // in the name: "app" for uid 1000 gives /tmp/app-1000.
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run == '/') return fs::path(run) / identifier;
  return fs::path("/tmp") / (identifier + "-" + std::to_string(getuid()));
}

Result<void> ensure_private_dir(const fs::path& dir) {
  // An existing folder is no failure here, as the checks below judge it just like a new one.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return fail(err("cannot create " + dir.string()));
  struct stat st {};
  // lstat() does not follow a symbolic link, so a link to a folder fails the S_ISDIR test.
  if (::lstat(dir.c_str(), &st) != 0) return fail(err("cannot inspect " + dir.string()));
  if (!S_ISDIR(st.st_mode)) return fail(dir.string() + " is not a folder");
  if (st.st_uid != getuid()) return fail(dir.string() + " belongs to another user");
  // Tests the group and other bits: 0700 passes, while 0750 leaves 050 and is refused.
  if (st.st_mode & 077) return fail(dir.string() + " is open to other users");
  return {};
}

Result<std::unique_ptr<Listener>> listen_or_null(const fs::path& dir) {
  if (auto ok = ensure_private_dir(dir); !ok.ok()) return fail(ok.error());
  auto lock_path = dir / "instance.lock";
  // The lock belongs to the open descriptor, not to the file's existence, so a file left by a
  // crash does not block the next start. O_CLOEXEC keeps programs started later from inheriting
  // the lock.
  int lock_fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd < 0) return fail(err("cannot open " + lock_path.string()));
  if (::flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
    // close() may change errno, so it is saved first and put back for err().
    int e = errno;
    ::close(lock_fd);
    // Null without an error means that another copy holds the lock.
    if (e == EWOULDBLOCK) return std::unique_ptr<Listener>();
    errno = e;
    return fail(err("cannot lock " + lock_path.string()));
  }
  auto addr = address(dir);
  if (!addr.ok()) {
    ::close(lock_fd);
    return fail(addr.error());
  }
  ::unlink(addr->sun_path);  // left by a copy that ended abruptly; we hold the lock
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // bind() fails on a path that exists, so the unlink has to come first. Until listen() succeeds,
  // a later copy's connect is refused and it sees NoListener.
  if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0 || ::listen(fd, 8) != 0) {
    auto e = err("cannot listen on " + std::string(addr->sun_path));
    if (fd >= 0) ::close(fd);
    ::close(lock_fd);
    return fail(e);
  }
  ::chmod(addr->sun_path, 0600);
  int stop = ::eventfd(0, EFD_CLOEXEC);
  if (stop < 0) {
    ::close(fd);
    ::close(lock_fd);
    return fail(err("cannot create an event descriptor"));
  }
  return std::unique_ptr<Listener>(new Listener(lock_fd, fd, stop));
}

// The write makes stop_fd_ readable, which wakes poll() in serve(). The thread is joined before
// its descriptors are closed, and the lock goes last, so the next copy gets it only once this one
// has stopped listening.
Listener::~Listener() {
  std::uint64_t one = 1;
  if (::write(stop_fd_, &one, sizeof one) < 0) {
  }
  if (thread_.joinable()) thread_.join();
  ::close(listen_fd_);
  ::close(stop_fd_);
  ::close(lock_fd_);
}

// Call once at most: assigning to a std::thread that is still joinable ends the process.
void Listener::start(Handler handler) {
  thread_ = std::thread([this, handler = std::move(handler)] { serve(handler); });
}

void Listener::serve(const Handler& handler) {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Looked at before the listening socket, so a stop wins over a connection that is waiting as
    // well.
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid()) {
      log::warn(kTarget, "refused a second-launch message from another user");
      ::close(client);
      continue;
    }
    // Clients are served one at a time, so a silent one would otherwise hold up the rest for good.
    set_timeouts(client, 2);
    std::uint32_t size = 0;
    std::string body;
    // The length is checked before the resize below, so a peer cannot make this copy allocate more
    // than kMaxMessage, 1 MiB.
    bool ok = read_all(client, &size, sizeof size) && size <= kMaxMessage;
    if (ok) {
      body.resize(size);
      ok = read_all(client, body.data(), size);
    }
    auto message = ok ? decode(body) : std::nullopt;
    char receipt = message ? 1 : 0;
    // Sent before the handler runs: 1 says the message was decoded, not that it was acted on, so
    // the later copy need not wait for the application.
    write_all(client, &receipt, 1);
    ::close(client);
    if (!message) {
      log::warn(kTarget, "ignored a malformed second-launch message");
      continue;
    }
    handler(std::move(*message));
  }
}

namespace {
// The callers retry differently: send() tries again only after NoListener, claim() after NoReceipt
// too, and OtherUser fails at once in both.
enum class HandOver { Taken, NoListener, NoReceipt, OtherUser };

Result<std::string> encode(const Message& message) {
  nlohmann::json j = {{"args", message.args}, {"cwd", message.cwd}};
  // Arguments can hold bytes that are not UTF-8, on which dump() would throw by default; here they
  // become replacement characters.
  auto text = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (text.size() > kMaxMessage) return fail("the arguments are too long to hand over");
  return text;
}

// One try at giving `text` to the copy listening in `dir`.
HandOver hand_over(const sockaddr_un& addr, const std::string& text) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return HandOver::NoListener;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return HandOver::NoListener;
  }
  set_timeouts(fd, 5);
  ucred cred{};
  socklen_t len = sizeof cred;
  // Checked before anything is written, so the arguments never go to another user's process.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid()) {
    ::close(fd);
    return HandOver::OtherUser;
  }
  auto size = static_cast<std::uint32_t>(text.size());
  char receipt = 0;
  bool ok = write_all(fd, &size, sizeof size) && write_all(fd, text.data(), text.size()) && read_all(fd, &receipt, 1) &&
            receipt == 1;
  ::close(fd);
  return ok ? HandOver::Taken : HandOver::NoReceipt;
}

std::string describe(HandOver h) {
  switch (h) {
    case HandOver::Taken:
      return "handed over";
    case HandOver::NoListener:
      return "cannot reach the running copy";
    case HandOver::NoReceipt:
      return "the running copy did not take the arguments";
    case HandOver::OtherUser:
      return "the running copy belongs to another user";
  }
  return "cannot hand over";
}
}  // namespace

Result<void> send(const fs::path& dir, const Message& message) {
  auto addr = address(dir);
  if (!addr.ok()) return fail(addr.error());
  auto text = encode(message);
  if (!text.ok()) return fail(text.error());
  // The running copy may have taken the lock a moment before it listens.
  for (int attempt = 0;; ++attempt) {
    auto h = hand_over(*addr, *text);
    if (h == HandOver::Taken) return {};
    // Attempts 0 to 50 make 51 tries with 50 pauses of 100 ms, about 5 seconds when each connect
    // is refused at once.
    if (h != HandOver::NoListener || attempt >= 50) return fail(describe(h));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// Each round tries the lock before the socket, so this copy takes over as soon as the holder is
// gone. The deadline is tested after a try, so zero patience still gives one.
Result<Claim> claim(const fs::path& dir, const Message& message, std::chrono::milliseconds patience) {
  const auto until = std::chrono::steady_clock::now() + patience;
  bool waited = false;
  for (;;) {
    auto listener = listen_or_null(dir);
    // Returned as a Claim and not as a failure, so that initialize() can go on without the check.
    if (!listener.ok()) return Claim{nullptr, false, listener.error()};
    if (*listener) {
      if (waited) log::warn(kTarget, "the copy that held the lock ended without taking the arguments; this one runs");
      return Claim{std::move(*listener), false, {}};
    }
    auto addr = address(dir);
    if (!addr.ok()) return fail(addr.error());
    auto text = encode(message);
    if (!text.ok()) return fail(text.error());
    auto h = hand_over(*addr, *text);
    if (h == HandOver::Taken) return Claim{nullptr, true, {}};
    if (h == HandOver::OtherUser) return fail(describe(h));
    // The holder of the lock is not listening yet, or no longer answers: a
    // copy killed in a crash keeps its lock and socket until the kernel has
    // torn the whole process down, which on a busy machine took seconds.
    // Its lock is the one to wait for, not its answer.
    if (std::chrono::steady_clock::now() >= until) return fail(describe(h));
    waited = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace corvane::fw::instance

namespace corvane::fw {

SingleInstancePlugin::SingleInstancePlugin(Handler on_second_instance, std::filesystem::path dir,
                                           std::chrono::milliseconds patience)
    : handler_(std::move(on_second_instance)), dir_(std::move(dir)), patience_(patience) {}

Result<PluginInit> SingleInstancePlugin::initialize(AppHandle& app, const nlohmann::json&) {
  auto dir = dir_.empty() ? instance::default_dir(app.info().identifier) : dir_;
  auto claimed = instance::claim(dir, {app.context().args, app.context().cwd}, patience_);
  if (!claimed.ok()) return fail(claimed.error());
  if (claimed->handed_over) return PluginInit::ExitProcess;
  if (!claimed->listener) {
    // Better two copies than none.
    log::warn(instance::kTarget, "running without single-instance check: " + claimed->unusable);
    return PluginInit::Continue;
  }
  listener_ = std::move(claimed->listener);
  // The handler runs on the listener's thread, so the work is posted to the application. Both
  // `app` and this plugin are captured without a copy and must outlive the posted task.
  listener_->start([&app, this](instance::Message m) {
    app.post([&app, this, m = std::move(m)]() mutable {
      if (handler_) handler_(app, std::move(m.args), std::move(m.cwd));
    });
  });
  return PluginInit::Continue;
}

}  // namespace corvane::fw
