#pragma once
// The desktop's own screen choice (Wayland, where no program may list or
// grab the screen itself): a screen-cast session of the desktop portal over
// D-Bus. The desktop asks the user (or restores an earlier answer), then
// hands over a PipeWire node with the picture.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace corvane::portal {

using Json = nlohmann::ordered_json;

enum class FailureKind {
  Unsupported,  // no portal on the bus, or it has no screen cast
  Cancelled,    // the user closed the desktop's dialog
  Refused,      // the desktop said no (policy, or it could not ask)
  Failed,       // anything else, with the message
};
std::string_view to_string(FailureKind kind);

struct Failure {
  FailureKind kind = FailureKind::Failed;
  std::string message;
};

// The portal's source types (bit flags).
inline constexpr std::uint32_t kMonitor = 1, kWindow = 2;

struct CastStream {
  std::uint32_t node = 0;
  std::uint32_t width = 0, height = 0;  // 0: the desktop did not say
  std::uint32_t source_type = kMonitor;
};

struct OpenOptions {
  // An earlier answer of the desktop to restore; it may refuse it and ask.
  std::optional<std::string> restore_token;
  // How long the user may take over the desktop's dialog.
  std::chrono::milliseconds answer_limit{std::chrono::minutes(10)};
};

// Restore tokens are opaque to us, but they come back from the page's
// storage: only a short run of plain characters is passed on.
bool valid_restore_token(std::string_view token);

// Reads the portal's answers off D-Bus types; here so they are tested
// without a bus.
struct StartAnswer {
  std::vector<CastStream> streams;
  std::optional<std::string> restore_token;
};

class NodeWatch;

class ScreenCastSession {
 public:
  ~ScreenCastSession();  // closes the session on the desktop; blocks briefly
  ScreenCastSession(const ScreenCastSession&) = delete;
  ScreenCastSession& operator=(const ScreenCastSession&) = delete;

  // Opens a session on the session bus, lets the desktop choose a monitor or
  // a window (cursor drawn in), starts it and opens its PipeWire remote.
  // Blocks until the user answered.
  static std::variant<std::unique_ptr<ScreenCastSession>, Failure> open(const OpenOptions& options);

  const CastStream& stream() const { return stream_; }
  int pipewire_fd() const { return fd_; }  // owned by the session
  // Another PipeWire connection to the cast (the caller owns it), or -1.
  int open_remote();
  const std::optional<std::string>& restore_token() const { return restore_token_; }
  // The desktop ended the session (its indicator's stop) or removed the
  // cast's stream (the output gone, the share stopped).
  bool closed() const { return closed_.load(); }

  struct Impl;

 private:
  explicit ScreenCastSession(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<NodeWatch> watch_;
  CastStream stream_;
  int fd_ = -1;
  std::optional<std::string> restore_token_;
  std::atomic<bool> closed_{false};
};

// Sessions the page chose, by the number in their source id "portal-<n>",
// until a recording takes one, a newer choice replaces them or the page lets
// them go. Each one dropped closes its share on the desktop.
class SessionRegistry {
 public:
  // The mark to pass to add for a choice asked for from now on.
  std::uint64_t asking() const;
  // Keeps the session and drops the older ones; answers 0 (and drops it
  // too) when everything was released after `asked` was taken.
  std::uint32_t add(std::shared_ptr<ScreenCastSession> session, std::optional<std::uint64_t> asked = std::nullopt);
  std::shared_ptr<ScreenCastSession> find(std::uint32_t n) const;
  void remove(std::uint32_t n);
  void clear();
  // Drops every session, and those still being asked for as they arrive
  // (the page went away, or the user signed out).
  void release_all();

 private:
  mutable std::mutex mutex_;
  std::map<std::uint32_t, std::shared_ptr<ScreenCastSession>> sessions_;
  std::uint32_t next_ = 1;
  std::uint64_t released_ = 0;
};
SessionRegistry& sessions();

// Whether the program runs in a Wayland session (where X11 listing and
// grabbing see at most XWayland windows).
bool wayland_session();

// list_capture_sources' answer there: the one entry that stands for the
// desktop's own choice (sourceType "portal").
Json portal_sources();

// portal_capture_select's answer for a chosen session:
// {sourceId, name, sourceType, width, height, restoreToken}
Json describe_choice(std::uint32_t n, const ScreenCastSession& session);

}  // namespace corvane::portal
